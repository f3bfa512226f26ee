#pragma once

#include "game/apprentices.h"
#include "game/battletypes.h"
#include "game/fbfriend.h"
#include "game/friends.h"
#include "game/modelenv.h"
#include "game/opponents.h"
#include "game/playergrowth.h"
#include "game/playerrecord.h"
#include "game/playerrequests.h"
#include "game/ranktitle.h"
#include "game/trainingitems.h"
#include "lib/lifetime.h"
#include "platform/handle.h"
#include "platform/timers.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace game {

// The tables the player code reads. Trophy tables are maps row id -> row; an empty map stands for a table
// that is not there.
struct PlayerTables {
    const PlayerGrowth& growth;
    const RankTitle& rankTitle;
    const nlohmann::json& rankItems;
    const TrainingItems& trainingCatalogue;
    nlohmann::json trophyServer = nlohmann::json::object();
    nlohmann::json achievementServer = nlohmann::json::object();
    nlohmann::json moveServer = nlohmann::json::object();
    nlohmann::json modeServer = nlohmann::json::object();
    nlohmann::json reviewServer = nlohmann::json::object();
    nlohmann::json businessServer = nlohmann::json::object();
    nlohmann::json touch = nlohmann::json::object(); // the tap-timing table
};

// The model's other parts that the record reaches; they outlive the player code.
struct PlayerNeighbours {
    Apprentices& apprentices;
    Friends& friends;
    Opponents& opponents;
    FBFriend& fbFriend;
    PlayerRequests& requests;
    // A new business set and championship history for each fresh record; the stand-ins when empty.
    std::function<std::unique_ptr<BusinessSet>()> newBusinessSet;
    std::function<std::unique_ptr<ChampionshipHistory>()> newChampionshipHistory;
};

enum class SkillMode { Current, Maximum };

// Business-unlock trophy rows: one per business that needs more than one apprentice.
nlohmann::json businessUnlockRows(const nlohmann::json& businessTable);

// The player code: it owns the one record of the player for the whole run, writes it after changes, reads
// it at start-up, uploads the fighter and brings the record up to the server time every second. Loading and
// the debug reset replace the record, so nobody else keeps a reference into it.
class Player {
public:
    static constexpr const char* kSessionPrefix = "savedsession_";
    // Money-loop steps per update; a longer absence goes on at the next update.
    static constexpr int kMaxMoneySteps = 10000;

    Player(const ModelEnv& env, const PlayerTables& tables, PlayerNeighbours neighbours,
           std::int64_t buildNumber);
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    const PlayerRecord& record() const { return *record_; }

    // ---- the record and its derived values ----
    std::int64_t GetPlayerLevel() const { return record_->_level; }
    // No key: a data-only copy of the record; "income": the businesses' income; else a copy of that field
    // (null when there is none).
    nlohmann::json GetPlayerStats(const std::optional<std::string>& key = std::nullopt) const;
    nlohmann::json GetPlayerMainStats() const;
    // Kept for the rest of the frame, until one of its inputs changes.
    const FightingSkillSummary& GetFightingSkills(SkillMode mode = SkillMode::Current);
    PhysicalSummary GetCurrentPhysicalData() const;
    FightParameters GetFightParameters();
    nlohmann::json GetCharacterID() const;
    // From 1; none beyond the team.
    const Appearance* _GetMember(std::size_t position) const;
    const nlohmann::json& GetNationality() const { return record_->nationality; }
    void SetNationality(const nlohmann::json& flag);
    void SetName(const std::string& name);
    const std::optional<std::string>& GetFriendCode() const { return record_->fcode; }
    // Sets up the fighter from a fighter record: {"team": [{"id", "equippedAccessories"}], "nationality",
    // "physicalData": {"self"}, "fightingSkills": {"self"}}.
    void _SetMember(const nlohmann::json& fighter);
    void UpdateFull();
    std::int64_t GetCurrentRank();
    std::int64_t GetTotalRankItemPoint();

    // ---- persistence and upload ----
    void MarkDirty();
    // 1 holds the writes of the record, the friend list and the apprentice list; 0 releases them.
    void LockSavingToHDD(int lock);
    void LoadPlayerFromHDD();
    void UploadToServer(std::function<void(bool)> callback = {});
    void ReloadFriendCode(std::function<void(const std::optional<std::string>&)> callback);
    // The per-frame tick: the save pass, then the training sets' own.
    void onFrame();

    // ---- the one-second update ----
    void UpdatePlayerEverySec(std::int64_t now);
    bool isFBConnected() const { return !record_->fb_id.is_null(); }
    void FB_Login(std::function<void(bool)> callback = {});
    void FB_Logout(std::function<void(bool)> callback = {});
    void FB_GetFriendList(std::function<void(const std::optional<nlohmann::json>&)> callback);
    void FB_GetMeInFB(std::function<void(const std::optional<nlohmann::json>&)> callback);
    std::optional<nlohmann::json> UpdateLogin(std::int64_t now);
    std::int64_t GetFirstPlayTime() const;
    std::optional<std::string> DequeueUnlockedMove();
    std::optional<std::string> DequeueUnlockedTraining();
    std::optional<std::string> DequeueUnlockedMode();
    std::optional<std::string> DequeueUnlockedSubMode();
    std::optional<std::string> DequeueUnlockedBusiness();
    std::optional<std::string> DequeueUnlockedAccessory();
    // Stores the rank in the championship history; a real rank also waits the rank-update period before the
    // server is asked again.
    void SetChampionshipRank(std::int64_t id, std::int64_t rank, std::optional<std::int64_t> numPeople = {});

    // ---- what the update needs of the record's other operations ----
    // The new balance; below 0 when refused, and then nothing changes but the money report.
    std::int64_t UpdateDollar(std::int64_t income, std::int64_t expense,
                              const std::optional<std::string>& reason = std::nullopt);
    // Appends the id to the queue the word names; any other word does nothing.
    void QueueUnlocked(const std::optional<std::string>& word, const std::string& id);
    void UpdateBaseFightingSkills(const StatValues& points);

    // ---- debug and demo ----
    void _Debug_ReloadFromHDD() { LoadPlayerFromHDD(); }
    void FullPhysicalData() { record_->physicalData.full(); }
    void _Debug_ResetAll();
    void _Debug_ResetRivalList() { record_->rivals = nlohmann::json::array(); }
    void _Debug_ResetFriendList() { nb_.friends._Debug_ResetFriendList(); }
    void _Debug_UpdateFriendListImm() { nb_.friends._Debug_UpdateFriendListImm(); }
    void _Debug_ResetQuestProgress() { record_->quests = nlohmann::json::object(); }
    void Demo_OverwriteMe(const nlohmann::json& fighter);

    // For tests and the debug menu.
    int dirtyCount() const { return dirty_; }
    int saveLock() const { return saveLock_; }
    std::int64_t rankRefreshCountdown() const { return rankRefreshCountdown_; }

private:
    class TrophyView;
    struct UploadSnapshot {
        std::string name;
        StatTrainingData skills;
        StatTrainingData physical;
        std::optional<StatValues> apprentices;
        AppearanceData member;
    };
    struct SummaryCache {
        std::uint64_t frame = 0;
        std::uint64_t revision = 0;
        std::optional<StatValues> apprentices;
        std::int64_t holders = 0;
        std::optional<FightingSkillSummary> summary;
    };

    std::unique_ptr<PlayerRecord> freshRecord() const;
    void replaceRecord(std::unique_ptr<PlayerRecord> record);
    bool SavePlayerSession();
    void DetectUploadChanges();
    void takeSnapshot();
    nlohmann::json uploadPayload();
    void onHomeSceneEntered();
    void UpdateMoneyLoop(std::int64_t now);
    void checkAchievements();
    void updateFightingPower();
    std::int64_t fightingPower(SkillMode mode);
    FightingSkillSummary buildSummary(SkillMode mode) const;
    std::vector<nlohmann::json> spareGloves() const;
    std::optional<std::string> dequeue(std::vector<std::string>& queue);
    std::optional<nlohmann::json> loadSession();

    const ModelEnv& env_;
    const PlayerTables& tables_;
    PlayerNeighbours nb_;
    std::int64_t buildNumber_;
    RecordPrototype prototype_;
    std::unique_ptr<PlayerRecord> record_;

    int dirty_ = 0;
    int saveLock_ = 1;
    platform::TimerHandle retry_;
    std::uint64_t frame_ = 0;
    std::optional<UploadSnapshot> snapshot_;
    bool linkConfirmed_ = false;
    std::int64_t rankRefreshCountdown_ = 0;
    // Raised by every change that can move the fighting-skill summary.
    std::uint64_t summaryRevision_ = 0;
    SummaryCache current_;
    SummaryCache maximum_;

    std::vector<platform::Subscription> events_;
    // Answers of the server and the social network may come after the player code is gone.
    lib::Lifetime lifetime_;
};

} // namespace game
