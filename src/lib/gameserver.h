#pragma once

#include "lib/console.h"
#include "lib/lifetime.h"
#include "platform/eventbus.h"
#include "platform/handle.h"
#include "platform/http.h"
#include "platform/platform.h"
#include "platform/settings.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lib {

// JSON text for a request: compact, with "%", "&" and every character beyond ASCII written as \uXXXX. It
// stays valid JSON, carries no byte above 127 and nothing a form decoder on the server could change, so the
// text the server reads is the text that was signed.
std::string writeRequestJson(const nlohmann::json& value);

// Replaces every byte from 128 up by "%" and two upper-case hexadecimal digits; no other byte changes.
std::string percentEncodeHighBytes(std::string_view text);

// The HMAC-SHA256 keys shared with the game server.
struct GameServerKeys {
    std::string request;
    std::string response;

    // "gameServerRequestKey" and "gameServerResponseKey"; empty when missing.
    static GameServerKeys fromSettings(const platform::Settings& settings) {
        return {settings.text("gameServerRequestKey").value_or(""),
                settings.text("gameServerResponseKey").value_or("")};
    }
};

// The one client of the game server. Requests wait in a queue and leave one at a time, oldest first, from the
// frame loop; each is signed, its reply's signature is tested, the reply's messages go to the handlers
// registered for their names and then the request's "result" goes to its callback. Failed requests are sent
// up to three times before the error handler decides; a system notice from the server stops all traffic.
//
//   auto id = gg.GameServer.send("requestNTP", json{{"t0", now}}, [](const auto& result, const auto& reply) {
//       if (!reply.isError && result == "ok") ...;
//   });
//   platform::Subscription s = gg.GameServer.addHandler("NTP", [](const json& value) { ... });
class GameServer {
public:
    using RequestId = std::int64_t;
    // The value of the reply's "result" message, or none.
    using Result = std::optional<nlohmann::json>;
    // `reply.isError` marks a failed request.
    using Callback = std::function<void(const Result& result, const platform::HttpResponse& reply)>;
    using Handler = std::function<void(const nlohmann::json& value)>;
    // Sends the held request again and allows it that many more automatic retries.
    using Resume = std::function<void(int moreAttempts)>;
    // Asked when a request's automatic retries are spent: false holds the queue until resume is called;
    // true hands the failure to the request's callback.
    using ErrorHandler = std::function<bool(Resume resume)>;
    // Receives the value of a "_sysmsg" message.
    using FatalHandler = std::function<void(const nlohmann::json& notice)>;

    static constexpr std::size_t kSignatureLength = 64;
    static constexpr int kAutomaticRetries = 2;

    GameServer(platform::Platform& platform, GameServerKeys keys, const Console& console);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Queues a request and returns its id. Absent data is sent as the JSON string "{}". When the client
    // cannot send (no user id, address or version yet) the callback gets (none, a failed reply), and when it
    // is disabled ("ok", a good reply); both come on the next frame, never inside send, and no id is
    // returned.
    std::optional<RequestId> send(std::string_view command, const std::optional<nlohmann::json>& data = {},
                                  Callback callback = {}, bool secure = false);
    // The request in flight with that id has its reply dropped; otherwise a queued one is removed.
    void cancel(RequestId id);

    // Handlers of a message name run in registration order, for as long as their subscription lives.
    [[nodiscard]] platform::Subscription addHandler(const std::string& name, Handler handler);
    [[nodiscard]] std::vector<platform::Subscription> addHandlers(std::map<std::string, Handler> handlers);

    void SetErrorHandler(ErrorHandler handler) { errorHandler_ = std::move(handler); }
    // While set, a request whose answer has not come that many ms (of the app's clock) after it was posted
    // is dropped and counts as a network failure, retried like one; the start-up sets it, so that a server
    // that takes the connection and never answers ends in its dialog within seconds. None leaves the wait to
    // the transport. A request keeps the time-out it was posted with.
    void SetRequestTimeout(std::optional<double> ms) { timeoutMs_ = ms; }
    void SetFatalErrorHandler(FatalHandler handler) { fatalHandler_ = std::move(handler); }

    // Stored in lower case.
    const std::string& getUserID() const { return userId_; }
    void setUserID(std::string_view id);
    // The plain address is "http://host:port"; the secure one "https://host" unless the settings give one.
    void setServerAddress(std::string_view host, int port, std::optional<std::string> secureAddress = {});
    void setClientVersion(int number, std::string name);
    const std::string& plainAddress() const { return plainAddress_; }
    const std::string& secureAddress() const { return secureAddress_; }
    const std::string& clientVersionName() const { return versionName_; }

    // One request under another user id, taken as it is.
    std::optional<RequestId> debugSendMessage(std::string_view userId, std::string_view command,
                                              const std::optional<nlohmann::json>& data, Callback callback);
    // From now on every send answers "ok" without any traffic.
    void debugDisableAll() { disabled_ = true; }
    void debugShowPopupMessageFromServer(const nlohmann::json& value);

    // A request is in flight, the queue is held, or traffic has stopped.
    bool busy() const { return current_.has_value() || held_.has_value() || stopped_; }
    bool held() const { return held_.has_value(); }
    bool stopped() const { return stopped_; }
    std::size_t queued() const { return queue_.size(); }

private:
    struct ServerRequest {
        std::string eventName;
        std::string postData; // the unsigned request text
        Callback callback;
        int retry = 0;
        RequestId id = 0;
        bool bCanceled = false;
        bool bHttps = false;
    };
    enum class Retry { Requeued, Held, GivenUp };
    struct HoldTicket; // what a resume operation refers to

    std::optional<RequestId> enqueue(std::string_view userId, std::string_view command,
                                     const std::optional<nlohmann::json>& data, Callback callback,
                                     bool secure);
    void answerLater(Callback callback, bool ok);
    void pump();
    void post(ServerRequest request);
    void onReply(const platform::HttpResponse& response);
    void onDeadline();
    void handleMessages(ServerRequest& request, std::string_view lines, platform::HttpResponse reply);
    Retry retryRule(ServerRequest& request);
    void resume(const std::shared_ptr<HoldTicket>& ticket, int moreAttempts);

    platform::Platform& platform_;
    GameServerKeys keys_;
    const Console& console_;
    std::string userId_;
    std::string plainAddress_;
    std::string secureAddress_;
    std::optional<int> versionNumber_;
    std::string versionName_;

    std::deque<ServerRequest> queue_;
    std::optional<ServerRequest> current_; // the request in flight
    std::optional<ServerRequest> held_;    // waiting for the error handler's resume
    std::shared_ptr<HoldTicket> holdTicket_;
    bool stopped_ = false;
    bool disabled_ = false;
    RequestId nextId_ = 0;
    platform::HttpHandle post_;
    std::optional<double> timeoutMs_;
    platform::TimerHandle deadline_; // of the request in flight

    // Answers given without sending, delivered by the next pump.
    struct Deferred {
        Callback callback;
        bool ok;
    };
    std::vector<Deferred> deferred_;

    platform::EventBus handlers_;
    ErrorHandler errorHandler_;
    FatalHandler fatalHandler_;
    platform::Subscription ownHandler_;
    std::vector<platform::Subscription> popups_;
    platform::Subscription frames_;
};

// Sends and answers whether the server said "ok"; nothing is answered once the lifetime has gone with its
// owner.
std::optional<GameServer::RequestId> sendForOk(GameServer& server, const Lifetime& lifetime,
                                               std::string_view command,
                                               const std::optional<nlohmann::json>& data,
                                               std::function<void(bool ok)> answer);

} // namespace lib
