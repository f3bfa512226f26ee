#pragma once

#include "game/modelenv.h"
#include "game/opponents.h"
#include "game/statnames.h"
#include "lib/lifetime.h"

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace game {

// The player's in-game friends as the player record uses them: user id -> {"stats": class, "data": the
// friend's fighter, "last_sparring": time}. Classes 1 to 3 are friends, limited by the friend slots; 4 is a
// VIP, limited separately, who may be sparred with once a day. Classes 2 and 4 lend skills like apprentices.
// The list keeps its own file, "friends_" + user id + ".json", written by its own per-frame pass while its
// save lock is 0.
class Friends {
public:
    // The friends' fighters; null when some friend has none yet.
    using ListCallback = std::function<void(const nlohmann::json& list)>;

    virtual ~Friends() = default;

    // User id -> {"stats": status}.
    virtual nlohmann::json GetFriendStats() const = 0;
    // The friends (status 1 to 3); the VIPs (status 4).
    virtual std::int64_t GetNumActiveFriends() const = 0;
    virtual std::int64_t GetNumActiveVIPs() const = 0;
    // -3 for the player's own id, -2 when a new entry finds no room, else 0 once the status is stored.
    virtual int UpdateFriendList(const nlohmann::json& uid, std::int64_t stats, const nlohmann::json& ownUid,
                                 std::int64_t maxFriends, std::int64_t maxVIPs) = 0;
    // The fighters of every entry of class 1 to 4, fetched first when one is missing.
    virtual void GetFriendsList(ListCallback callback) = 0;
    // A VIP not sparred with during the last day.
    virtual bool CanSparWith(const nlohmann::json& uid) const = 0;
    virtual void DoneSparring(const nlohmann::json& uid) = 0;

    virtual void LoadFromHDD() = 0;
    // 0 lets the list write its file; any other value holds it.
    virtual void LockSavingToHDD(int lock) = 0;
    virtual void _Debug_ResetFriendList() = 0;
    virtual void _Debug_UpdateFriendListImm() = 0;

    // The map itself.
    virtual const nlohmann::json& _GetList() const = 0;
    // Whether that many more fit under max.
    virtual bool GetNumActiveFriends(std::int64_t add, std::int64_t max) const = 0;
    virtual bool GetNumActiveVIPs(std::int64_t add, std::int64_t max) const = 0;
    // {"friends": [user id of every entry of class 1 to 4]}
    virtual nlohmann::json GetFriendsFilter() const = 0;
    // The daily fetch of the friends' fighters; true after a successful one.
    virtual void SyncFriendsList(std::function<void(bool)> callback = {}) = 0;
    // Per skill, what the friends of class 2 and 4 lend.
    virtual StatValues _GetFightingSkills() const = 0;
};

// The friend map on its file.
class FriendList final : public Friends {
public:
    static constexpr const char* kFilePrefix = "friends_";
    static constexpr std::int64_t kSyncIntervalSec = 86400;
    static constexpr std::int64_t kRetryBlockSec = 300;
    static constexpr std::int64_t kSparringCooldownSec = 86400;

    FriendList(const ModelEnv& env, Opponents& opponents) : env_(env), opponents_(opponents) {}

    nlohmann::json GetFriendStats() const override;
    void LoadFromHDD() override;
    void SaveToHDD();
    void LockSavingToHDD(int lock) override { lock_ = lock; }
    void _Debug_ResetFriendList() override;
    void _Debug_UpdateFriendListImm() override;

    const nlohmann::json& _GetList() const override { return friends_; }
    std::int64_t GetNumActiveFriends() const override;
    bool GetNumActiveFriends(std::int64_t add, std::int64_t max) const override;
    std::int64_t GetNumActiveVIPs() const override;
    bool GetNumActiveVIPs(std::int64_t add, std::int64_t max) const override;
    bool CanSparWith(const nlohmann::json& uid) const override;
    void DoneSparring(const nlohmann::json& uid) override;
    int UpdateFriendList(const nlohmann::json& uid, std::int64_t stats, const nlohmann::json& ownUid,
                         std::int64_t maxFriends, std::int64_t maxVIPs) override;
    nlohmann::json GetFriendsFilter() const override;
    void SyncFriendsList(std::function<void(bool)> callback = {}) override;
    void GetFriendsList(ListCallback callback) override;
    StatValues _GetFightingSkills() const override { return fightingSkills_; }

    // The per-frame save pass.
    void onFrame();
    // -1 a refresh is flagged, 0 at once; none after a file without it (counts as 0).
    std::optional<std::int64_t> friendsList_updated() const { return updated_; }
    int changeCount() const { return changes_; }

private:
    std::int64_t now() const { return env_.clock.GetCurrentTime(); }
    std::int64_t countOf(bool vip) const;
    std::optional<nlohmann::json> dataList() const;
    void recount();

    const ModelEnv& env_;
    Opponents& opponents_;
    nlohmann::json friends_ = nlohmann::json::object();
    std::optional<std::int64_t> updated_ = -1;
    StatValues fightingSkills_;
    int lock_ = 1;
    int changes_ = 0;
    lib::Lifetime lifetime_;
};

} // namespace game
