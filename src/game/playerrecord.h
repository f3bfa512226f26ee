#pragma once

#include "game/appearance.h"
#include "game/businesses.h"
#include "game/championshiphistory.h"
#include "game/energy.h"
#include "game/inventory.h"
#include "game/login.h"
#include "game/modelenv.h"
#include "game/rage.h"
#include "game/rankitem.h"
#include "game/sparringhistory.h"
#include "game/training.h"
#include "game/trophy.h"
#include "game/winhistory.h"

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// The starting values a new record takes from the tuning table, read once when the player code is made.
struct RecordDefaults {
    std::int64_t money = 0;
    std::int64_t gold = 0;
    std::int64_t drinkEnergy = 0;
    std::int64_t drinkSpirit = 0;
    std::int64_t drinkHalfSpirit = 0;
    std::int64_t drinkStamina = 0;
    std::int64_t drinkRage = 0;
    double maxEnergy = 0;
    double maxBattlePoint = 0;
    double maxSparringPoint = 0;
    double staminaInterval = 0;
    double battlePointInterval = 0;
    double sparringInterval = 0;

    static RecordDefaults from(const nlohmann::json& gameValues);
};

// What every fresh record is made of: the defaults and the two trophy sets as first built.
struct RecordPrototype {
    RecordDefaults defaults;
    TrophySet achievements;
    TrophySet reviewTiming;
    const nlohmann::json* rankItemTable = nullptr;
    std::function<std::unique_ptr<BusinessSet>()> newBusinessSet;
    std::function<std::unique_ptr<ChampionshipHistory>()> newChampionshipHistory;
};

inline constexpr const char* kPhysicalDataPrefix = "physicaldata";
inline constexpr const char* kFightingSkillsPrefix = "fightingskills";
// The share of a physical value that becomes its base; the rest is trainable headroom.
inline constexpr double kPhysicalBaseRatio = 0.7;

// The one persistent record of the player. The sub-objects with their own files save themselves; the rest
// goes to "savedsession_" + user id + ".json". Keys this build does not know are kept and written back.
struct PlayerRecord {
    PlayerRecord(const ModelEnv& env, const RecordPrototype& prototype);
    PlayerRecord(const PlayerRecord&) = delete;
    PlayerRecord& operator=(const PlayerRecord&) = delete;

    std::string name;
    nlohmann::json uid = 0;
    std::optional<std::string> fcode = std::string();
    std::int64_t playSec = 0;
    std::int64_t exp = 0;
    std::int64_t dollar = 0;
    std::int64_t gold = 0;
    std::int64_t gold_real = 0;
    // How many lines of the gold ledger's history this record's gold includes; null before the first change.
    nlohmann::json goldLedgerLines;
    std::int64_t battleTicket = 0;
    nlohmann::json GoldReserve = {{"Bribe", 1}};
    double expMultiplier = 1;
    double rageMultiplier = 1;
    std::int64_t gymLevel = 1;
    std::int64_t staminaDrink = 0;
    std::int64_t spiritDrink = 0;
    std::int64_t halfSpiritDrink = 0;
    std::int64_t HPDrink = 0;
    std::int64_t RageDrink = 0;
    EnergyMeter stamina;
    EnergyMeter battlePoint;
    EnergyMeter sparringPoint;
    StatTraining physicalData;
    StatTraining fightingSkills;
    RageMeter rageMeter;
    TrophySet achievements;
    TrophySet reviewTiming;
    RankItemSet rankitem;
    std::int64_t bonusPoints = 0;
    // The skills' allocated totals of a commit whose skills file may not be written yet; null: none.
    nlohmann::json skillAllocation;
    nlohmann::json spend = {{"dollar", 0}};
    nlohmann::json quests = nlohmann::json::object();
    std::vector<Appearance> team;
    nlohmann::json nationality; // null: none chosen
    nlohmann::json tournamentTicket = nlohmann::json::object();
    nlohmann::json matchmakingTicket = nlohmann::json::object();
    std::unique_ptr<BusinessSet> business;
    std::int64_t lastUpdatedTime = 0;
    bool moneyLoopActivated = false;
    std::int64_t expenditure = 0;
    nlohmann::json trainings = nlohmann::json::object();
    nlohmann::json limitbreak = nlohmann::json::object();
    Inventory accessories;
    std::int64_t bribedApprentice = 0;
    nlohmann::json winlose = nlohmann::json::object();
    WinHistory winHistory;
    SparringHistory sparringHistory;
    std::int64_t boughtAccessories = 0;
    std::int64_t maxAudience = 0;
    std::int64_t NoCriticalInARow = 0;
    std::int64_t NoGuardInARow = 0;
    std::int64_t rankItemPoint = 0;
    nlohmann::json rivals = nlohmann::json::array();
    std::int64_t maxRivals = 16;
    std::int64_t maxVIPs = 16;
    nlohmann::json fb_id; // null: not linked
    std::unique_ptr<ChampionshipHistory> championships;
    LoginRecord login;
    bool _bToBeUploadedToServer = false;

    // Derived, never trusted from a file.
    std::int64_t _level = 1;
    std::optional<std::int64_t> rank = 1; // none: to be computed on the next read
    std::int64_t _FPI = 0;
    std::int64_t _MaxFPI = 0;
    std::int64_t _nMaxFriends = 10;
    std::int64_t _nMaxApprentices = 0;
    std::int64_t _expToNext = 0;
    double _expToNextRatio = 0;

    // Unlock queues, oldest first.
    std::vector<std::string> unlockedMoveQueue;
    std::vector<std::string> unlockedTrainingQueue;
    std::vector<std::string> unlockedModeQueue;
    std::vector<std::string> unlockedSubModeQueue;
    std::vector<std::string> unlockedBusinessQueue;
    std::vector<std::string> unlockedAccessoryQueue;
    // The identifiers of the store receipts whose gold was credited, oldest first, so that none pays twice.
    std::vector<std::string> creditedReceipts;
    // The ids of the service tickets whose gold was credited, oldest first, so that a replay pays none twice.
    std::vector<std::string> creditedTickets;
    // The same for the credit ids of redeemed awards.
    std::vector<std::string> creditedAwards;
    // Championship id -> {join: the championship} or {prize: {earned: [row], gloves: [glove]}}: an entry fee
    // or a prize paid into this record that the championship history (its own file) may not show yet.
    nlohmann::json championshipCredits = nlohmann::json::object();

    // Fields that appear at run time.
    bool bSavedOnce = false;
    std::optional<nlohmann::json> fb_me;
    nlohmann::json ai;           // the fighter's tap-timing row
    nlohmann::json reviewStatus; // null: none
    // True once a failed check of the trained values was reported from this install; null before.
    nlohmann::json trainingCheckReported;
    std::optional<std::int64_t> LastUpdatedMoneyForThisPeriod;
    std::optional<std::int64_t> AccumulatedIncomeForThisPeriod;
    std::optional<std::int64_t> AccumulatedExpenditureForThisPeriod;

    // Keys of the record file that this build does not know.
    nlohmann::json other = nlohmann::json::object();

    // A data-only copy of the whole record.
    nlohmann::json toJson() const;
    // One field of that copy, without building the rest; none for a field that is not set.
    std::optional<nlohmann::json> field(std::string_view key) const;
    // What the record file holds, before the build number and the trophy forms are added.
    nlohmann::json fileFields() const;
    // Copies a record file over this fresh record: maps merge key by key, lists entry by entry, anything
    // else replaces; the two trophy forms are decoded into the sets.
    void applyStored(const nlohmann::json& file);
};

} // namespace game
