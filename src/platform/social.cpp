/*
 * Plays a social network out of one JSON record. A login makes a session and a request looks its
 * answer up in the record, but both only queue an event. The listeners hear of it when update()
 * drains the queue, so the owner must keep calling that. Answers go to the session of the newest
 * login, while the logged-in flag decides between data and an error.
 */
#include "platform/social.h"

#include "platform/files.h"
#include "platform/json.h"

#include <algorithm>
#include <set>

namespace platform {

namespace {

// "picture.height(128),name" asks for picture and name.
std::optional<std::set<std::string>> requestedFields(const nlohmann::json& params) {
    // No usable "fields" parameter means no selection at all, which select() reads as every field
    // but "installed".
    if (!params.is_object() || !params.contains("fields") || !params["fields"].is_string())
        return std::nullopt;
    std::set<std::string> fields{"id"};
    const std::string text = params["fields"];
    std::size_t at = 0;
    // In "picture.height(128),name" the first comma is at 19, so the next item starts at 20. No
    // comma follows, the end 24 stands in for it, and 25 ends the loop.
    while (at <= text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, comma - at);
        // Cuts at the first dot or parenthesis, so "picture.height(128)" leaves "picture".
        fields.insert(item.substr(0, item.find_first_of(".(")));
        at = comma + 1;
    }
    return fields;
}

nlohmann::json select(const nlohmann::json& record, const std::optional<std::set<std::string>>& fields) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, value] : record.items()) {
        // The mark of a friend who plays comes only when asked for, and only for those who do.
        const bool wanted = key == "installed" ? fields && fields->contains(key) && value == true
                                               : !fields || fields->contains(key);
        if (wanted) out[key] = value;
    }
    return out;
}

// The result points into the given record and holds only as long as that record is unchanged.
const nlohmann::json* findUser(const nlohmann::json& data, const std::string& id) {
    if (data.contains("me") && data["me"].value("id", "") == id) return &data["me"];
    if (!data.contains("data") || !data["data"].is_array()) return nullptr;
    for (const auto& user : data["data"])
        if (user.is_object() && user.value("id", "") == id) return &user;
    return nullptr;
}

} // namespace

StandInSocialNetwork::StandInSocialNetwork(nlohmann::json data)
    : data_(data.is_object() ? std::move(data) : nlohmann::json::object()) {}

std::unique_ptr<StandInSocialNetwork> StandInSocialNetwork::fromResource(Files& files) {
    const auto text = files.read(kDataFile, BaseDirectory::Resource);
    // A missing file and text that does not parse both become null here, which the constructor
    // turns into an empty object.
    return std::make_unique<StandInSocialNetwork>(text ? parseJson(*text).value_or(nullptr) : nullptr);
}

void StandInSocialNetwork::post(const std::shared_ptr<Session>& session, SocialEvent event) {
    queued_.emplace_back(session, std::move(event));
}

Subscription StandInSocialNetwork::login(const std::string& appId, Listener listener) {
    log_.push_back("login " + appId);
    auto session = std::make_shared<Session>();
    session->listener = std::move(listener);
    // From here on requests are answered to this session. Events already queued for an older one
    // still go to that older listener.
    newest_ = session;
    const LoginOutcome outcome = script_.empty() ? LoginOutcome::Success : script_.front();
    if (!script_.empty()) script_.pop_front();
    // The flag changes at once, before the listener hears the outcome, so a request made right
    // after a successful login already finds data.
    loggedIn_ = outcome == LoginOutcome::Success;
    switch (outcome) {
    case LoginOutcome::Success: post(session, {"session", "login", false, true}); break;
    case LoginOutcome::Error: post(session, {"session", "login", true, true}); break;
    case LoginOutcome::Cancelled: post(session, {"session", "loginCancelled", false, true}); break;
    case LoginOutcome::Failed: post(session, {"session", "loginFailed", true, true}); break;
    case LoginOutcome::Silent: break;
    }
    // The handle gets only a weak reference; the session is kept alive by newest_ and by its
    // queued events.
    return Subscription(std::weak_ptr<HandleState>(session));
}

std::optional<nlohmann::json> StandInSocialNetwork::answer(const std::string& path,
                                                           const nlohmann::json& params) const {
    const auto fields = requestedFields(params);
    if (path == "me/friends") {
        nlohmann::json friends = nlohmann::json::array();
        if (data_.contains("data") && data_["data"].is_array())
            for (const auto& user : data_["data"])
                if (user.is_object()) friends.push_back(select(user, fields));
        return nlohmann::json{{"data", friends}};
    }
    // "me" is swapped for the user's own id, so that user can be asked for by either name. Other
    // paths are taken as ids.
    const std::string id = path == "me" && data_.contains("me") ? data_["me"].value("id", "") : path;
    if (const auto* user = findUser(data_, id)) return select(*user, fields);
    return std::nullopt;
}

void StandInSocialNetwork::request(const std::string& path, const std::string& method,
                                   const nlohmann::json& params) {
    log_.push_back("request " + path + " " + method + " " + writeJson(params));
    // The request is in the log by now, but before the first login there is no listener to answer.
    // After a logout the session remains and hears an error event instead.
    if (!newest_ || holdRequests_) return;
    const auto found = loggedIn_ ? answer(path, params) : std::nullopt;
    if (found) {
        post(newest_, {"request", "", false, true, writeJson(*found)});
    } else {
        const nlohmann::json error = {
            {"error", {{"message", loggedIn_ ? "unknown object" : "not logged in"}}}};
        post(newest_, {"request", "", true, true, writeJson(error)});
    }
}

void StandInSocialNetwork::update() {
    // Listeners may log in and ask again; what they cause waits for the next call.
    auto batch = std::move(queued_);
    queued_.clear();
    for (auto& [session, event] : batch)
        if (!session->cancelled) session->listener(event);
}

} // namespace platform
