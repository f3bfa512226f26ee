/*
 * Holds the friend map in memory, fetches the friends' fighters into it and writes it to the
 * user's file. Changes only raise changes_; the per-frame pass then recounts the lent skills and
 * saves once for all of them, provided the lock is 0. updated_ steers fetching: -1 and 0 make a
 * sync due, another value is the time from which the sync interval runs. Fetched fighters land in
 * each entry's "data", from which both the fighter list and the skill totals are built.
 */
#include "game/friends.h"

#include "game/apprentice.h"
#include "game/fighterrecord.h"
#include "game/jsonfields.h"

#include <array>
#include <string_view>

namespace game {

namespace jf = jsonfields;
using nlohmann::json;

namespace {

constexpr std::int64_t kVip = 4;
constexpr std::array<std::string_view, 10> kVipFields{
    "name",           "uid",          "_level",       "nationality", "ai", "team",
    "fightingSkills", "achievements", "physicalData", "apprentice"};

// An entry without a whole "stats" counts as class 0, which is neither friend nor VIP and lends
// nothing.
std::int64_t classOf(const json& entry) {
    return jf::integerOr(entry, "stats", 0);
}
bool isFriend(std::int64_t c) {
    return c >= 1 && c <= 3;
}
// Class 2 is in both groups: it takes a friend slot and lends skills as well.
bool lends(std::int64_t c) {
    return c == 2 || c == kVip;
}

// Copies just the listed fields that are present, so whatever else the server sends stays out of
// the friends file.
json vipSnapshot(const json& record) {
    json out = json::object();
    for (auto key : kVipFields)
        if (const json* v = jf::find(record, key)) out[std::string(key)] = *v;
    return out;
}

} // namespace

std::int64_t FriendList::countOf(bool vip) const {
    std::int64_t n = 0;
    for (const auto& [uid, entry] : friends_.items())
        n += vip ? classOf(entry) == kVip : isFriend(classOf(entry));
    return n;
}

json FriendList::GetFriendStats() const {
    json out = json::object();
    for (const auto& [uid, entry] : friends_.items())
        out[uid] = {{"stats", jf::member(entry, "stats")}};
    return out;
}

std::int64_t FriendList::GetNumActiveFriends() const {
    return countOf(false);
}
bool FriendList::GetNumActiveFriends(std::int64_t add, std::int64_t max) const {
    // Filling the last place is allowed: with 9 friends, adding 1 under a maximum of 10 gives 10
    // <= 10.
    return countOf(false) + add <= max;
}
std::int64_t FriendList::GetNumActiveVIPs() const {
    return countOf(true);
}
bool FriendList::GetNumActiveVIPs(std::int64_t add, std::int64_t max) const {
    return countOf(true) + add <= max;
}

bool FriendList::CanSparWith(const json& uid) const {
    const json* entry = jf::find(friends_, jf::idText(uid));
    if (!entry || classOf(*entry) != kVip) return false;
    const auto last = jf::integer(*entry, "last_sparring");
    // A VIP never sparred with is free at once, and one sparred with exactly 86400 s ago is free
    // again.
    return !last || now() - *last >= kSparringCooldownSec;
}

void FriendList::DoneSparring(const json& uid) {
    const std::string id = jf::idText(uid);
    // Without this test operator[] would create an entry for a stranger.
    if (!friends_.contains(id)) return;
    friends_[id]["last_sparring"] = now();
    ++changes_;
}

int FriendList::UpdateFriendList(const json& friendId, std::int64_t stats, const json& ownUid,
                                 std::int64_t maxFriends, std::int64_t maxVIPs) {
    const std::string uid = jf::idText(friendId);
    if (uid == jf::idText(ownUid)) return -3;
    if (!friends_.contains(uid)) {
        // Room is checked for new entries alone; one already in the map just changes its class. A
        // class outside 1 to 3 is measured against the VIP limit.
        const bool room = isFriend(stats) ? GetNumActiveFriends(1, maxFriends) : GetNumActiveVIPs(1, maxVIPs);
        if (!room) return -2;
        friends_[uid] = json::object();
    }
    friends_[uid]["stats"] = stats;
    // A lender's fighter feeds the skill totals, so the flag makes the next sync due without
    // waiting for the interval.
    if (lends(stats)) updated_ = -1;
    ++changes_;
    return 0;
}

json FriendList::GetFriendsFilter() const {
    json ids = json::array();
    for (const auto& [uid, entry] : friends_.items())
        if (const auto c = classOf(entry); isFriend(c) || c == kVip) ids.push_back(uid);
    return {{"friends", std::move(ids)}};
}

void FriendList::SyncFriendsList(std::function<void(bool)> callback) {
    auto answer = [callback](bool ok) {
        if (callback) callback(ok);
    };
    const std::int64_t updated = updated_.value_or(0);
    const bool due = updated == -1 || updated == 0 || now() - updated >= kSyncIntervalSec;
    if (!due || lock_ > 0) return answer(false);
    env_.services.print("checking latest friend info...");
    // Whatever the outcome, no other sync for a while.
    updated_ = now() - (kSyncIntervalSec - kRetryBlockSec);
    opponents_.GetFriendsList(
        GetFriendsFilter(), std::nullopt, lifetime_.guard([this, answer](const std::optional<json>& list) {
            if (!list) {
                env_.services.print("Friend list updated failed with nil.");
                return answer(false);
            }
            for (const auto& record : *list) {
                const auto uid = NormalizeUid(jf::member(record, "uid"));
                // The map may have changed while the request was under way; an id no longer in it
                // is skipped, not added again.
                if (!uid || !friends_.contains(*uid)) continue;
                json& entry = friends_[*uid];
                // The class is read now, not when the request was sent, so the stored form fits
                // what the entry has become.
                entry["data"] = classOf(entry) == kVip
                                    ? vipSnapshot(record)
                                    : MakeApprentice(record, env_.gameValues, false).toJson();
            }
            updated_ = now();
            if (!list->empty()) ++changes_;
            env_.services.print("Friend list updated.(" + std::to_string(list->size()) + ")");
            answer(true);
        }));
}

std::optional<json> FriendList::dataList() const {
    json list = json::array();
    for (const auto& [uid, entry] : friends_.items()) {
        const auto c = classOf(entry);
        if (!isFriend(c) && c != kVip) continue;
        const json* data = jf::find(entry, "data");
        // One entry without a fighter makes the whole list none. With no entries at all the result
        // is an empty array.
        if (!data || data->is_null()) return std::nullopt;
        list.push_back(*data);
    }
    return list;
}

void FriendList::GetFriendsList(ListCallback callback) {
    // The cached list serves only when it is complete and no refresh is flagged.
    if (auto list = dataList(); list && updated_ != -1) return callback(*list);
    // 0 makes the sync due even during the 300 s wait after a failure. Its outcome is ignored:
    // after a failed or locked sync the caller gets the old fighters if they are complete, else
    // null.
    updated_ = 0;
    SyncFriendsList(lifetime_.guard(
        [this, callback = std::move(callback)](bool) { callback(dataList().value_or(json())); }));
}

void FriendList::recount() {
    // Starts every skill at 0, so the totals name all of them even when nobody lends.
    fightingSkills_.clear();
    for (auto skill : FightingSkills)
        fightingSkills_[std::string(skill)] = 0;
    for (const auto& [uid, entry] : friends_.items()) {
        const json* data = jf::find(entry, "data");
        if (!lends(classOf(entry)) || !data || !data->is_object()) continue;
        for (const auto& [skill, v] : GetEffectiveValue(*data, env_.gameValues))
            fightingSkills_[skill] += v;
    }
}

void FriendList::LoadFromHDD() {
    friends_ = json::object();
    // A file without the time leaves updated_ empty, which the sync counts as 0, so it is due.
    updated_.reset();
    const auto name = userFileName(env_, kFilePrefix);
    const auto stored = name ? env_.storage.load(*name) : std::nullopt;
    if (stored && stored->is_object()) {
        if (const json* map = jf::find(*stored, "friends"); map && map->is_object())
            for (const auto& [uid, entry] : map->items())
                if (entry.is_object()) friends_[uid] = entry;
        updated_ = jf::integer(*stored, "friendsList_updated");
        env_.services.print("friends data loaded (" + *name + ")");
    } else {
        env_.services.print("no friends session saved found.");
    }
    // The totals are worked out from the entries again; the "_fightingSkills" in the file is not
    // read back.
    recount();
}

void FriendList::SaveToHDD() {
    const auto name = userFileName(env_, kFilePrefix);
    if (!name) return;
    json file = {{"friends", friends_}, {"_fightingSkills", fightingSkills_}};
    if (updated_) file["friendsList_updated"] = *updated_;
    // The callback holds its own copy of the file name and a reference to the services, not this,
    // so it does not depend on the list still existing when the write ends.
    env_.storage.saveLater(*name, file, [&services = env_.services, file = *name](bool written) {
        if (written) services.print("friends data saved (" + file + ")");
    });
}

// A failed write is not retried: the next change writes the whole map again.
void FriendList::onFrame() {
    // While the lock is on, the count is kept, so the changes are written on the first pass after
    // it opens.
    if (changes_ <= 0 || lock_ != 0) return;
    // Comes before the save because the file carries the totals too.
    recount();
    SaveToHDD();
    changes_ = 0;
}

void FriendList::_Debug_ResetFriendList() {
    friends_ = json::object();
    updated_ = -1;
    fightingSkills_.clear();
    ++changes_;
    // With the lock open the empty map is saved right away; otherwise the raised count leaves it
    // to a later pass.
    if (lock_ == 0) onFrame();
}

void FriendList::_Debug_UpdateFriendListImm() {
    // Makes the sync due whatever its last time was, but a lock above 0 still refuses it.
    updated_ = 0;
    SyncFriendsList();
}

} // namespace game
