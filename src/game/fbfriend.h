#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace game {

// The cache of the player's social-network friends who play the game.
class FBFriend {
public:
    using Ready = std::function<void()>;
    // The active friends, each {"uid", "_FPI", "fbData": {"fbid", "fbname", "remotePic"}}.
    using Friends = std::function<void(const nlohmann::json& list)>;

    virtual ~FBFriend() = default;
    // Prepares the cache for the social id (refreshed at once when forced) and calls back when ready.
    virtual void init(const std::string& fbId, bool force, Ready ready) = 0;
    virtual void GetFaceBookFriends(Friends callback) = 0;
    // Writes an empty cache and stops refreshing it.
    virtual void debug_ClearCache() = 0;
};

// Until the cache exists: ready at once, with no friends.
class FBFriendStandIn final : public FBFriend {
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

} // namespace game
