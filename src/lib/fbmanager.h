#pragma once

#include "lib/console.h"
#include "lib/jsonExtension.h"
#include "platform/platform.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace lib {

// The social network's event and its response decoded (none when it has no response, or none that parses).
using SocialCallback =
    std::function<void(const platform::SocialEvent& event, const std::optional<nlohmann::json>& decoded)>;

struct SocialRequest {
    std::string path; // "me", "me/friends" or a user id
    std::string method = "GET";
    nlohmann::json params = nlohmann::json::object();
    SocialCallback callback;
};

struct PictureEvent {
    bool isError = false;
    std::string filename;
    platform::BaseDirectory baseDirectory = platform::BaseDirectory::Temporary;
};

// The social-network client: graph requests queued and sent one at a time, each after its own login with
// the app's id; in the simulator, answers from the test data file; profile pictures kept for a week in the
// temporary directory.
class FbManager {
public:
    static constexpr const char* kTestData = "data/fbtest.json";
    static constexpr std::int64_t kPictureCacheSeconds = 604800;
    static constexpr double kDefaultTimeoutMs = 30000;

    // A request with no answer after timeoutMs is answered with an error and frees the queue.
    FbManager(platform::Platform& platform, JsonFiles& json, const Console& console,
              double timeoutMs = kDefaultTimeoutMs);
    FbManager(const FbManager&) = delete;
    FbManager& operator=(const FbManager&) = delete;

    // Requests wait in the queue until the id is known.
    void SetAppID(std::string appId) { appId_ = std::move(appId); }
    void Request(std::string path, std::string method, nlohmann::json params, SocialCallback callback);
    // The cached file at once when it is younger than a week, else after its download (one download for
    // everyone who asks while it runs).
    void DownloadPicture(const std::string& url, std::function<void(const PictureEvent&)> callback);

    // The cache's name of a picture: the URL's SHA-1 and its extension.
    static std::string pictureFileName(const std::string& url);

    // The debug menu's switch: every request of the simulator fails.
    bool debugFBErrorAlways = false;

    std::size_t queued() const { return queue_.size(); }
    bool busy() const { return current_.has_value(); }

private:
    void pump();
    void onEvent(const platform::SocialEvent& event);
    void finish(const platform::SocialEvent& event, const std::optional<nlohmann::json>& decoded);
    void answerInSimulator(const SocialRequest& request);

    platform::Platform& platform_;
    JsonFiles& json_;
    const Console& console_;
    double timeoutMs_;
    std::optional<std::string> appId_;
    std::deque<SocialRequest> queue_;
    std::optional<SocialRequest> current_; // the request whose login or answer is awaited
    platform::Subscription session_;
    platform::TimerHandle timeout_;
    platform::Subscription pump_;
    struct PendingPicture {
        platform::HttpHandle download;
        std::vector<std::function<void(const PictureEvent&)>> waiting;
    };
    std::map<std::string, PendingPicture> pictures_; // by cache name, while downloading
    std::optional<nlohmann::json> testData_;         // the simulator's answers, null when unreadable
};

} // namespace lib
