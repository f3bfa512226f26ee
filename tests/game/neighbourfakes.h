/*
 * Answers friend, opponent, Facebook and championship calls from public fields: a test sets them
 * before the call and reads the counters and recorded arguments afterwards. Callbacks run inside
 * the call, before it returns, so there is nothing to wait for. An optional answer left unset
 * reaches its callback as nullopt. The friend statuses also change through the calls:
 * UpdateFriendList writes the map that the counts and the sparring check read.
 */
#pragma once

#include "game/championship.h"
#include "game/fbfriend.h"
#include "game/friends.h"
#include "game/jsonfields.h"
#include "game/opponents.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// The model's neighbours of the player code as tests script them: nothing is fetched or written.
namespace gametest {

// A map of statuses without sparring times or server. Tests script its fields.
class FriendsStandIn final : public game::Friends {
public:
    nlohmann::json GetFriendStats() const override { return stats; }
    std::int64_t GetNumActiveFriends() const override { return countOf(1, 3); }
    std::int64_t GetNumActiveVIPs() const override { return countOf(4, 4); }
    bool GetNumActiveFriends(std::int64_t add, std::int64_t max) const override {
        // The limit is inclusive: 2 friends and 1 more fit a max of 3, but not a max of 2.
        return GetNumActiveFriends() + add <= max;
    }
    bool GetNumActiveVIPs(std::int64_t add, std::int64_t max) const override {
        return GetNumActiveVIPs() + add <= max;
    }
    // Returns 0 once the status is stored, -3 for the player's own uid and -2 when there is no
    // room; both refusals leave the map as it was.
    int UpdateFriendList(const nlohmann::json& uid, std::int64_t status, const nlohmann::json& ownUid,
                         std::int64_t maxFriends, std::int64_t maxVIPs) override {
        const std::string id = game::jsonfields::idText(uid);
        if (id == game::jsonfields::idText(ownUid)) return -3;
        // The limits apply to a new id only, so an entry already here can move from friend to VIP
        // even when the VIPs are full.
        if (!stats.contains(id)) {
            // Statuses 1 to 3 are held to the friend limit and the rest to the VIP limit. The VIP
            // count takes in 4 alone, so a stored 0 uses up no room.
            const bool vip = status <= 0 || status > 3;
            if (vip ? !GetNumActiveVIPs(1, maxVIPs) : !GetNumActiveFriends(1, maxFriends)) return -2;
        }
        // Replaces the whole entry, so other fields a test put there are dropped.
        stats[id] = {{"stats", status}};
        return 0;
    }
    void GetFriendsList(ListCallback callback) override {
        if (callback) callback(list);
    }
    bool CanSparWith(const nlohmann::json& uid) const override {
        return game::jsonfields::integer(game::jsonfields::member(stats, game::jsonfields::idText(uid)),
                                         "stats") == 4;
    }
    void DoneSparring(const nlohmann::json& uid) override {
        // Only noted: a friend with status 4 can still spar afterwards, since CanSparWith looks at
        // the status alone.
        sparred.push_back(game::jsonfields::idText(uid));
    }
    void LoadFromHDD() override { ++loads; }
    void LockSavingToHDD(int value) override { lock = value; }
    void _Debug_ResetFriendList() override { stats = nlohmann::json::object(); }
    void _Debug_UpdateFriendListImm() override { ++refreshes; }
    const nlohmann::json& _GetList() const override { return stats; }
    nlohmann::json GetFriendsFilter() const override { return {{"friends", nlohmann::json::array()}}; }
    void SyncFriendsList(std::function<void(bool)> callback) override {
        if (callback) callback(false);
    }
    game::StatValues _GetFightingSkills() const override { return {}; }

    nlohmann::json stats = nlohmann::json::object();
    // What GetFriendsList hands out. It is separate from stats, and UpdateFriendList does not fill
    // it.
    nlohmann::json list = nlohmann::json::array();
    std::vector<std::string> sparred;
    // The last value given to LockSavingToHDD; calls overwrite it and do not add up.
    int lock = 1;
    int loads = 0;
    int refreshes = 0;

private:
    std::int64_t countOf(std::int64_t low, std::int64_t high) const {
        return std::count_if(stats.begin(), stats.end(), [&](const nlohmann::json& f) {
            // An entry without a status reads as 0, which lies outside both ranges asked for, 1 to
            // 3 and 4 to 4.
            const auto s = game::jsonfields::integerOr(f, "stats", 0);
            return s >= low && s <= high;
        });
    }
};

// Nothing cached and no server to ask, unless a test scripts an answer.
class OpponentsStandIn final : public game::Opponents {
public:
    std::optional<RequestId> GetOpponentList(nlohmann::json, ListCallback callback) override {
        // Called without a check for an empty callback, so the caller must pass one, unlike in
        // GetOpponentsByUIDs.
        callback(std::nullopt);
        return std::nullopt;
    }
    std::optional<RequestId> GetOpponentsByUIDs(const std::vector<nlohmann::json>& uids,
                                                ListCallback callback) override {
        // Noted before the callback runs, so the callback already finds its own request in asked.
        asked.push_back(uids);
        if (callback) callback(answer);
        return std::nullopt;
    }
    std::optional<RequestId> GetOpponentByPlayerID(const std::string&, const std::string&,
                                                   RecordCallback callback) override {
        callback(std::nullopt);
        return std::nullopt;
    }
    void GetFriendsList(const nlohmann::json&, const std::optional<nlohmann::json>&,
                        ListCallback callback) override {
        callback(std::nullopt);
    }
    void ClearCache() override { ++clears; }

    int clears = 0;
    std::optional<nlohmann::json> answer;
    std::vector<std::vector<nlohmann::json>> asked;
};

// Ready at once, with the friends a test sets.
class FBFriendStandIn final : public game::FBFriend {
public:
    void init(const std::string& fbId, bool, Ready ready) override {
        initialised = fbId;
        if (ready) ready();
    }
    void GetFaceBookFriends(Friends callback) override {
        if (callback) callback(friends);
    }
    void debug_ClearCache() override {
        // The scripted friends go too, so a test that clears the cache must set them again to get
        // them back.
        friends = nlohmann::json::array();
        ++clears;
    }

    std::string initialised;
    nlohmann::json friends = nlohmann::json::array();
    int clears = 0;
};

// No server to ask; every answer is a failure unless a test scripts one.
class ChampionshipClientStandIn final : public game::ChampionshipClient {
public:
    void GetList(const nlohmann::json& filter, ListCallback callback) override {
        filters.push_back(filter);
        if (callback) callback(list);
    }
    // The second argument plays no part, and the answer is -1 until a test sets rank.
    void GetRank(std::int64_t score, std::int64_t, std::function<void(std::int64_t)> callback) override {
        rankAsked.push_back(score);
        if (callback) callback(rank);
    }
    void Join(std::int64_t, Done callback) override { callback(false); }
    // Succeeds without any scripting: the callback gets true and so does the caller, and the id
    // and score are kept in posted.
    bool PostBattleResult(std::int64_t id, std::int64_t score, Done callback) override {
        posted.emplace_back(id, score);
        if (callback) callback(true);
        return true;
    }
    void GetFinalResult(const std::vector<std::int64_t>& ids, ListCallback callback) override {
        resultsAsked.push_back(ids);
        if (callback) callback(results);
    }
    std::optional<nlohmann::json> GetFee(std::int64_t) const override { return std::nullopt; }
    // Every championship counts as expired, whatever its id.
    bool checkIfExpired(std::int64_t) const override { return true; }
    void ClearCache() override {}

    std::optional<nlohmann::json> list;
    std::int64_t rank = -1;
    std::optional<nlohmann::json> results;
    std::vector<nlohmann::json> filters;
    std::vector<std::int64_t> rankAsked;
    std::vector<std::vector<std::int64_t>> resultsAsked;
    std::vector<std::pair<std::int64_t, std::int64_t>> posted;
};

} // namespace gametest
