#pragma once

#include "game/modelenv.h"
#include "game/postoffice.h"
#include "lib/lifetime.h"
#include "platform/timers.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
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

// The cache on its file "fbfriends_" + social id + ".json": the ids of the friends who play, each with how
// often its data was fetched ("all"), and the data of the strongest 49 of them, strongest first ("active").
// The id list is fetched again once it is older than durationToUpdateFaceBookFriendList seconds; the data,
// NumberOfPlayerToFetchAtOnce friends at a time, least fetched first, when it is older than
// durationToUpdateFaceBookFriendData seconds and then on a timer of that period.
class FBFriendCache final : public FBFriend {
public:
    static constexpr const char* kFilePrefix = "fbfriends_";
    static constexpr int kVersion = 2;
    static constexpr std::size_t kKept = 49;

    FBFriendCache(const ModelEnv& env, PostOffice& postOffice) : env_(env), postOffice_(postOffice) {}

    void init(const std::string& fbId, bool force, Ready ready) override;
    void GetFaceBookFriends(Friends callback) override;
    void debug_ClearCache() override;

    const nlohmann::json& cache() const { return cache_; }
    bool refreshArmed() const { return timer_.active(); }

private:
    static nlohmann::json fresh();
    std::int64_t now() const { return env_.clock.GetCurrentTime(); }
    std::int64_t seconds(const char* key, std::int64_t fallback) const;
    void load();
    void save();
    void armRefresh(std::int64_t afterSeconds);
    // Each calls ready (when given) at its end, also when the social network or the server gave nothing.
    void refreshList(bool thenData, Ready ready);
    void refreshData(Ready ready);

    const ModelEnv& env_;
    PostOffice& postOffice_;
    nlohmann::json cache_ = fresh();
    std::optional<std::string> fbId_;
    bool initialised_ = false;
    platform::TimerHandle timer_;
    lib::Lifetime lifetime_;
};

} // namespace game
