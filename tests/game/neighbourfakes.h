#pragma once

#include "game/fbfriend.h"
#include "game/friends.h"
#include "game/opponents.h"

#include <nlohmann/json.hpp>
#include <string>

namespace gametest {

// Friends whose map a test sets; nothing is fetched or written.
class ScriptedFriends final : public game::Friends {
public:
    nlohmann::json GetFriendStats() const override { return stats; }
    void LoadFromHDD() override { ++loads; }
    void LockSavingToHDD(int value) override { lock = value; }
    void _Debug_ResetFriendList() override { stats = nlohmann::json::object(); }
    void _Debug_UpdateFriendListImm() override { ++refreshes; }
    const nlohmann::json& _GetList() const override { return stats; }
    std::int64_t GetNumActiveFriends() const override { return 0; }
    bool GetNumActiveFriends(std::int64_t add, std::int64_t max) const override { return add <= max; }
    std::int64_t GetNumActiveVIPs() const override { return 0; }
    bool GetNumActiveVIPs(std::int64_t add, std::int64_t max) const override { return add <= max; }
    bool CanSparWith(const std::string&) const override { return false; }
    void DoneSparring(const std::string&) override {}
    int UpdateFriendList(const std::string&, std::int64_t, const std::string&, std::int64_t,
                         std::int64_t) override {
        return -2;
    }
    nlohmann::json GetFriendsFilter() const override { return {{"friends", nlohmann::json::array()}}; }
    void SyncFriendsList(std::function<void(bool)> callback) override {
        if (callback) callback(false);
    }
    void GetFriendsList(ListCallback callback) override { callback(nlohmann::json::array()); }
    game::StatValues _GetFightingSkills() const override { return {}; }

    nlohmann::json stats = nlohmann::json::object();
    int lock = 1;
    int loads = 0;
    int refreshes = 0;
};

// An opponent client that has nothing and sends nothing.
class ScriptedOpponents final : public game::Opponents {
public:
    std::optional<RequestId> GetOpponentList(nlohmann::json, ListCallback callback) override {
        callback(std::nullopt);
        return std::nullopt;
    }
    std::optional<RequestId> GetOpponentsByUIDs(const std::vector<std::string>&,
                                                FoundCallback callback) override {
        if (callback) callback(nlohmann::json::array());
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
};

// A social-network cache that is ready at once, with the friends a test sets.
class ScriptedFBFriend final : public game::FBFriend {
public:
    void init(const std::string& fbId, bool, Ready ready) override {
        initialised = fbId;
        if (ready) ready();
    }
    void GetFaceBookFriends(Friends callback) override {
        if (callback) callback(friends);
    }
    void debug_ClearCache() override {
        friends = nlohmann::json::array();
        ++clears;
    }

    std::string initialised;
    nlohmann::json friends = nlohmann::json::array();
    int clears = 0;
};

} // namespace gametest
