#pragma once

#include "game/accessory.h"
#include "game/apprentices.h"
#include "game/battletypes.h"
#include "game/championship.h"
#include "game/fbfriend.h"
#include "game/friends.h"
#include "game/goldmanager.h"
#include "game/gymtables.h"
#include "game/limitbreak.h"
#include "game/modelenv.h"
#include "game/opponents.h"
#include "game/playergrowth.h"
#include "game/playerrecord.h"
#include "game/playerrequests.h"
#include "game/quest.h"
#include "game/ranktitle.h"
#include "game/trainingitems.h"
#include "lib/lifetime.h"
#include "platform/handle.h"
#include "platform/timers.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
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
    LimitBreak limitBreak{nlohmann::json::object()};
    GymTables gyms{nlohmann::json::object(), nlohmann::json::object()};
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
    AccessoryDatabase& accessories;
    QuestData& quests;
    ChampionshipClient& championship;
    GoldLedger& goldLedger;
};

enum class SkillMode { Current, Maximum };

// The statuses of purchases on the record.
inline constexpr const char* kStatusOK = "OK";
inline constexpr const char* kNoEnoughDollar = "No enough dollar";
inline constexpr const char* kNoEnoughGold = "No enough gold";
inline constexpr const char* kSoldOut = "Sold out";
inline constexpr const char* kNotUnlocked = "Not unlocked";
inline constexpr const char* kInvalidTraining = "invalid training";
// A price that is not a whole number of 0 or more: nothing is bought.
inline constexpr const char* kInvalidPrice = "invalid price";
// Selling what the inventory does not hold (again, after a double tap): nothing is paid.
inline constexpr const char* kNotOwned = "Not owned";

// The answer of a purchase: its status, the missing amount on a shortage, and what the operation adds (a
// business's information, the gym list).
struct PurchaseResult {
    std::string status = kStatusOK;
    std::optional<std::int64_t> amount;
    nlohmann::json info = nlohmann::json::object();

    bool ok() const { return status == kStatusOK; }
    // {"status", "amount"} over the added fields.
    nlohmann::json toJson() const;
};

// One rank passed: the new rank and the friend and apprentice slots gained.
struct RankUpInfo {
    std::int64_t id = 1;
    std::int64_t dFriend = 0;
    std::int64_t dApprentice = 0;
    bool operator==(const RankUpInfo&) const = default;
};

// Dollars booked since the last load or resume.
struct MoneyReport {
    std::int64_t lastUpdatedTime = 0;
    std::int64_t income = 0;
    std::int64_t expenditure = 0;
};

struct GoldBalance {
    std::int64_t free = 0;
    std::int64_t real = 0; // bought
};

struct ApprenticesFriendsStats {
    std::int64_t nMaxApprentices = 0;
    std::int64_t nApprentices = 0;
    std::int64_t nActiveApprentice = 0;
};

// The fighter's skills and fighting power with a candidate apprentice.
struct ApprenticeTest {
    FightingSkillSummary fightingSkills;
    std::int64_t fpi = 0;
};

// The fighting power now and with an accessory put on.
struct EquipmentTest {
    std::int64_t current = 0;
    std::int64_t expected = 0;
};

enum class Drink { Energy, Spirit, HalfSpirit, HP, Rage };

// What came of crediting a store receipt's gold.
enum class ReceiptCredit {
    Credited,        // the gold is on the record now
    AlreadyCredited, // the receipt had paid before: nothing changed
    NotLoaded,       // the record loaded is not that user's (or none is yet): nothing changed
};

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

    // ---- meters, currencies and drinks ----
    // Brings the meter up to now and applies the change: false, and the value stays, when a spending is
    // larger than it; a gain stops at the maximum.
    bool UpdateStamina(std::int64_t change);
    bool UpdateBattlePoint(std::int64_t change);
    bool UpdateSparringPoint(std::int64_t change);
    bool CheckBattlePoint(std::int64_t cost) const;
    bool CheckSparringPoint(std::int64_t cost) const;
    // Raises the meter's maximum and its value; false for an amount that is not positive.
    bool UpdateBonusStamina(std::int64_t amount);
    bool UpdateBonusBattlePoint(std::int64_t amount);
    bool UpdateBattleTicket(std::int64_t change);
    // The balance after paying the amount; below 0 by what is missing.
    std::int64_t CheckDollar(std::int64_t amount) const;
    // The new balance; below 0 when refused, and then nothing changes. An income or expense below 0 is
    // refused with -1.
    std::int64_t UpdateDollar(std::int64_t income, std::int64_t expense,
                              const std::optional<std::string>& reason = std::nullopt);
    std::int64_t CheckGold(std::int64_t amount) const;
    // The new total of free and bought gold; below 0 when refused. Bought gold is spent first; a gain goes
    // to bought gold when the flag says so.
    std::int64_t UpdateGold(std::int64_t change, const std::optional<std::string>& reason = std::nullopt,
                            bool bought = false);
    GoldBalance GetBalanceOfGold() const { return {record_->gold, record_->gold_real}; }
    // A bought gold pack, once per receipt identifier: the bought gold to gold_real ("shop_gold"), the bonus
    // to free gold ("shop_gold_bonus"), and the identifier kept on the record. Only into the record loaded
    // for that user.
    ReceiptCredit CreditReceiptGold(const std::string& uid, const std::string& identifier,
                                    std::int64_t bought, std::int64_t bonus);
    bool HasCreditedReceipt(const std::string& identifier) const;
    // A redeemed service ticket's gold amounts as free gold with the note as the reason, once per ticket
    // id; false, and nothing changes, when that ticket has paid before.
    bool CreditServiceTicket(const std::string& ticketId, const std::vector<std::int64_t>& gold,
                             const std::optional<std::string>& note);
    // An award's dollars, once per credit id; false, and nothing changes, when that credit has paid before.
    bool CreditAward(const std::string& creditId, std::int64_t dollars);
    // Writes the record now, save lock or not, once it was loaded (a credit must not wait for the save pass);
    // false when it was not written.
    bool WriteRecordNow();
    nlohmann::json GetReceiptsOfGold() const { return nb_.goldLedger.GetHistories(); }
    // A page of that list, newest first, and the length of the whole list.
    nlohmann::json GetReceiptsOfGold(std::size_t skip, std::size_t count) const {
        return nb_.goldLedger.GetHistories(skip, count);
    }
    std::size_t CountReceiptsOfGold() const { return nb_.goldLedger.historyCount(); }
    // False, and nothing changes, when the count would fall below 0.
    bool UpdateDrink(Drink drink, std::int64_t change,
                     const std::optional<std::string>& reason = std::nullopt);
    bool UpdateStaminaDrink(std::int64_t change, const std::optional<std::string>& reason = std::nullopt) {
        return UpdateDrink(Drink::Energy, change, reason);
    }
    bool UpdateSpiritDrink(std::int64_t change, const std::optional<std::string>& reason = std::nullopt) {
        return UpdateDrink(Drink::Spirit, change, reason);
    }
    bool UpdateHalfSpiritDrink(std::int64_t change, const std::optional<std::string>& reason = std::nullopt) {
        return UpdateDrink(Drink::HalfSpirit, change, reason);
    }
    bool UpdateHPDrink(std::int64_t change, const std::optional<std::string>& reason = std::nullopt) {
        return UpdateDrink(Drink::HP, change, reason);
    }
    bool UpdateRageDrink(std::int64_t change, const std::optional<std::string>& reason = std::nullopt) {
        return UpdateDrink(Drink::Rage, change, reason);
    }
    // True when the gauge is then full.
    bool AddRage(double amount);
    const RageMeter& GetRageMeter() const { return record_->rageMeter; }
    void ActivateRage();
    double getRagePercent() const { return record_->rageMeter.getPercent(); }
    void ForceFillRage();
    void SetRageRate(double percent);
    MoneyReport GetMoneyReport() const;

    // ---- experience, rank items and unlock queues ----
    std::int64_t CalcExpReward(std::int64_t exp) const;
    // The levels the gain would raise.
    std::int64_t IsGoingToLevelUp(std::int64_t gain) const;
    // 1 when the level rose, else 0; a gain below 0 changes nothing.
    int UpdateExp(std::int64_t gain);
    bool UpdateBonusPoint(std::int64_t change);
    // Spends skill points on the skills (the caller has taken them with UpdateBonusPoint).
    void UpdateBaseFightingSkills(const StatValues& points);
    std::int64_t GetOwnRankItem(const std::string& id) const { return record_->rankitem.getOwn(id); }
    std::optional<std::int64_t> GetRankItemPoint(const std::string& id) const {
        return record_->rankitem.getPoint(id);
    }
    // False, and nothing changes, for an id that is no rank item or a count that is not positive.
    bool AddRankItem(const std::string& id, std::int64_t count);
    // The oldest rank passed, taken from the queue.
    std::optional<RankUpInfo> GetRankUpInfo();
    // Appends the id to the queue the word names; any other word does nothing.
    void QueueUnlocked(const std::optional<std::string>& word, const std::string& id);

    // ---- apprentices, rivals, friends, battle counts and trophies ----
    void AddApprentice(const ApprenticeRecord& apprentice);
    // Pays the stored apprentice's selling price; false, and nothing is paid, when there is none of that uid.
    bool RemoveApprentice(const ApprenticeRecord& apprentice);
    void BribeApprentice(const ApprenticeRecord& apprentice);
    void AddGoldReserveForBribe();
    ApprenticeTest TestApprentice(const ApprenticeRecord& candidate);
    bool isApprentice(const nlohmann::json& uid) const { return nb_.apprentices.isApprentice(uid); }
    bool isApprenticeActive(const nlohmann::json& uid) const {
        return nb_.apprentices.isApprenticeActive(uid);
    }
    std::string isNewApprentice(const ApprenticeRecord& apprentice) const {
        return nb_.apprentices.isNewApprentice(apprentice);
    }
    bool isSpaceToAddApprentice(const ApprenticeRecord& apprentice) const {
        return nb_.apprentices.isSpaceToAddApprentice(apprentice, record_->_nMaxApprentices);
    }
    // Of an opponent, made into an apprentice first.
    bool isWorthToAddApprentice(const nlohmann::json& opponent) const;
    const std::vector<ApprenticeRecord>& GetApprenticeList() const { return nb_.apprentices._GetList(); }
    std::int64_t GetNumberOfApprentice() const { return nb_.apprentices.GetNumApprentices(); }
    std::int64_t GetNumberOfActiveApprentice() const { return nb_.apprentices.GetNumActiveApprentices(); }
    ApprenticesFriendsStats GetApprenticesFriendsStats() const;

    // 0 when added; -3 for the player's own id, -1 for a rival already listed, -2 when the list is full.
    int AddRival(const nlohmann::json& uid);
    // 0 when removed, -1 for no rival.
    int RemoveRival(const nlohmann::json& uid);
    // From 1.
    std::optional<std::int64_t> GetRivalIndex(const nlohmann::json& uid) const;
    // The number of rivals and the limit.
    std::pair<std::int64_t, std::int64_t> GetRivalCount() const;
    // {"level", "rivals", "_FPI"} for the opponent search.
    nlohmann::json GetMatchmakingFilter() const;

    nlohmann::json GetFriendStats() const { return nb_.friends.GetFriendStats(); }
    void GetFriendsList(std::function<void(const nlohmann::json& list)> callback) {
        nb_.friends.GetFriendsList(std::move(callback));
    }
    bool CanSparWith(const nlohmann::json& uid) const { return nb_.friends.CanSparWith(uid); }
    void DoneSparring(const nlohmann::json& uid) { nb_.friends.DoneSparring(uid); }
    std::int64_t GetNumActiveFriends() const { return nb_.friends.GetNumActiveFriends(); }
    // Whether that many more stay within the friend slots.
    bool GetNumActiveFriends(std::int64_t extra) const;
    std::int64_t GetNumActiveVIPs() const { return nb_.friends.GetNumActiveVIPs(); }
    bool GetNumActiveVIPs(std::int64_t extra) const;
    int UpdateFriendList(const nlohmann::json& uid, std::int64_t stats);
    bool IsAbleToSparToThisPlayer(const nlohmann::json& uid) const;
    bool IsAbleToSpar(const nlohmann::json& uid) const { return IsAbleToSparToThisPlayer(uid); }
    void ResetSparringCount();
    std::int64_t GetExpBonusForSparring(bool won) const;
    // A win or loss record {"battletype": {code: count}, "opponent", "time"}.
    void UpdateWins(const nlohmann::json& win);
    void UpdateLoses(const nlohmann::json& loss);
    std::int64_t GetBeatCount(const nlohmann::json& uid) const;
    void UpdateAudience(std::int64_t audience);
    std::int64_t GetMaxAudience() const { return record_->maxAudience; }
    // Whether the battle had a critical blow, a guard: a run of battles without is counted.
    void UpdateNoCriticalCount(bool hadCritical);
    void UpdateNoGuardCount(bool hadGuard);

    // {"condition", "reward", "got", "receivable", "received"}.
    std::optional<nlohmann::json> GetAchievementInfo(const std::string& id) const;
    std::optional<nlohmann::json> GetAchievementStatus(const std::string& id) const;
    void UnlockAchievement(const std::string& id);
    std::optional<nlohmann::json> ReceiveAchievement(const std::string& id);
    std::optional<nlohmann::json> GetAchievementRewardInfo(const std::string& id) const {
        return record_->achievements.getReward(id);
    }
    bool CheckNewAchievement() const;
    std::vector<std::vector<ClauseProgress>> GetTrophyProgress(const std::string& id);
    std::vector<std::vector<ClauseProgress>> GetReviewProgress(const std::string& id);
    // True when a review moment was reached just now.
    bool isTimeToReview();
    void SetReviewStatus(const nlohmann::json& review);
    const nlohmann::json& GetReviewDone() const { return record_->reviewStatus; }
    void ResetReviewStatus();

    // ---- quest progress, tickets and championships ----
    std::optional<std::int64_t> GetQuestStats(const std::string& area, const std::string& quest) const;
    std::optional<nlohmann::json> GetQuestStats(const std::string& area) const;
    nlohmann::json GetQuestStats() const { return record_->quests; }
    std::optional<std::int64_t> GetAreaStats(const std::string& area) const;
    std::int64_t IncrementQuestProgress(const std::string& area, const std::string& quest);
    // Raises the area's progress to the value, never lowers it.
    void UpdateAreaProgress(const std::string& area, std::int64_t progress);
    std::int64_t GetQuestRounds() const;
    void IncrementQuestRound();
    void IncrementQuestCountry();
    // Null clears the ticket.
    void SetTournamentTicket(const nlohmann::json& ticket);
    void SetMatchmakingTicket(const nlohmann::json& ticket);
    std::optional<nlohmann::json> GetTournamentTicket(const nlohmann::json& ticketId) const;
    std::optional<nlohmann::json> GetMatchmakingTicket(const nlohmann::json& ticketId) const;

    nlohmann::json GetChampionshipFilter();
    // The open championships with the prize apprentices made; none on failure.
    void Championship_GetList(std::function<void(const std::optional<nlohmann::json>& list)> callback);
    void JoinChampionship(std::int64_t id, const nlohmann::json& championship);
    // The entry fee and a mark of the entry go into the record, which is written at once; the history
    // shows the championship joined only after that write, and again after a stop, so a fee is never paid
    // without the entry nor an entry had without the fee.
    void PayChampionshipEntry(std::int64_t id, const nlohmann::json& championship, std::int64_t dollars,
                              std::int64_t gold);
    // The same for a prize booked into the record: the mark carries what the series' totals gain (one row
    // per prize) and the prize gloves, which join the inventory after the write; then the history says
    // "awarded".
    void BookChampionshipPrize(std::int64_t id, const nlohmann::json& earned,
                               const std::vector<nlohmann::json>& gloves);
    // Whether a fee or a prize of that championship is in the record but not yet in the history.
    bool HasChampionshipCredit(std::int64_t id) const;
    nlohmann::json GetChampionshipInfo() const { return record_->championships->GetList(); }
    void SetChampionshipScore(std::int64_t id, std::int64_t score);
    std::int64_t GetChampionshipScore(std::int64_t id) const { return record_->championships->GetScore(id); }
    void SetChampionshipRank(std::int64_t id, std::int64_t rank,
                             std::optional<std::int64_t> people = std::nullopt);
    std::int64_t GetChampionshipRank(std::int64_t id) const { return record_->championships->GetRank(id); }
    // Asks the server for the rank of the stored score, once the countdown has run down.
    void UpdateChampionshipRank(std::int64_t id);
    void SetChampionshipStats(std::int64_t id, const std::string& stats);
    std::string GetChampionshipStats(std::int64_t id) const { return record_->championships->GetStats(id); }
    void AddChampionshipEarned(std::int64_t id, const nlohmann::json& rewards);
    // Asks for the final results of the joined championships that ended over a minute ago; false when none
    // was asked or no answer came.
    void CheckChampionshipFinished(std::function<void(bool)> callback);
    nlohmann::json GetChampionshipFinishedButNotRewarded() const;

    // ---- accessories, equipment effects and businesses ----
    // Gold when it has a gold price, else dollars.
    PurchaseResult BuyAccessory(const nlohmann::json& accessory);
    void AddAccessory(const nlohmann::json& accessory, bool bought);
    // The worn list afterwards; an accessory the player does not own is not put on.
    std::vector<nlohmann::json> EquipAccessory(const nlohmann::json& accessory);
    // The trade-show demo's fighter wears the catalogue's demo accessories, which no visitor owns.
    std::vector<nlohmann::json> Demo_EquipAccessory(const nlohmann::json& accessory);
    std::vector<nlohmann::json> RemoveAccessory(const nlohmann::json& accessory);
    // Pays an eighth of the stored accessory's dollar price; "Not owned" when the inventory does not hold it.
    PurchaseResult SellAccessory(const nlohmann::json& accessory);
    void SetAccessories(const std::vector<nlohmann::json>& accessories);
    // Without a list, the character's default accessories.
    void SetAppearance(const nlohmann::json& characterId,
                       const std::optional<std::vector<nlohmann::json>>& accessories = std::nullopt);
    // The look only: the equipment effects stay until the next equipment change.
    void ResetAppearance(const AppearanceData& appearance);
    std::vector<nlohmann::json> GetEquippedAccessories() const;
    const std::vector<nlohmann::json>& GetPurchasedAccessories() const {
        return record_->accessories.GetInventory();
    }
    // 1 when owned; an accessory without a price counts as owned.
    int GetOwnAccessoryQuantity(const nlohmann::json& accessory) const;
    bool IsAccessoryEquipped(const nlohmann::json& accessory) const;
    nlohmann::json IsAccessorySelectable(const nlohmann::json& accessory) const;
    // The owned rare accessories that are not worn, dearest first.
    std::vector<nlohmann::json> getSpareGloves() const;
    std::int64_t getNumberOfGloves() const;
    EquipmentTest TestEquipment(const std::optional<nlohmann::json>& accessory = std::nullopt);
    // The boosters of the worn rare accessories onto the skills, values, meters, businesses and multipliers.
    void ApplyEquipmentEffects();

    std::optional<BusinessInfo> GetBusinessInfo(const std::string& id) const;
    PurchaseResult BuyBusiness(const std::string& id);
    void AddBusiness(const std::string& id);
    // {"result": "ok", "reward": {"dollar"}} or {"result": "not enough stamina", "reward": {}}; none for an
    // unknown business.
    std::optional<nlohmann::json> KickBusiness(const std::string& id);
    bool IsLosingEfficiency() const { return record_->business->IsLosingEfficiency(); }
    // {"income"} of so many units of each business at their base income.
    nlohmann::json TotalBusinessEffect(const nlohmann::json& counts) const;

    // ---- training, limit break and gym ----
    void SetBaseFightingSkills(const StatValues& values);
    void SetBasePhysicalData(const StatValues& values);
    // The points really added; none for points that are not positive.
    std::int64_t giveTrainingBonus(const std::string& stat, std::int64_t points);
    TrainingData GetCurrentTrainingData() const { return record_->physicalData.GetTrainingData(); }
    LosingInfo startLosingTrainingParametersIn() const {
        return record_->physicalData.startLosingParameterIn();
    }
    std::map<std::string, TrainingOffer> GetTrainingList() const;
    std::optional<TrainingRow> GetTrainingInfo(const std::string& id) const;
    PurchaseResult EngageTraining(const std::string& id);
    // The next step of the value's limit break; none past the last.
    const LimitBreakStep* GetLimitBreakInfo(const std::string& stat) const;
    // None when no step is left or the level is too low.
    std::optional<PurchaseResult> BuyLimitBreak(const std::string& stat);
    // {"id", "current", "next" (once the level allows it), "max"}; empty without the gym table.
    nlohmann::json GetGymList() const;
    // With the gym list; "Not unlocked" while the level is too low for the next gym, "Sold out" at the last.
    PurchaseResult UpgradeGym();

    // ---- debug and demo ----
    void _Debug_ReloadFromHDD() { LoadPlayerFromHDD(); }
    void FullPhysicalData() { record_->physicalData.full(); }
    void _Debug_ResetAll();
    void _Debug_ResetRivalList() { record_->rivals = nlohmann::json::array(); }
    void _Debug_ResetFriendList() { nb_.friends._Debug_ResetFriendList(); }
    void _Debug_UpdateFriendListImm() { nb_.friends._Debug_UpdateFriendListImm(); }
    void _Debug_ResetQuestProgress() { record_->quests = nlohmann::json::object(); }
    // Back to round 1 with the first area open.
    void _Debug_ResetQuestRound();
    // That share of the current level's experience span.
    void _Debug_AddExpToPlayer(double fraction);
    // The login record's debug steps, with their rewards.
    nlohmann::json _Debug_AddStraightDay();
    nlohmann::json _Debug_AddTotalDay();
    // A fighter record of a random bot of the level, with that uid; none when none can be made.
    using BotMaker = std::function<std::optional<nlohmann::json>(std::int64_t level, const std::string& uid)>;
    // 100 bots around the player's level as apprentices.
    void _Debug_FillApprenticesList(const BotMaker& bot);
    // Holds every write of the model until the player's files are loaded again, so that the demo fighter
    // never reaches them.
    void Demo_OverwriteMe(const nlohmann::json& fighter);

    // The named points after a write of the record ("record_written") and after its championship marks
    // reached the history ("credits_settled"), for the crash tests that stop the app there.
    void setProbe(std::function<void(std::string_view point)> probe) { probe_ = std::move(probe); }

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

    // What the fighting-skill summary is built from, so that trials can build it on copies.
    struct SummaryInputs {
        const StatValues& self;
        const StatValues& bonus;
        const std::optional<StatValues>& apprentices;
        std::int64_t holders;
        const std::vector<nlohmann::json>& inventory;
        const std::vector<nlohmann::json>& worn;
    };
    FightingSkillSummary summarise(const SummaryInputs& in) const;
    std::int64_t& drinkCount(Drink drink);
    // A count that never falls below 0: false, and nothing changes, when it would.
    bool changeCount(std::int64_t& count, std::int64_t change);
    void logItem(const char* cls, const std::string& item, std::int64_t amount, const std::string& reason);
    bool updateMeter(EnergyMeter& meter, std::int64_t change, bool notify);
    bool updateMeterBonus(EnergyMeter& meter, std::int64_t amount);
    TrophySet::OnReceived onAchievementReceived();
    void postAchievementNews(const std::string& id);
    void dress(std::vector<nlohmann::json> worn);
    std::vector<nlohmann::json> putOn(const nlohmann::json& accessory);
    nlohmann::json gymEntry(const GymLevel& level) const;
    void addWinOrLoss(const nlohmann::json& record, const char* count);
    nlohmann::json& questArea(const std::string& area);
    std::unique_ptr<PlayerRecord> freshRecord() const;
    void replaceRecord(std::unique_ptr<PlayerRecord> record);
    bool SavePlayerSession();
    void recordOnDisk();
    void settleChampionshipCredits();
    bool ownsPrizeGlove(const nlohmann::json& glove) const;
    // None without a user id; else, written now, whether the file was written, and queued, true.
    std::optional<bool> writeSession(bool now);
    void recordWritten(std::uint64_t epoch, std::uint64_t allocation, bool held);
    void DetectUploadChanges();
    void takeSnapshot();
    nlohmann::json uploadPayload();
    void onHomeSceneEntered();
    void UpdateMoneyLoop(std::int64_t now);
    void checkAchievements();
    std::vector<std::vector<ClauseProgress>> progressOf(const TrophySet& set, const std::string& id);
    bool writesPending() const;
    void finishSkillAllocation();
    void updateFightingPower();
    std::int64_t fightingPower(SkillMode mode);
    static std::int64_t fightingPowerOf(const FightingSkillSummary& skills, const PhysicalSummary& physical);
    FightingSkillSummary buildSummary(SkillMode mode) const;
    std::optional<std::string> dequeue(std::vector<std::string>& queue);
    std::optional<nlohmann::json> loadSession();
    void reconcileGoldLedger();
    LoginBonusRules loginRules() const;
    // A draw of a whole number in [low, high].
    std::int64_t randomInt(std::int64_t low, std::int64_t high) const;
    // Once per install, when the tuning table asks for it: a trained-value set that fails its check is
    // reported.
    void checkTrainingIntegrity();

    const ModelEnv& env_;
    const PlayerTables& tables_;
    PlayerNeighbours nb_;
    std::int64_t buildNumber_;
    RecordPrototype prototype_;
    std::unique_ptr<PlayerRecord> record_;

    int dirty_ = 0;
    int saveLock_ = 1;
    // A skill-point commit holds the skills file back until a written record carries it.
    bool skillsWaitForRecord_ = false;
    std::uint64_t allocationRevision_ = 0; // raised by every commit
    std::uint64_t recordEpoch_ = 0;        // raised by every record loaded or made
    int recordWriting_ = 0;                // queued writes of the record not yet told
    bool recordReachedDisk_ = false;       // the journal has yet to hear it
    // The user whose files the record was loaded from; none before the first load.
    std::optional<std::string> loadedFor_;
    platform::TimerHandle retry_;
    std::uint64_t frame_ = 0;
    std::optional<UploadSnapshot> snapshot_;
    bool linkConfirmed_ = false;
    std::int64_t rankRefreshCountdown_ = 0;
    std::deque<RankUpInfo> rankUps_;
    // Championships whose final results were asked and not yet answered.
    std::set<std::int64_t> pendingResults_;
    // Raised by every change that can move the fighting-skill summary.
    std::uint64_t summaryRevision_ = 0;
    SummaryCache current_;
    SummaryCache maximum_;

    std::function<void(std::string_view)> probe_;
    std::vector<platform::Subscription> events_;
    // Answers of the server and the social network may come after the player code is gone.
    lib::Lifetime lifetime_;
};

// What the trophy conditions and the accessory locks read of the player, afresh at every evaluation.
class Player::TrophyView final : public TrophyPlayer {
public:
    explicit TrophyView(const Player& p) : p_(p), r_(*p.record_) {}

    std::int64_t level() const override { return r_._level; }
    std::optional<std::int64_t> rank() const override { return r_.rank; }
    std::int64_t dollar() const override { return r_.dollar; }
    std::int64_t playSec() const override { return r_.playSec; }
    std::int64_t daysInARow() const override { return r_.login.getDaysInARow(); }
    const std::vector<nlohmann::json>& accessories() const override { return r_.accessories.GetInventory(); }
    const nlohmann::json& winlose() const override { return r_.winlose; }
    std::int64_t friendsWithStats(std::int64_t stats) const override;
    std::int64_t apprentices() const override { return p_.nb_.apprentices.GetNumApprentices(); }
    std::int64_t totalWorkingSec() const override {
        return r_.fightingSkills.data().totalWorkingSec + r_.physicalData.data().totalWorkingSec;
    }
    std::int64_t maxAudience() const override { return r_.maxAudience; }
    std::int64_t businesses() const override { return r_.business->nBusiness(); }
    std::int64_t boughtAccessories() const override { return r_.boughtAccessories; }

private:
    const Player& p_;
    const PlayerRecord& r_;
};

} // namespace game
