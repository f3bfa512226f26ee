/*
 * Sends the player's requests to the game server and the social network and hands each outcome to
 * a callback. A server reply works in two parts: the handlers registered in the constructor store
 * its data in member slots, and the answer callback then learns whether it succeeded and reads the
 * slot. Some requests are answered at once, without being sent, when the account is locked or the
 * last one is too recent. Redeemed service tickets also go into a per-user journal file, where
 * their credits stay until the player record that received them has been written.
 */
#include "game/postoffice.h"

#include "game/jsonfields.h"
#include "platform/json.h"

#include <algorithm>
#include <utility>

namespace game {

using nlohmann::json;

namespace {

// Used as a set: a single one of these characters anywhere in a code refuses it.
constexpr std::string_view kFriendCodeRefused = "!@#$%^&*()+={}:;\\|/?\"";
constexpr std::size_t kFriendCodeLength = 9;

// A ticket's info is a JSON text of a record.
std::optional<json> decodeTicketInfo(const json& ticket) {
    const auto text = jsonfields::text(ticket, "info");
    if (!text) return std::nullopt;
    auto info = platform::parseJson(*text);
    // Text that parses to something other than an object, such as "5" or "[1]", counts as
    // unreadable too.
    if (!info || !info->is_object()) return std::nullopt;
    return info;
}

// Open means a numeric status of 0 and an id to redeem by. A missing or textual status counts as
// closed, and so does an element that is not an object, since find then returns end().
bool isOpenTicket(const json& ticket) {
    auto status = ticket.find("status");
    return status != ticket.end() && status->is_number() && *status == 0 && ticket.contains("sticket_id");
}

// The picture part of a graph answer.
std::optional<json> pictureData(const json& answer) {
    // Unwraps one level where there is one: {"picture": {"data": X}} gives X, {"picture": {"url":
    // U}} gives the picture object itself, and a picture that is not an object gives none.
    auto picture = answer.find("picture");
    if (picture == answer.end() || !picture->is_object()) return std::nullopt;
    auto data = picture->find("data");
    return data == picture->end() ? *picture : *data;
}

} // namespace

bool isAccountLocked(const json& gameValues) {
    return jsonfields::number(gameValues, "_playerAccoutStatus").value_or(0) > 0;
}

// Lowercases first, so "ABCDEF123" comes back as "abcdef123". Nothing is trimmed: a space before
// those nine characters makes ten and the code is refused. "abc+ef123" has the right length but
// fails on the plus sign.
std::optional<std::string> normalisedFriendCode(std::string_view code) {
    const std::string lower = lib::AsciiLower(code);
    if (lib::Utf8Len(lower) != kFriendCodeLength) return std::nullopt;
    if (lower.find_first_of(kFriendCodeRefused) != std::string::npos) return std::nullopt;
    return lower;
}

json FBFriendEntry::toJson() const {
    return {{"uid", uid},
            {"_FPI", _FPI},
            {"fbData", {{"fbid", fbid}, {"fbname", fbname}, {"remotePic", remotePic}}}};
}

// The state of one walk through the friend list. It is shared because it must outlive the call
// that started it: between two social requests only the pending answer holds it.
struct PostOffice::FriendWalk {
    json list;
    std::size_t next = 0;
    std::vector<FBFriendEntry> found;
    FriendsCallback callback;
};

// NEWS and FRIENDREQUESTS ignore anything but an array, so their slots can be passed on unchecked.
// The other slots take whatever arrives, and the methods that read them check the type. The
// handlers refer to this object's members, so they depend on its staying at the same address.
PostOffice::PostOffice(PostOfficeEnv env) : env_(std::move(env)) {
    auto store = [](std::optional<json>& slot) { return [&slot](const json& v) { slot = v; }; };
    handlers_ = env_.server.addHandlers({
        {"NEWS",
         [this](const json& v) {
             if (v.is_array()) news_ = v;
         }},
        {"FCODE", store(friendCode_)},
        {"FRIENDID", store(friendFound_)},
        {"FRIENDREQUESTS",
         [this](const json& v) {
             if (v.is_array()) friendRequests_ = v;
         }},
        {"SERVICETICKETS", store(serviceTickets_)},
        {"FBFRIENDLIST", store(socialFriends_)},
        {"AWARDREDEMPTION", store(award_)},
    });
}

// Success needs both a reply without a transport error and the result "ok". The return value is
// none when the request could not be sent. Answers capture this, which is why they pass through
// lifetime_.guard.
std::optional<lib::GameServer::RequestId>
PostOffice::send(std::string_view command, const std::optional<json>& data,
                 std::function<void(bool ok, const lib::GameServer::Result& result)> answer) {
    return env_.server.send(
        command, data,
        lifetime_.guard([answer = std::move(answer)](const lib::GameServer::Result& result,
                                                     const platform::HttpResponse& reply) {
            answer(!reply.isError && result == json("ok"), result);
        }));
}

void PostOffice::PostCurrentStats(const json& info, Done callback) {
    if (locked()) return callback(true);
    // The interval runs from the arrival of the last answer, not from the moment of sending. A
    // post held back here is reported as false, while a locked account reports true.
    if (lastPlayerInfoPost_ && now() - *lastPlayerInfoPost_ < kPlayerInfoIntervalSec) return callback(false);
    // The answer never comes inside send, so the flag is set by then.
    auto sent = std::make_shared<bool>(false);
    *sent = send("updatePlayerInfo", json{{"info", info}, {"latestMailIhave", 0}, {"bGetMail", true}},
                 [this, sent, callback = std::move(callback)](bool ok, const auto&) {
                     // A failed post waits its turn too, but one that could not be sent (no user id yet) not.
                     if (*sent) lastPlayerInfoPost_ = now();
                     // Runs after the time is noted, so a callback that posts again straight away
                     // already meets the new interval.
                     callback(ok);
                 })
                .has_value();
}

// Without a callback, a refused post is neither sent again nor put before the error handler: its result only
// reaches the console.
void PostOffice::PostNews(const std::vector<std::string>& userIds, const json& data) {
    if (locked()) return;
    env_.server.send("mbPostMessage", json{{"destAddrs", userIds}, {"data", data}});
}

// Within the cache time the callback runs before this returns, and there is no request id. A
// failed fetch gives none and leaves lastNewsFetch_ alone, so the next call does not wait because
// of it.
std::optional<lib::GameServer::RequestId> PostOffice::GetCurrentNews(ValueCallback callback) {
    if (lastNewsFetch_ && now() - *lastNewsFetch_ < kNewsCacheSec) {
        callback(news_);
        return std::nullopt;
    }
    return send("mbGetMessages", std::nullopt, [this, callback = std::move(callback)](bool ok, const auto&) {
        if (!ok) return callback(std::nullopt);
        lastNewsFetch_ = now();
        callback(news_);
    });
}

void PostOffice::GetFrinedCode(CodeCallback callback) {
    send("getFriendCode", std::nullopt, [this, callback = std::move(callback)](bool ok, const auto&) {
        // Without this, a failed request would hand out the code of an earlier reply.
        if (!ok) friendCode_.reset();
        callback(friendCode_ && friendCode_->is_string() ? std::optional(friendCode_->get<std::string>())
                                                         : std::nullopt);
    });
}

void PostOffice::GetFriendRequests(ListCallback callback) {
    if (locked()) return callback(json::array());
    send("getFriendRequests", std::nullopt, [this, callback = std::move(callback)](bool ok, const auto&) {
        // A failure looks the same to the caller as having no requests: both give an empty array.
        callback(ok ? friendRequests_ : json::array());
    });
}

void PostOffice::SendFriendRequest(const std::optional<std::string>& code, ValueCallback callback) {
    if (locked()) return callback(std::nullopt);
    // Checked before sending, so a malformed code costs no request, and the server gets the
    // lowercase form.
    const auto fcode = code ? normalisedFriendCode(*code) : std::nullopt;
    if (!fcode) return callback(std::nullopt);
    send("requestFriendWithCode", json{{"fcode", *fcode}},
         [this, callback = std::move(callback)](bool ok, const auto&) {
             // Each reply's friend is handed out once, so a later reply without one cannot name it again.
             auto found = std::exchange(friendFound_, std::nullopt);
             callback(ok ? found : std::nullopt);
         });
}

void PostOffice::UpdateFriendRequest(const std::string& friendId, const json& stats, const json& direction,
                                     Done callback) {
    if (locked()) return callback(false);
    send("updateFriendRequest", json{{"friendID", friendId}, {"stats", stats}, {"dir", direction}},
         [callback = std::move(callback)](bool ok, const auto&) { callback(ok); });
}

// Asks the network who is logged in, then compares that id with the stored one. No readable id
// gives false.
void PostOffice::UpdateFBConnectInfo(const std::optional<std::string>& storedFbId,
                                     std::function<void(FbLink)> callback) {
    env_.social.Request(
        "me", "GET", json::object(),
        lifetime_.guard([this, storedFbId, callback = std::move(callback)](
                            const platform::SocialEvent& event, const std::optional<json>& decoded) {
            const auto id = event.isError || !decoded ? std::nullopt : jsonfields::text(*decoded, "id");
            if (!id) return callback(false);
            const json data = {{"fbid", *id}, {"fbinfo", json::object()}};
            // For a known id the caller hears true before the server is told, and the server's
            // answer is ignored. With no stored id this never matches, so a first link takes the
            // path below, where the new id is reported only once the server has accepted it.
            if (id == storedFbId) {
                callback(true);
                send("fbUpdateInfo", data, [](bool, const auto&) {});
                return;
            }
            send("fbUpdateInfo", data, [callback, id = *id](bool ok, const auto&) {
                if (ok) return callback(id);
                callback(false);
            });
        }));
}

// Builds a map keyed by friend id: [{"id": "7", "installed": true}, {"id": "8"}] becomes {"7":
// {"priority": 0}}. Only a network error gives none; an answer without a list gives an empty map.
void PostOffice::GetActiveFBFriendList(ValueCallback callback) {
    env_.social.Request("me/friends", "GET", json{{"fields", "id,installed"}},
                        lifetime_.guard([callback = std::move(callback)](const platform::SocialEvent& event,
                                                                         const std::optional<json>& decoded) {
                            if (event.isError) return callback(std::nullopt);
                            json active = json::object();
                            const json* data = decoded && decoded->is_object() && decoded->contains("data")
                                                   ? &(*decoded)["data"]
                                                   : nullptr;
                            if (data && data->is_array())
                                for (const auto& entry : *data) {
                                    auto id = jsonfields::text(entry, "id");
                                    if (id && jsonfields::flag(entry, "installed") == true)
                                        active[*id] = {{"priority", 0}};
                                }
                            callback(active);
                        }));
}

void PostOffice::GetActiveFBFriendData(const std::vector<std::string>& fbIds, FriendsCallback callback) {
    send("fbGetActiveFriendList", json{{"fbids", fbIds}},
         [this, callback = std::move(callback)](bool ok, const auto&) {
             // Taken out even on failure, so that a later reply without a list cannot reuse this
             // one.
             auto list = std::exchange(socialFriends_, std::nullopt);
             if (!ok || !list || !list->is_array()) return callback(std::nullopt);
             nextFriend(
                 std::make_shared<FriendWalk>(FriendWalk{.list = std::move(*list), .callback = callback}));
         });
}

// One social request at a time; an element the network cannot read is left out.
void PostOffice::nextFriend(const std::shared_ptr<FriendWalk>& walk) {
    // The loop only skips elements without an fbid; it leaves after one request, whose answer
    // calls this method again. With three elements and no fbid in the second, the first call asks
    // for element 0, the second skips 1 and asks for 2, and the third reaches the end and reports.
    while (walk->next < walk->list.size()) {
        // The index moves on before the request, so a friend whose request fails is passed over,
        // not retried.
        const json element = walk->list[walk->next++];
        const auto fbid = jsonfields::text(element, "fbid");
        if (!fbid) continue;
        env_.social.Request(
            *fbid, "GET", json{{"fields", kFriendFields}},
            lifetime_.guard([this, walk, element, fbid = *fbid](const platform::SocialEvent& event,
                                                                const std::optional<json>& answer) {
                // The uid and the _fpi come from the server's element, the name and picture from
                // the network. Missing values become null or empty text instead of dropping the
                // friend.
                if (!event.isError && answer && answer->is_object())
                    walk->found.push_back({.uid = element.value("id", json()),
                                           ._FPI = element.value("_fpi", json()),
                                           .fbid = jsonfields::text(*answer, "id").value_or(fbid),
                                           .fbname = jsonfields::text(*answer, "name").value_or(""),
                                           .remotePic = pictureData(*answer).value_or(json())});
                nextFriend(walk);
            }));
        return;
    }
    walk->callback(walk->found);
}

void PostOffice::GetMeInFB(ValueCallback callback) {
    env_.social.Request("me", "GET", json{{"fields", kFriendFields}},
                        lifetime_.guard([callback = std::move(callback)](const platform::SocialEvent& event,
                                                                         const std::optional<json>& decoded) {
                            if (event.isError || !decoded || !decoded->is_object())
                                return callback(std::nullopt);
                            // A missing name is stored as null, while a missing picture leaves the
                            // key out altogether.
                            json fbData = {{"fbname", decoded->value("name", json())}};
                            if (auto picture = pictureData(*decoded)) fbData["remotePic"] = *picture;
                            callback(json{{"fbData", fbData}});
                        }));
}

void PostOffice::SendAwards(const std::string& userId, const json& info, Done callback) {
    // The callback may be empty, so both outcomes below go through this one check.
    auto answer = [callback = std::move(callback)](bool ok) {
        if (callback) callback(ok);
    };
    if (locked()) return answer(false);
    const std::int64_t skey = lib::RandInt(env_.random, kAwardKeyMin, kAwardKeyMax);
    send("awAddAwards", json{{"uid", userId}, {"skey", skey}, {"info", info}},
         [answer](bool ok, const auto&) { answer(ok); });
}

void PostOffice::RedeemAwards(ValueCallback callback) {
    if (locked()) return callback(std::nullopt);
    if (lastAwardRedemption_ && now() - *lastAwardRedemption_ < kAwardIntervalSec)
        return callback(std::nullopt);
    send("awRedeemAwards", json::object(), [this, callback = std::move(callback)](bool ok, const auto&) {
        // Noted before the outcome is looked at, so a failed redemption waits out the interval as
        // well.
        lastAwardRedemption_ = now();
        // A block is handed out at most once.
        auto block = std::exchange(award_, std::nullopt);
        // Only the last key is remembered: blocks with keys 5, 5, 6 give a block, none, a block. A
        // missing key reads as null, so two such blocks in a row also count as a repeat.
        if (!ok || !block || !block->is_object() || block->value("skey", json()) == lastAwardKey_)
            return callback(std::nullopt);
        lastAwardKey_ = block->value("skey", json());
        callback(block);
    });
}

void PostOffice::RedeemServiceTicket(const json& ticketId, Done callback) {
    send("stRedeemTicket", json{{"ticketID", ticketId}},
         [callback = std::move(callback)](bool ok, const auto&) { callback(ok); });
}

void PostOffice::CheckServiceTickets(TicketCallback callback) {
    // Emptied before sending, so that a reply without tickets is not answered with an older list.
    serviceTickets_.reset();
    send("stCheckTickets", json{{"bGetRedeemed", false}},
         [this, callback = std::move(callback)](bool ok, const auto&) {
             auto tickets = std::exchange(serviceTickets_, std::nullopt);
             if (!ok || !tickets || !tickets->is_array()) return;
             // Each ticket gets its own request, and the callback runs once per redeemed ticket.
             // It does not run at all when the check fails or nothing is open.
             for (const auto& ticket : *tickets)
                 redeemTicket(ticket, callback);
         });
}

void PostOffice::redeemTicket(const json& ticket, const TicketCallback& callback) {
    if (!isOpenTicket(ticket)) return;
    const json id = ticket["sticket_id"];
    auto info = decodeTicketInfo(ticket);
    // Redeeming a ticket whose credits cannot be read would use it up for nothing.
    if (!info) return env_.console.print("service ticket " + platform::writeJson(id) + ": unreadable info");
    // A ticket already in the journal has been redeemed, and its credit is left to
    // ReplayServiceTicketCredits.
    if (Journal* j = journal()) {
        auto same = [&](const Credit& c) { return c.ticketId == id; };
        if (std::any_of(j->credits.begin(), j->credits.end(), same)) return;
    }
    RedeemServiceTicket(id, [this, id, info = std::move(*info), callback](bool ok) {
        if (!ok) return;
        // Looked up afresh, because the user may have changed while the request was under way. The
        // credit is saved before the callback pays it out, so a stop in between leaves it on file
        // for a replay. It is marked as handed because the callback follows at once.
        if (Journal* j = journal()) {
            j->credits.push_back({id, info, true});
            saveJournal(*j);
        }
        callback(id, info);
    });
}

// Hands over every credit in the journal, including those already handed out in this run, so the
// receiver must recognise ticket ids it has credited before.
void PostOffice::ReplayServiceTicketCredits(const TicketCallback& callback) {
    Journal* j = journal();
    if (!j) return;
    // The callback may save the record, which changes the journal: each credit is marked just before it goes.
    const std::vector<Credit> credits = j->credits;
    for (const auto& credit : credits) {
        // Marking one at a time matters. With credits A and B, the callback for A may save the
        // record, which removes A and keeps B. Had both been marked first, B would leave the
        // journal before it was paid. The search is by id because such removals shift positions.
        if (Journal* now = journal())
            for (auto& c : now->credits)
                if (c.ticketId == credit.ticketId) c.handed = true;
        callback(credit.ticketId, credit.info);
    }
}

// Call only after the record file has been written: it drops the credits marked as handed, and
// they can no longer be replayed. Credits not yet handed out stay.
void PostOffice::ServiceTicketCreditsSaved() {
    Journal* j = journal();
    if (!j) return;
    const auto before = j->credits.size();
    std::erase_if(j->credits, [](const Credit& c) { return c.handed; });
    if (j->credits.size() != before) saveJournal(*j);
}

// Gives the current user's journal, loaded on first use, or null while there is no user id. A
// change of user replaces the contents behind the pointer, so fetch it again after waiting for an
// answer.
PostOffice::Journal* PostOffice::journal() {
    const auto uid = env_.userId ? env_.userId() : std::nullopt;
    if (!uid) return nullptr;
    const std::string file = creditJournalName(*uid);
    if (journal_ && journal_->file == file) return &*journal_;
    // Starts out empty, so a missing or unreadable file gives a usable journal without credits.
    journal_ = Journal{.file = file, .credits = {}};
    const auto stored = env_.files.load(file);
    if (stored && stored->is_object() && stored->contains("credits") && (*stored)["credits"].is_array())
        for (const auto& c : (*stored)["credits"])
            if (c.is_object() && c.contains("sticket_id") && c.contains("info") && c["info"].is_object())
                journal_->credits.push_back({c["sticket_id"], c["info"]});
    return &*journal_;
}

// Rewrites the whole list. The handed mark is not stored, because a credit still on file after a
// restart has to be replayed. A failed write is only printed and does not hold back the credit.
void PostOffice::saveJournal(const Journal& journal) {
    json credits = json::array();
    for (const auto& c : journal.credits)
        credits.push_back({{"sticket_id", c.ticketId}, {"info", c.info}});
    if (!env_.files.save(journal.file, json{{"credits", credits}}))
        env_.console.print("service ticket credits: the journal could not be written");
}

void PostOffice::ClearCache() {
    news_ = json::array();
    lastPlayerInfoPost_.reset();
    // With both times cleared, the next stats post and award redemption need not wait. The last
    // award key is kept, so a repeat of that block is still refused.
    lastAwardRedemption_.reset();
}

} // namespace game
