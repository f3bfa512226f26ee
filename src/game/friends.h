#pragma once

#include <nlohmann/json.hpp>

namespace game {

// The player's in-game friends as the player record uses them. The list keeps its own file,
// "friends_" + user id + ".json", written by its own per-frame pass while its save lock is 0.
class Friends {
public:
    virtual ~Friends() = default;

    // User id -> {"stats": status}.
    virtual nlohmann::json GetFriendStats() const = 0;
    virtual void LoadFromHDD() = 0;
    // 0 lets the list write its file; any other value holds it.
    virtual void LockSavingToHDD(int lock) = 0;
    virtual void _Debug_ResetFriendList() = 0;
    virtual void _Debug_UpdateFriendListImm() = 0;
};

// Until the friend list exists: no friends. Tests script its fields.
class FriendsStandIn final : public Friends {
public:
    nlohmann::json GetFriendStats() const override { return stats; }
    void LoadFromHDD() override { ++loads; }
    void LockSavingToHDD(int value) override { lock = value; }
    void _Debug_ResetFriendList() override { stats = nlohmann::json::object(); }
    void _Debug_UpdateFriendListImm() override { ++refreshes; }

    nlohmann::json stats = nlohmann::json::object();
    int lock = 1;
    int loads = 0;
    int refreshes = 0;
};

} // namespace game
