#pragma once

#include "platform/handle.h"

#include <deque>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Files;

// One event of the social network: a session's change ("session", phase "login" or "loginCancelled") or
// the answer to a graph request ("request").
struct SocialEvent {
    std::string type;
    std::string phase;
    bool isError = false;
    bool didComplete = false;
    std::optional<std::string> response; // JSON text
};

// The social network: log in with the app's id, then ask graph requests by path. Events are delivered
// between frames by update(), never inside the call that caused them.
class SocialNetwork {
public:
    using Listener = std::function<void(const SocialEvent&)>;

    virtual ~SocialNetwork() = default;
    // The session's events, and the answers to the requests made after it, go to the listener until the
    // handle goes; a newer login takes the requests over.
    [[nodiscard]] virtual Subscription login(const std::string& appId, Listener listener) = 0;
    virtual void logout() = 0;
    // Answered by the next "request" event of the newest login.
    virtual void request(const std::string& path, const std::string& method,
                         const nlohmann::json& params) = 0;
    virtual void update() = 0;
};

// How the stand-in ends the logins it is given.
enum class LoginOutcome {
    Success,
    Error,     // phase "login" with the error flag
    Cancelled, // phase "loginCancelled"
    Failed,    // phase "loginFailed", a phase the app does not expect
    Silent,    // no event at all
};

// The network of the desktop and of the tests: one fixed user and the user's friends, from a record
// {"me": user, "data": [friend, ...]}; a user is {id, name, picture, ...}, a friend may carry "installed".
// Requests choose fields with the parameter "fields" ("picture.height(128),name"); the id always comes.
class StandInSocialNetwork final : public SocialNetwork {
public:
    static constexpr const char* kDataFile = "data/fbtest.json";

    explicit StandInSocialNetwork(nlohmann::json data = nlohmann::json::object());
    // The data file of the resource directory; no user and no friends when it is missing.
    static std::unique_ptr<StandInSocialNetwork> fromResource(Files& files);

    [[nodiscard]] Subscription login(const std::string& appId, Listener listener) override;
    void logout() override {
        loggedIn_ = false;
        log_.push_back("logout");
    }
    void request(const std::string& path, const std::string& method, const nlohmann::json& params) override;
    void update() override;

    // The outcomes of the next logins, in order; success when none is left.
    void scriptLogin(LoginOutcome outcome) { script_.push_back(outcome); }
    // Held requests get no answer.
    void holdRequests(bool hold) { holdRequests_ = hold; }
    bool loggedIn() const { return loggedIn_; }
    // "login APPID", "request PATH METHOD PARAMS", "logout".
    const std::vector<std::string>& log() const { return log_; }

    // The answer to a graph request; none for an object the network does not know.
    std::optional<nlohmann::json> answer(const std::string& path, const nlohmann::json& params) const;

private:
    struct Session : HandleState {
        Listener listener;
    };
    void post(const std::shared_ptr<Session>& session, SocialEvent event);

    nlohmann::json data_;
    std::deque<LoginOutcome> script_;
    bool holdRequests_ = false;
    bool loggedIn_ = false;
    std::shared_ptr<Session> newest_;
    std::vector<std::pair<std::shared_ptr<Session>, SocialEvent>> queued_;
    std::vector<std::string> log_;
};

} // namespace platform
