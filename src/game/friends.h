#pragma once

#include "game/jsonfields.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace game {

// The player's in-game friends as the player record uses them. The list keeps its own file,
// "friends_" + user id + ".json", written by its own per-frame pass while its save lock is 0. Friends of
// status 1 to 3 are friends, of status 4 VIPs.
class Friends {
public:
    virtual ~Friends() = default;

    // User id -> {"stats": status}.
    virtual nlohmann::json GetFriendStats() const = 0;
    // The friends (status 1 to 3); the VIPs (status 4).
    virtual std::int64_t GetNumActiveFriends() const = 0;
    virtual std::int64_t GetNumActiveVIPs() const = 0;
    // -3 for the player's own id, -2 when a new entry finds no room, else 0 once the status is stored.
    virtual int UpdateFriendList(const nlohmann::json& uid, std::int64_t stats, const nlohmann::json& ownUid,
                                 std::int64_t maxFriends, std::int64_t maxVIPs) = 0;
    // The friends' records, from the list's copy or after a refresh from the game server.
    virtual void GetFriendsList(std::function<void(const nlohmann::json& list)> callback) = 0;
    // A VIP not sparred with during the last day.
    virtual bool CanSparWith(const nlohmann::json& uid) const = 0;
    virtual void DoneSparring(const nlohmann::json& uid) = 0;

    virtual void LoadFromHDD() = 0;
    // 0 lets the list write its file; any other value holds it.
    virtual void LockSavingToHDD(int lock) = 0;
    virtual void _Debug_ResetFriendList() = 0;
    virtual void _Debug_UpdateFriendListImm() = 0;
};

// Until the friend list exists: a map of statuses without sparring times or server. Tests script its fields.
class FriendsStandIn final : public Friends {
public:
    nlohmann::json GetFriendStats() const override { return stats; }
    std::int64_t GetNumActiveFriends() const override { return countOf(1, 3); }
    std::int64_t GetNumActiveVIPs() const override { return countOf(4, 4); }
    int UpdateFriendList(const nlohmann::json& uid, std::int64_t status, const nlohmann::json& ownUid,
                         std::int64_t maxFriends, std::int64_t maxVIPs) override {
        const std::string id = jsonfields::idText(uid);
        if (id == jsonfields::idText(ownUid)) return -3;
        if (!stats.contains(id)) {
            const bool vip = status <= 0 || status > 3;
            if ((vip ? GetNumActiveVIPs() + 1 > maxVIPs : GetNumActiveFriends() + 1 > maxFriends)) return -2;
        }
        stats[id] = {{"stats", status}};
        return 0;
    }
    void GetFriendsList(std::function<void(const nlohmann::json&)> callback) override {
        if (callback) callback(list);
    }
    bool CanSparWith(const nlohmann::json& uid) const override {
        return jsonfields::integer(stats.value(jsonfields::idText(uid), nlohmann::json()), "stats") == 4;
    }
    void DoneSparring(const nlohmann::json& uid) override { sparred.push_back(jsonfields::idText(uid)); }
    void LoadFromHDD() override { ++loads; }
    void LockSavingToHDD(int value) override { lock = value; }
    void _Debug_ResetFriendList() override { stats = nlohmann::json::object(); }
    void _Debug_UpdateFriendListImm() override { ++refreshes; }

    nlohmann::json stats = nlohmann::json::object();
    nlohmann::json list = nlohmann::json::array();
    std::vector<std::string> sparred;
    int lock = 1;
    int loads = 0;
    int refreshes = 0;

private:
    std::int64_t countOf(std::int64_t low, std::int64_t high) const {
        return std::count_if(stats.begin(), stats.end(), [&](const nlohmann::json& f) {
            const auto s = jsonfields::integerOr(f, "stats", 0);
            return s >= low && s <= high;
        });
    }
};

} // namespace game
