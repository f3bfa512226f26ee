/*
 * Keeps one account's friends in a JSON cache and decides from two ages what to fetch again. init
 * loads the file and then runs the list fetch, the data fetch, both in turn, or neither with just
 * the timer armed. The list fetch settles which ids exist and the data fetch picks from those ids,
 * so the list goes first when both run. Both change the same cache_ and save it, and their answers
 * pass through lifetime_.guard, so one that arrives after destruction is dropped.
 */
#include "game/fbfriend.h"

#include "game/jsonfields.h"

#include <algorithm>

namespace game {

namespace jf = jsonfields;
using nlohmann::json;

// "active" has no "time" here. init reads a missing time as never fetched, so a fresh cache leads
// to fetching both the list and the data.
json FBFriendCache::fresh() {
    return {
        {"version", kVersion}, {"all", {{"list", json::object()}}}, {"active", {{"list", json::array()}}}};
}

std::int64_t FBFriendCache::seconds(const char* key, std::int64_t fallback) const {
    return jf::integerOr(env_.gameValues, key, fallback);
}

void FBFriendCache::load() {
    auto stored = fbId_ ? env_.storage.load(userFileName(kFilePrefix, *fbId_)) : std::nullopt;
    const auto version = stored ? jf::integer(*stored, "version") : std::nullopt;
    // No account, no file, and a version that is missing or 0 all end in an empty cache.
    if (!stored || !stored->is_object() || !version || *version == 0) {
        cache_ = fresh();
        return;
    }
    cache_ = *stored;
    // The first version kept its ids in another form: they are fetched again, the data stays.
    if (*version == 1) {
        cache_["version"] = kVersion;
        // The new "all" carries no "time", so its age counts from 0 and init finds the list stale,
        // while "active" keeps its own time.
        cache_["all"] = {{"list", json::object()}};
    }
    // operator[] adds a missing key as null, so a missing part and one of the wrong type are both
    // replaced. The refresh code iterates these parts without checking them again.
    if (!cache_["all"].is_object()) cache_["all"] = {{"list", json::object()}};
    if (!cache_["all"]["list"].is_object()) cache_["all"]["list"] = json::object();
    if (!cache_["active"].is_object()) cache_["active"] = json::object();
    if (!cache_["active"]["list"].is_array()) cache_["active"]["list"] = json::array();
}

void FBFriendCache::save() {
    if (fbId_) env_.storage.saveLater(userFileName(kFilePrefix, *fbId_), cache_);
}

void FBFriendCache::armRefresh(std::int64_t afterSeconds) {
    // The wait comes in seconds and the timer takes milliseconds; a negative wait becomes 0. The
    // timer passes an empty Ready, so refreshData has to test it before calling.
    timer_ = env_.timers.performWithDelay(static_cast<double>(std::max<std::int64_t>(afterSeconds, 0)) * 1000,
                                          [this] { refreshData({}); });
}

void FBFriendCache::init(const std::string& fbId, bool force, Ready ready) {
    auto done = [ready = std::move(ready)] {
        if (ready) ready();
    };
    if (!force && initialised_) return done();
    timer_.cancel();
    fbId_ = fbId;
    load();
    // Set before any fetch has answered: an unforced init in the meantime calls back at once, and
    // readers get what the file held.
    initialised_ = true;

    const std::int64_t listDuration = seconds("durationToUpdateFaceBookFriendList", 86400);
    const std::int64_t dataDuration = seconds("durationToUpdateFaceBookFriendData", 3600);
    const json* dataTime = jf::find(cache_["active"], "time");
    const std::int64_t listAge = now() - jf::integerOr(cache_["all"], "time", 0);
    const std::int64_t dataAge = now() - (dataTime ? jf::toInteger(*dataTime).value_or(0) : 0);
    // An age equal to its duration is not stale yet. With the default durations, a list 90000 s
    // old and data 1000 s old make only the list stale: the timer is armed for 3600 - 1000 = 2600
    // s and the list is fetched alone.
    const bool listStale = listAge > listDuration, dataStale = dataAge > dataDuration;
    if (!dataTime || (listStale && dataStale)) return refreshList(true, done);
    if (listStale) {
        armRefresh(dataDuration - dataAge);
        return refreshList(false, done);
    }
    if (dataStale) return refreshData(done);
    armRefresh(dataDuration - dataAge);
    done();
}

void FBFriendCache::GetFaceBookFriends(Friends callback) {
    if (!callback) return;
    callback(initialised_ ? cache_["active"]["list"] : json::array());
}

void FBFriendCache::debug_ClearCache() {
    cache_ = fresh();
    save();
    timer_.cancel();
    // The next init reads and refreshes again, for whichever account the player links then.
    initialised_ = false;
}

void FBFriendCache::refreshList(bool thenData, Ready ready) {
    postOffice_.GetActiveFBFriendList(
        lifetime_.guard([this, thenData, ready](const std::optional<json>& playing) {
            // Without a usable answer the ids and their time stay as they are, so the list is
            // still stale when init next checks it.
            if (!playing || !playing->is_object()) {
                if (ready) ready();
                return;
            }
            json& ids = cache_["all"]["list"];
            json& active = cache_["active"]["list"];
            // A friend missing from the answer loses both the id and the cached data. erase
            // returns the following iterator, so the loop advances by itself only past ids that
            // stay.
            for (auto it = ids.begin(); it != ids.end();) {
                if (playing->contains(it.key())) {
                    ++it;
                    continue;
                }
                const std::string gone = it.key();
                auto entry = std::find_if(active.begin(), active.end(), [&](const json& e) {
                    return jf::text(jf::member(e, "fbData"), "fbid") == gone;
                });
                if (entry != active.end()) active.erase(entry);
                it = ids.erase(it);
            }
            // Known ids keep their stored value and with it their priority; overwriting them would
            // upset the order in which friends take turns.
            for (const auto& [id, value] : playing->items())
                if (!ids.contains(id)) ids[id] = value;
            cache_["all"]["time"] = now();
            save();
            if (thenData) return refreshData(ready);
            if (ready) ready();
        }));
}

void FBFriendCache::refreshData(Ready ready) {
    std::vector<std::pair<std::int64_t, std::string>> byPriority;
    for (const auto& [id, value] : cache_["all"]["list"].items())
        byPriority.emplace_back(jf::integerOr(value, "priority", 0), id);
    // Equal priorities keep the order of the map. With room for 2 and priorities a 0, b 1, c 0,
    // this round takes a and c and raises both to 1; the next round finds three equal values and
    // takes a and b.
    std::stable_sort(byPriority.begin(), byPriority.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto count =
        static_cast<std::size_t>(std::max<std::int64_t>(seconds("NumberOfPlayerToFetchAtOnce", 10), 0));
    std::vector<std::string> ids;
    for (const auto& [priority, id] : byPriority) {
        if (ids.size() >= count) break;
        ids.push_back(id);
        // Counted when asked, not when answered, so a friend whose data never comes does not block
        // the others' turns.
        cache_["all"]["list"][id]["priority"] = priority + 1;
    }
    save();
    postOffice_.GetActiveFBFriendData(
        ids, lifetime_.guard([this, ready](const std::optional<std::vector<FBFriendEntry>>& entries) {
            // Armed before the answer is looked at, so a failed fetch is also followed by another
            // try one period later.
            armRefresh(seconds("durationToUpdateFaceBookFriendData", 3600));
            if (entries) {
                json& active = cache_["active"]["list"];
                // The old copies of the fetched friends are removed before the new ones are
                // appended; friends outside this batch keep their data.
                for (const auto& e : *entries) {
                    auto same = std::find_if(active.begin(), active.end(),
                                             [&](const json& a) { return jf::member(a, "uid") == e.uid; });
                    if (same != active.end()) active.erase(same);
                }
                for (const auto& e : *entries)
                    active.push_back(e.toJson());
                std::stable_sort(active.begin(), active.end(), [](const json& a, const json& b) {
                    return jf::numberOr(a, "_FPI", 0) > jf::numberOr(b, "_FPI", 0);
                });
                // Cutting after the sort drops the weakest. Their ids stay in "all", so a later
                // round can fetch them again.
                if (active.size() > kKept) active.erase(active.begin() + kKept, active.end());
                cache_["active"]["time"] = now();
                save();
            }
            if (ready) ready();
        }));
}

} // namespace game
