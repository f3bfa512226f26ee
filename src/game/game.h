#pragma once

#include "game/model.h"
#include "lib/gameglobal.h"
#include "lib/lifetime.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace game {

class IapReceipts;

// What a battle costs: battle points, and sparring points for a sparring fight.
struct BattleCost {
    std::int64_t battlePoint = 0;
    std::optional<std::int64_t> sparringPoint;
    nlohmann::json toJson() const;
    bool operator==(const BattleCost&) const = default;
};

// The answer of a check-in: "ok" with the new ticket's id, or the shortage with -1 and nothing paid.
struct CheckIn {
    std::string status;
    std::int64_t ticketId = -1;
    bool ok() const { return status == "ok"; }
    bool operator==(const CheckIn&) const = default;
};

// The answer of a tournament check-in or a random-encounter draw: a status and, on "ok", the record.
struct StatusWithRecord {
    std::string status;
    std::optional<nlohmann::json> record;
};

// The prizes of a finished championship, waiting until the player has seen its final result.
struct ChampionshipPrizePackage {
    nlohmann::json info = nlohmann::json::object();
    nlohmann::json prizes = nlohmann::json::array();
    nlohmann::json apprentices = nlohmann::json::array();
    // Applies the prizes and takes the package out of the queue.
    std::function<void()> processed;
    std::function<void()> processApprentice;
};

// The rules of a street fight's money, on the tuning table and the growth table.
struct BattleEconomics {
    const nlohmann::json& gameValues;
    const PlayerGrowth& growth;

    // floor(FightMoneyModifier x L x r + FightMoneyOffset x L), r a whole number drawn between the two
    // modifiers (taken as whole numbers).
    std::int64_t CalcFightMoney(std::int64_t opponentLevel, lib::Rng& random) const;
    // The experience of beating a fighter of that level and fighting power; a level past the growth table
    // reads its last row.
    std::int64_t CalcBattleExp(std::int64_t ownLevel, std::int64_t opponentLevel, std::int64_t ownFPI,
                               std::int64_t opponentFPI) const;
    // The gold of a bribe: the first costForBribe row, in list order, at or above the level; 10 without one.
    std::int64_t CalcBribeCost(std::int64_t opponentLevel) const;
};

// The one door through which the start-up and every screen read and change the model. Reads hand out
// copies, never the record; changes go through the record's operations, which mark it for the save pass.
// Families of functions live in game_<family>.cpp; a plain forward to the player code is one line here.
class Game {
public:
    using Json = nlohmann::json;
    using ListCallback = std::function<void(const std::optional<Json>& list)>;
    using RecordCallback = std::function<void(const std::optional<Json>& record)>;
    using RequestId = lib::GameServer::RequestId;

    Game(Model& model, lib::GameGlobal& gg);
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // ---- the reward applier (game.cpp) ----
    // Books the bundle's keys in their fixed order; true when anything besides a boost was booked.
    bool ApplyReward(const Json& bundle, const std::string& sourceTag);
    void Player_TutorialGivingAway(const Json& bundle) { ApplyReward(bundle, "tutorial"); }

// A plain forward to the player code: the same arguments, its answer copied. Arguments are typed values (a
// braced list has no type to forward: json{{"status", "No"}}, not {{"status", "No"}}).
#define FC_FORWARD(facade, operation)                                                                        \
    template <class... Args>                                                                                 \
    auto facade(Args&&... args) {                                                                            \
        return model_.player().operation(std::forward<Args>(args)...);                                       \
    }
#define FC_PLAYER(operation) FC_FORWARD(Player_##operation, operation)
// A debug entry: a forward in the simulator, nothing (a value-initialised answer) anywhere else.
#define FC_DEBUG(facade, operation)                                                                          \
    template <class... Args>                                                                                 \
    auto facade(Args&&... args) {                                                                            \
        using Answer = decltype(model_.player().operation(std::forward<Args>(args)...));                     \
        if (!debugEnabled()) return Answer();                                                                \
        return model_.player().operation(std::forward<Args>(args)...);                                       \
    }

    // ---- the record and the fighter ----
    FC_PLAYER(GetPlayerLevel)
    FC_PLAYER(GetPlayerMainStats)
    FC_PLAYER(GetPlayerStats)
    FC_PLAYER(GetCharacterID)
    FC_PLAYER(GetFightParameters)
    FC_PLAYER(GetFriendCode)
    FC_PLAYER(SetNationality)
    FC_PLAYER(GetNationality)
    // ---- unlock queues ----
    FC_PLAYER(DequeueUnlockedMove)
    FC_PLAYER(DequeueUnlockedTraining)
    FC_PLAYER(DequeueUnlockedMode)
    FC_PLAYER(DequeueUnlockedSubMode)
    FC_PLAYER(DequeueUnlockedBusiness)
    FC_PLAYER(DequeueUnlockedAccessory)
    // ---- meters, rage, currencies and drinks ----
    FC_PLAYER(GetMoneyReport)
    FC_PLAYER(AddRage)
    FC_PLAYER(ActivateRage)
    FC_PLAYER(getRagePercent)
    FC_PLAYER(ForceFillRage)
    FC_PLAYER(SetRageRate)
    FC_PLAYER(UpdateBonusStamina)
    FC_PLAYER(UpdateBonusBattlePoint)
    FC_PLAYER(UpdateStaminaDrink)
    FC_PLAYER(UpdateSpiritDrink)
    FC_PLAYER(UpdateHalfSpiritDrink)
    // ---- experience, bonus points and rank items ----
    FC_PLAYER(UpdateBonusPoint)
    FC_PLAYER(UpdateBaseFightingSkills)
    FC_PLAYER(GetOwnRankItem)
    FC_PLAYER(GetRankItemPoint)
    FC_PLAYER(AddRankItem)
    FC_PLAYER(GetRankUpInfo)
    FC_PLAYER(GetTotalRankItemPoint)
    FC_PLAYER(GetCurrentRank)
    // ---- trained values, training, gym and limit break ----
    FC_PLAYER(SetBaseFightingSkills)
    FC_PLAYER(SetBasePhysicalData)
    FC_PLAYER(giveTrainingBonus)
    FC_PLAYER(BuyLimitBreak)
    FC_PLAYER(GetCurrentTrainingData)
    FC_PLAYER(startLosingTrainingParametersIn)
    FC_PLAYER(GetTrainingList)
    FC_PLAYER(GetTrainingInfo)
    FC_PLAYER(EngageTraining)
    FC_PLAYER(GetGymList)
    FC_PLAYER(UpgradeGym)
    // ---- apprentices, rivals, friends, battle counts, trophies and reviews ----
    FC_PLAYER(GetNumberOfApprentice)
    FC_PLAYER(GetNumberOfActiveApprentice)
    FC_PLAYER(GetApprenticesFriendsStats)
    FC_PLAYER(RemoveApprentice)
    FC_PLAYER(TestApprentice)
    FC_PLAYER(isApprentice)
    FC_PLAYER(isApprenticeActive)
    FC_PLAYER(isNewApprentice)
    FC_PLAYER(isWorthToAddApprentice)
    FC_PLAYER(AddGoldReserveForBribe)
    FC_PLAYER(GetRivalIndex)
    FC_PLAYER(GetRivalCount)
    FC_PLAYER(RemoveRival)
    FC_PLAYER(GetBeatCount)
    FC_PLAYER(IsAbleToSparToThisPlayer)
    FC_PLAYER(IsAbleToSpar)
    FC_PLAYER(GetMaxAudience)
    FC_PLAYER(UpdateNoCriticalCount)
    FC_PLAYER(UpdateNoGuardCount)
    FC_PLAYER(GetAchievementInfo)
    FC_PLAYER(GetAchievementStatus)
    FC_PLAYER(UnlockAchievement)
    FC_PLAYER(GetAchievementRewardInfo)
    FC_PLAYER(CheckNewAchievement)
    FC_PLAYER(GetTrophyProgress)
    FC_PLAYER(GetReviewProgress)
    FC_PLAYER(isTimeToReview)
    FC_PLAYER(SetReviewStatus)
    FC_PLAYER(GetReviewDone)
    FC_PLAYER(ResetReviewStatus)
    // ---- quests and championships ----
    FC_PLAYER(GetQuestStats)
    FC_PLAYER(GetAreaStats)
    FC_PLAYER(GetChampionshipInfo)
    FC_PLAYER(GetChampionshipStats)
    FC_PLAYER(GetChampionshipScore)
    FC_PLAYER(GetChampionshipRank)
    FC_PLAYER(Championship_GetList)
    FC_PLAYER(UpdateChampionshipRank)
    // ---- accessories, equipment and businesses ----
    FC_PLAYER(GetOwnAccessoryQuantity)
    FC_PLAYER(EquipAccessory)
    FC_PLAYER(RemoveAccessory)
    FC_PLAYER(SellAccessory)
    FC_PLAYER(GetEquippedAccessories)
    FC_PLAYER(SetAccessories)
    FC_PLAYER(IsAccessoryEquipped)
    FC_PLAYER(SetAppearance)
    FC_PLAYER(IsAccessorySelectable)
    FC_PLAYER(TestEquipment)
    FC_PLAYER(getNumberOfGloves)
    FC_PLAYER(GetBusinessInfo)
    FC_PLAYER(BuyBusiness)
    FC_PLAYER(KickBusiness)
    FC_PLAYER(IsLosingEfficiency)
    // ---- forwards under another name ----
    FC_FORWARD(Player_IsFBConnected, isFBConnected)
    FC_FORWARD(FB_Login, FB_Login)
    FC_FORWARD(FB_Logout, FB_Logout)
    FC_FORWARD(FB_GetFriendList, FB_GetFriendList)
    FC_FORWARD(FB_GetMeInFB, FB_GetMeInFB)
    FC_FORWARD(Friend_GetFriendStats, GetFriendStats)
    FC_FORWARD(Friend_DoneSparring, DoneSparring)
    FC_FORWARD(Friend_CanSparWith, CanSparWith)
    FC_FORWARD(Game_LockSavingToHDD, LockSavingToHDD)
    FC_FORWARD(GetReceiptsOfGold, GetReceiptsOfGold)
    FC_FORWARD(CountReceiptsOfGold, CountReceiptsOfGold)
    FC_FORWARD(GetGoldBalance, GetBalanceOfGold)
    FC_FORWARD(UpdateGold, UpdateGold)
    // ---- debug forwards (the simulator only) and the demo's ----
    FC_DEBUG(Debug_SetCharacter, _SetMember)
    FC_DEBUG(Debug_ControlStamina, UpdateStamina)
    FC_DEBUG(Debug_ControlBattlePoint, UpdateBattlePoint)
    FC_DEBUG(Debug_BuyBattleTicket, UpdateBattleTicket)
    FC_DEBUG(Debug_FullPhysicalData, FullPhysicalData)
    FC_DEBUG(Debug_ResetAllQuestProgress, _Debug_ResetQuestProgress)
    FC_DEBUG(Debug_PlayerAddExpToPlayer, _Debug_AddExpToPlayer)
    FC_DEBUG(Debug_PlayerResetRivalList, _Debug_ResetRivalList)
    FC_DEBUG(Debug_PlayerResetFriendList, _Debug_ResetFriendList)
    FC_DEBUG(Debug_PlayerResetAll, _Debug_ResetAll)
    FC_DEBUG(Debug_PlayerReloadFromHDD, _Debug_ReloadFromHDD)
    FC_DEBUG(Debug_PlayerResetQuestRound, _Debug_ResetQuestRound)
    // Holds the model's writes until the player's files are loaded again.
    FC_FORWARD(Demo_OverwriteMe, Demo_OverwriteMe)
    // Owned or not: the demo's fighter wears what the catalogue marks for the demo.
    FC_FORWARD(Demo_EquipAccessory, Demo_EquipAccessory)
#undef FC_PLAYER
#undef FC_FORWARD
#undef FC_DEBUG

    // ---- forwards with a rule of their own (game_player.cpp) ----
    Json Player_GetPlayerApprenticeList();
    FightingSkillSummary Player_GetCurrentFightingSkills();
    std::optional<LimitBreakStep> Player_GetLimitBreakInfo(const std::string& value);
    RageMeter Player_GetRageMeter();
    std::vector<Json> Player_GetSpareGloves();
    std::vector<Json> Player_GetPurchasedAccessories();
    PurchaseResult Player_PurchaseAccessory(const Json& accessory);
    void Player_SetCharacter(const Json& properties);
    // A paid rename (exactly false) is logged; fighter creation passes true.
    void Player_SetName(const std::string& name, std::optional<bool> firstNaming = std::nullopt);
    void Player_ResetAppearance(const AppearanceData& appearance);
    // 0 added (the rival is told), -1 already a rival, -2 the list is full, -3 the player's own uid.
    int Player_AddRival(const Json& uid);
    void Player_InvalidateChampionshipRank(std::int64_t id);
    std::optional<RankInfo> Player_GetCurrentRankInfo();
    // The first argument is not used.
    void Friend_GetFriendsList(const Json& ignored, std::function<void(const Json& list)> callback);
    // The caches of the message board, the championship client and the opponent client.
    void Game_ClearInternalNetCache();
    // The live list, not a copy.
    const std::vector<std::string>& Message_GetMessages() const;
    std::optional<RequestId>
    PostOffice_GetLatestNews(std::function<void(const std::optional<Json>&)> callback);
    std::int64_t RankTitle_GetRankFromPoint(std::int64_t points) const;
    std::optional<RankInfo> RankTitle_GetRankInfo(std::int64_t rank) const;
    std::int64_t GetMaximumExp() const;
    // A shipped table that the views show (moveClient, modeClient, ranktitleClient, rankitemClient,
    // businessClient, ...); an empty object for any other name.
    const Json& displayTable(const std::string& name) const {
        return model_.displayTable(name);
    }
    // When the app last went to the background; none before it has.
    std::optional<std::int64_t> GetLastEndedTime() const;
    void GetOpponentsByUIDs(const std::vector<Json>& uids, ListCallback callback);

    // ---- model features: accessories, apprentices, rosters (game_features.cpp) ----
    // The start-up's last step: the accessory database, then the quest fighters.
    void InitCharacterData();
    const Json& GetNationalityList() const;
    // The live roster, built at its first use.
    const Json& GetBaseMorvaneCharacters();
    std::optional<Json> Accessory_GetAccessoryInfo(const std::string& characterId, const std::string& id);
    std::vector<Json> Accessory_EquipAccessory(const std::string& characterId,
                                               const std::vector<Json>& equipped, const Json& accessory);
    std::vector<Json> Accessory_RemoveAccessory(const std::string& characterId,
                                                const std::vector<Json>& equipped, const Json& accessory);
    std::vector<Json> Accessory_RemoveRareAccessory(const std::string& characterId,
                                                    const std::vector<Json>& equipped);
    bool Accessory_isSameAccessories(const Json& a, const Json& b);
    std::optional<Json> Accessory_Create(const std::string& characterId, const std::string& id,
                                         const std::optional<std::string>& variation = std::nullopt,
                                         const std::optional<std::string>& rarity = std::nullopt);
    StatValues Apprentice_GetEffectiveValue(const Json& apprentice) const;
    std::int64_t Apprentice_GetFPI(const Json& apprentice) const;
    Json Quest_GetAreaList();
    std::optional<Json> Quest_GetAreaInfo(const std::string& area);
    std::optional<std::string> Quest_GetNextArea(const std::string& area);
    std::optional<Json> Quest_GetQuestList(const std::string& area);
    std::optional<Json> Quest_GetNpcInfo(const std::string& npc);

    // ---- matchmaking: opponents, costs, check-in, recruiting, booking (game_matchmaking.cpp) ----
    // query: {battleType, filterIndex (0 to 3), sortType, bOnlyRivals, championshipID, myScore}. The
    // callback gets the opponents, each with its "reward" estimate, or none when the fetch failed.
    std::optional<RequestId> Matchmaking_GetOpponentList(const Json& query, ListCallback callback);
    std::optional<RequestId> Matchmaking_GetOpponentInfosByUIDs(const std::vector<Json>& uids,
                                                                const std::string& battleType,
                                                                ListCallback callback);
    std::optional<RequestId> Matchmaking_GetOpponentInfoByPlayerID(const std::string& friendCode,
                                                                   const std::string& battleType,
                                                                   RecordCallback callback);
    BattleCost getCostForBattle(const std::string& battleType, const Json& opponent) const;
    std::int64_t getCostForBribe(const Json& opponent) const;
    double getChanceToConvinceOpponent(const Json& opponent = Json()) const;
    CheckIn Matchmaking_CheckIntoBattle(const std::string& battleType, const Json& opponent);
    // {"apprentice"} when the beaten opponent offers to join; none otherwise and for a stale ticket.
    std::optional<Json> Matchmaking_CheckOutBattle(const Json& ticketId, const Json& result);
    // Rolled once per ticket, and not after the booking: a later call answers true once the opponent was
    // recruited, else the first roll.
    bool Matchmaking_ConvinceOpponent(const Json& ticketId);
    // 0 when paid, else the missing gold; none for a stale ticket. Paid once per ticket: 0 without paying
    // once the opponent was recruited, and none after the booking.
    std::optional<std::int64_t> Matchmaking_BribeOpponent(const Json& ticketId);
    std::optional<std::string> Matchmaking_GetTips(const Json& ticketId, const Json& result);
    // The booked bundle; a ticket pays once, so a second call answers the same bundle and books nothing.
    // None without a matching ticket.
    std::optional<Json> Matchmaking_GetRewards(const Json& ticketId, const Json& result);
    // Whether the result carried a message; none without a matching ticket.
    std::optional<bool> Matchmaking_SendMessage(const Json& ticketId, const Json& result);

    // ---- quests, tournaments and random encounters (game_quest.cpp) ----
    void Player_OpenFirstArea();
    std::optional<Json> Quest_GetQuestInfo(const std::string& area, const std::string& quest);
    std::optional<Json> Quest_GetTournamentInfo(const std::string& area);
    // {"result", "reward"}.
    Json Quest_ProgressQuest(const std::string& area, const std::string& quest);
    std::optional<Json> GenerateRareItem(const std::string& characterId, const Json& droprate);
    StatusWithRecord Quest_CheckInTournament(const std::string& area);
    Json Quest_GetRewardsTournament(const Json& ticketId, const Json& result);
    void Quest_CheckOutTournament(const Json& ticketId, const Json& result);
    std::optional<std::string> Quest_GetTips(const Json& result);
    StatusWithRecord Quest_RandomEncounter(const std::string& area);
    CheckIn RandomEncounter_CheckIntoBattle(const std::string& battleType, const Json& npc);
    std::optional<Json> RandomEncounter_GetRewards(const Json& ticketId, const Json& result);
    std::optional<std::string> RandomEncounter_GetTips(const Json& result);
    // {"Quest", "Tournament"}.
    Json GetFinishedQuestCount();

    // ---- championships (game_championship.cpp) ----
    // None when already joined (the callback then gets 0 at once); else the fee's status.
    std::optional<PurchaseResult> Championship_Join(const Json& championship,
                                                    std::function<void(int)> callback);
    std::optional<Json> createGloveForChampionship(const Json& prize);
    // The oldest finished championship's prizes; none when none waits. Its `processed` pays once.
    std::optional<ChampionshipPrizePackage> dequeueFinishedChampionship();
    // Asks for the final results of the joined championships that have ended and queues the finished ones
    // ("game_chapionship_prizes" tells that some wait). The model's 15-second tick runs it.
    void CheckFinishedChampionships();
    // The prizes of a finished championship record: the score's dollars, the point row and the rank row.
    Json CalcChampionshipPrizes(const Json& championship);
    void ApplyChampionshipPrizes(const Json& prizes, std::int64_t id);

    // ---- shop and drinks (game_shop.cpp) ----
    // A bought pack's gold (bought to gold_real, bonus to free gold), once per receipt identifier, into the
    // current user's record.
    ReceiptCredit Shop_Gold(std::int64_t bought, std::int64_t bonus, const Json& receiptId);
    // The transaction to the receipt queue, which credits through Shop_Gold once the game server accepts it;
    // true when its receipt is kept, so that the store may forget the transaction.
    bool Shop_Gold_WithCheck(std::int64_t bought, std::int64_t bonus, const Json& transaction,
                             std::function<void(const std::string&)> callback);
    // The receipt queue that Shop_Gold_WithCheck hands to; none answers "error" and keeps nothing.
    void connectReceipts(IapReceipts* receipts) {
        receipts_ = receipts;
    }
    // The gold (bought and bonus) of the packs that are paid for and wait for the server's verdict.
    std::int64_t Shop_GetPendingGold() const;
    // Whether a pack of that bought and bonus gold would be credited whole, beside the packs that wait for
    // the server: false when the balance would pass the cap and the rest be lost.
    bool Shop_GoldFits(std::int64_t bought, std::int64_t bonus) const;
    // 0 when bought, else the missing gold; kPurchaseRefused, with nothing changed, for a price below 0 or
    // a count of 0 or less.
    static constexpr std::int64_t kPurchaseRefused = -1;
    std::int64_t Shop_Money(std::int64_t amount, std::int64_t price);
    std::int64_t Shop_StaminaDrink(std::int64_t count, std::int64_t price);
    std::int64_t Shop_SpiritDrink(std::int64_t count, std::int64_t price);
    std::int64_t Shop_HPDrink(std::int64_t count, std::int64_t price);
    std::int64_t Shop_RageDrink(std::int64_t count, std::int64_t price);
    bool Use_StaminaDrink();
    bool Use_SpiritDrink();
    bool Use_HalfSpiritDrink();
    bool Use_HPDrink();
    bool Use_RageDrink();

    // ---- login bonus, timers, achievements, awards, debug and demo (game_timers.cpp, game_debug.cpp) ----
    static constexpr double kLoginTickMs = 15000;
    // True holds back the 15-second tick's work.
    void suppressPopUp(bool flag);
    // The login bonus, then the finished championships; a tick that finds the previous one still waiting
    // for the clock does nothing.
    void LoginTick();
    bool isPopUpSuppressed() const {
        return suppressPopUp_;
    }
    // Rolls a login reward's glove, books the reward and, when anything was booked, announces it
    // ("game_login_bonus"), frees the sparring partners and logs the day.
    void ApplyLoginBonus(const std::optional<Json>& reward);
    // The trophy row when it was received now, with its reward booked; none when it cannot be received
    // (also when it was received before), and nothing is booked.
    std::optional<Json> Player_ReceiveAchievement(const std::string& id);
    // The award block when its dollars were credited, else none.
    void CheckAndRedeemAwards(std::function<void(const std::optional<Json>&)> callback);
    // Redeems the open service tickets and books their gold later, when the server answers.
    void CheckAndRedeemServiceTickets();
    // Books again the ticket and award credits that the record's file may lack (a crash before its write);
    // after every load of the record.
    void ReplayJournaledCredits();
    // The named points on the way of a championship entry, a prize and an award, for the crash tests that
    // stop the app there; the record and the message board report theirs through it too.
    void setProbe(std::function<void(std::string_view point)> probe);
    // Whether the debug entries do anything: in the simulator only.
    bool debugEnabled() const;
    void Debug_GiveRankingItem(const std::string& id) {
        if (debugEnabled()) ApplyReward({{"rankItem", id}}, "tutorial");
    }
    void Debug_GiveGloves(const std::string& grade);
    Json Debug_GetNpcList();
    Json Debug_GetDemoNpcList();
    void Debug_PlayerAddStraightDay();
    void Debug_PlayerAddTotalDay();
    void Debug_PlayerFillApprenticesList();
    void Debug_SendAwards(const std::string& uid, std::int64_t dollars,
                          std::function<void(bool)> callback = {});
    std::vector<std::string> Demo_GetDemoAccessoryList(const std::string& characterId);

private:
    struct Booking;
    BattleEconomics economics() const {
        return {gg_.gameValues, model_.growth()};
    }
    const Json& values() const {
        return gg_.gameValues;
    }
    Player& player() {
        return model_.player();
    }
    const PlayerRecord& record() const {
        return model_.player().record();
    }
    // The bought (real) and bonus (free) gold of the packs that wait for the server's verdict.
    GoldBalance pendingGold() const;
    void log(const std::string& cls, const Json& fields) {
        gg_.Log.log(cls, fields);
    }
    double randomFraction();
    // Delivers and then spends the price; 0, else the missing gold or kPurchaseRefused with nothing changed.
    std::int64_t buyWithGold(std::int64_t count, std::int64_t price, const char* reason,
                             const std::function<bool()>& deliver);
    // A redeemed service ticket's gold, as free gold with the ticket's note as the reason, once per ticket.
    void creditServiceTicket(const Json& ticketId, const Json& info);
    // A redeemed award's dollars, once per credit; true when they were credited now.
    bool creditAward(const Json& creditId, const Json& award);
    void probe(std::string_view point) const {
        if (probe_) probe_(point);
    }
    std::int64_t drawTicketId(const Json& previous);

    // The estimate of what beating the opponent in that battle type pays, as the opponent card shows it.
    Json EstimateBattleReward(const std::string& battleType, const Json& opponent);
    ListCallback withEstimates(const std::string& battleType, ListCallback callback);
    void openChampionship(const Json& id);
    // The stored ticket of that id, or none.
    std::optional<Json> ticket(const Json& ticketId) const;
    // Puts the recruit into the ticket's opponent and logs the attempt.
    void recruit(Json ticket, const char* kind, bool success);
    void bookWin(Booking& b, const Json& result);
    // The result's dollar and experience bonuses on the bundle's whole amounts, noted with the factors.
    static void multiplyByBonuses(Json& bundle, const Json& result);
    // The rage finish's extra experience on that experience.
    std::int64_t finishBonus(double exp) const;
    void logTournament(const char* etype, const Json& tournamentId, bool won);
    // The fee's status when the dollars or the gold fall short of it.
    std::optional<PurchaseResult> entryShortfall(const Json& fee) const;
    // A copy of a prize row, its glove description made into a glove.
    Json prizeRow(const Json& row, const char* type);
    // The player's history entry of that championship.
    std::optional<Json> championshipEntry(std::int64_t id) const;
    void bookChampionshipPoints(Booking& b, const Json& result);
    void logBattle(const Booking& b, const Json& result);

    Model& model_;
    lib::GameGlobal& gg_;
    void startTimers();

    bool suppressPopUp_ = false;
    bool loginTickWaiting_ = false;
    platform::TimerHandle loginTick_;
    // Finished championships whose prizes wait, oldest first, each once.
    std::deque<std::int64_t> finished_;
    std::function<void(std::string_view)> probe_;
    IapReceipts* receipts_ = nullptr;
    lib::Lifetime lifetime_;
};

} // namespace game
