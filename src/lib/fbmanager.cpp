/*
 * Sends social requests one at a time and fetches profile pictures into a cache. On a device a
 * request waits in queue_, pump moves it into current_ and starts a login, onEvent sends the graph
 * call once the login succeeds, and finish answers the caller and frees the slot. A timer started
 * with the login ends a request that stays silent. In the simulator the answer comes straight from
 * the test data, with no queue. Picture downloads run beside all this and share only the platform.
 */
#include "lib/fbmanager.h"

#include "platform/digest.h"
#include "platform/json.h"

#include <cctype>

namespace lib {

namespace {

// Entries at the front of the simulated friend list, positions 0 to 18, carry installed; later
// ones lack the key instead of holding false.
constexpr int kInstalledInTestData = 19;

platform::SocialEvent requestEvent(bool isError) {
    platform::SocialEvent e;
    e.type = "request";
    e.isError = isError;
    return e;
}

std::optional<nlohmann::json> decode(const platform::SocialEvent& event) {
    if (!event.response) return std::nullopt;
    return platform::parseJson(*event.response);
}

} // namespace

FbManager::FbManager(platform::Platform& platform, JsonFiles& json, const Console& console, double timeoutMs)
    : platform_(platform), json_(json), console_(console), timeoutMs_(timeoutMs) {
    pump_ = platform_.onEnterFrame([this](double) { pump(); });
}

void FbManager::Request(std::string path, std::string method, nlohmann::json params,
                        SocialCallback callback) {
    SocialRequest request{std::move(path), std::move(method), std::move(params), std::move(callback)};
    // In the simulator the callback runs before Request returns; on a device it comes later, from
    // an event or the timer.
    if (platform_.device().isSimulator()) {
        answerInSimulator(request);
        return;
    }
    queue_.push_back(std::move(request));
}

void FbManager::pump() {
    if (queue_.empty() || current_ || !appId_) return;
    // onEvent and finish dereference current_ without a check, so it is filled before the timer
    // and the login can call them.
    current_ = std::move(queue_.front());
    queue_.pop_front();
    // The network may never end the login or answer; the queue must not wait for ever.
    timeout_ =
        platform_.timers().performWithDelay(timeoutMs_, [this] { finish(requestEvent(true), std::nullopt); });
    session_ = platform_.social().login(*appId_, [this](const platform::SocialEvent& e) { onEvent(e); });
}

void FbManager::onEvent(const platform::SocialEvent& event) {
    console_.print("FB request " + current_->path + ": " + event.type + " " + event.phase +
                   (event.isError ? " error" : "") + (event.didComplete ? " complete" : "") + " " +
                   event.response.value_or(""));
    const auto decoded = decode(event);
    if (event.type == "session") {
        if (event.phase == "login" && !event.isError) {
            // A good login is not yet an answer: current_ stays set, so pump starts nothing else
            // until finish runs.
            platform_.social().request(current_->path, current_->method, current_->params);
        } else if (event.phase == "login" || event.phase == "loginCancelled") {
            finish(event, decoded);
        } else {
            // A session that ended some other way answers as a failure, so the caller and the queue go on.
            platform::SocialEvent failed = event;
            failed.isError = true;
            finish(failed, decoded);
        }
    } else if (event.type == "request") {
        finish(event, decoded);
    } else {
        // An unknown type ends nothing; the request stays current until another event or the
        // timeout finishes it.
        console_.print("Unknown " + event.type);
    }
}

// Empties the slot and cancels the login and the timer before the callback runs, so a callback may
// queue a new request, and no late event finds current_ empty.
void FbManager::finish(const platform::SocialEvent& event, const std::optional<nlohmann::json>& decoded) {
    SocialRequest request = std::move(*current_);
    current_.reset();
    session_.cancel();
    timeout_.cancel();
    if (request.callback) request.callback(event, decoded);
}

void FbManager::answerInSimulator(const SocialRequest& request) {
    console_.print("FB Connect is only good on a device.");
    console_.print("Emulated with a fake data..: " + request.path + " " + request.method);
    if (!request.callback) return;
    if (debugFBErrorAlways) {
        request.callback(requestEvent(true), std::nullopt);
        return;
    }
    // Read once: a friend list asks once per friend.
    if (!testData_) testData_ = json_.loadDefault(kTestData).value_or(nlohmann::json());
    const nlohmann::json& data = *testData_;
    const bool hasData = data.is_object();
    if (request.path == "me" && hasData && data.contains("me")) {
        platform::SocialEvent e = requestEvent(false);
        e.response = platform::writeJson(data["me"]);
        request.callback(e, data["me"]);
        return;
    }
    // Data without a friend list gives an empty array and so an empty answer, but an unreadable
    // file gives null, which skips both friend branches and ends in the error.
    const nlohmann::json friends = hasData ? data.value("data", nlohmann::json::array()) : nlohmann::json();
    if (request.path == "me/friends" && friends.is_array()) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& entry : friends) {
            nlohmann::json item = {{"id", entry.is_object() ? entry.value("id", nlohmann::json()) : nullptr}};
            if (static_cast<int>(list.size()) < kInstalledInTestData) item["installed"] = true;
            list.push_back(std::move(item));
        }
        request.callback(requestEvent(false), nlohmann::json{{"data", list}});
        return;
    }
    if (friends.is_array()) {
        for (const auto& entry : friends) {
            // The path is compared as a JSON string, so an id stored as a number does not match.
            if (!entry.is_object() || entry.value("id", nlohmann::json()) != request.path) continue;
            nlohmann::json record = {{"name", entry.value("name", nlohmann::json())},
                                     {"id", entry["id"]},
                                     {"picture", entry.value("picture", nlohmann::json())}};
            request.callback(requestEvent(false), record);
            return;
        }
    }
    request.callback(requestEvent(true), std::nullopt);
}

std::string FbManager::pictureFileName(const std::string& url) {
    std::string name = platform::sha1Hex(url);
    const auto dot = url.rfind('.');
    if (dot == std::string::npos) return name;
    // For "pic.jpg?s=50" the dot is at 3 and end stops at 7, so ".jpg" follows the hash of the
    // whole text.
    std::size_t end = dot + 1;
    while (end < url.size() && std::isalnum(static_cast<unsigned char>(url[end])))
        ++end;
    // Only the extension's letters and digits: a query or a path after it is dropped.
    if (end > dot + 1) name += url.substr(dot, end - dot);
    return name;
}

// The picture is downloaded under a name of its own and renamed when complete, so that the cache never holds
// a partial file; whoever asks while it downloads is answered when it ends.
void FbManager::DownloadPicture(const std::string& url, std::function<void(const PictureEvent&)> callback) {
    using platform::BaseDirectory;
    auto& files = platform_.files();
    const std::string name = pictureFileName(url);
    if (auto pending = pictures_.find(name); pending != pictures_.end()) {
        pending->second.waiting.push_back(std::move(callback));
        return;
    }
    // Milliseconds become seconds to match the cache limit; a file exactly 604800 seconds old is
    // fetched again.
    const std::int64_t now = platform_.clock().wallTimeMs() / 1000;
    if (const auto modified = files.modificationTime(name, BaseDirectory::Temporary);
        modified && now - *modified < kPictureCacheSeconds) {
        callback({false, name, BaseDirectory::Temporary});
        return;
    }
    // A stale copy goes first, so a failed download leaves no file under this name.
    files.remove(name, BaseDirectory::Temporary);
    const std::string partial = name + ".part";
    PendingPicture& pending = pictures_[name];
    pending.waiting.push_back(std::move(callback));
    auto done = [this, name, partial](const platform::HttpResponse& response) {
        auto& files = platform_.files();
        // An error page is no picture: keeping it would show nothing for a week.
        const bool ok = !response.isError && response.status >= 200 && response.status < 300 &&
                        files.rename(partial, name, BaseDirectory::Temporary);
        if (!ok) files.remove(partial, BaseDirectory::Temporary);
        // The entry leaves the map before the callbacks run, so one that asks for the same picture
        // again does not join a finished list.
        auto node = pictures_.extract(name);
        node.mapped().download.release();
        for (auto& waiting : node.mapped().waiting)
            waiting({!ok, name, BaseDirectory::Temporary});
    };
    pending.download = platform_.http().download({.method = "GET", .url = url}, files, partial,
                                                 BaseDirectory::Temporary, std::move(done));
}

} // namespace lib
