/*
 * Drives the game through its facade against the loopback server and checks the player's record,
 * event log and news feed afterwards. The reward tests take a snapshot of the numbers a bundle can
 * touch, book the bundle with ApplyReward and compare the difference, so an unwanted change fails
 * as surely as a missing one; the order test reads the event log instead. The facade test walks
 * one player through a long chain of calls in which drinks, rank items, accessories and rivals
 * carry over, so its steps cannot be moved freely.
 */
#include "gamefixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using gametest::FacadeFixture;
using nlohmann::json;

// What a bundle can change, as numbers.
json snapshot(FacadeFixture& f) {
    const auto& r = f.record();
    // Wins and losses are counted per battle type, so they are added up over the types. A type
    // without the key adds 0, and a player with no fights gets 0.
    auto sum = [&](const char* key) {
        std::int64_t n = 0;
        for (const auto& [type, counts] : r.winlose.items())
            n += counts.value(key, 0);
        return n;
    };
    // Accessories enter as a count, so exchanging one for another would not show here. The at call
    // throws when there is no Defense value, so the snapshot needs a player who already has a
    // fighter, as the fixture provides.
    return {{"dollar", r.dollar},
            {"gold", r.gold},
            {"staminaDrink", r.staminaDrink},
            {"spiritDrink", r.spiritDrink},
            {"halfSpiritDrink", r.halfSpiritDrink},
            {"HPDrink", r.HPDrink},
            {"RageDrink", r.RageDrink},
            {"exp", r.exp},
            {"battlePoint", r.battlePoint.val},
            {"battleTicket", r.battleTicket},
            {"maxAudience", r.maxAudience},
            {"apprentices", f.game().Player_GetNumberOfApprentice()},
            {"accessories", f.game().Player_GetPurchasedAccessories().size()},
            {"rankPoints", f.game().Player_GetTotalRankItemPoint()},
            {"wins", sum("win")},
            {"loses", sum("lose")},
            {"Defense", f.game().Player_GetCurrentTrainingData().current.at("Defense")}};
}

// The members that differ, as after - before.
json changes(const json& before, const json& after) {
    // Starts as an empty object because a default json is null, which would not equal the empty
    // object expected by the cases where nothing moves.
    json out = json::object();
    // The lookup in the constant before needs the key to exist, which holds because both sides
    // come from snapshot. The differences are doubles, yet they match the integers in the cases,
    // since json compares numbers by value: 5.0 equals 5.
    for (const auto& [key, value] : after.items())
        if (value != before[key]) out[key] = value.get<double>() - before[key].get<double>();
    return out;
}

const json kApprentice = {{"name", "Ryu"},
                          {"uid", "2002"},
                          {"fightingSkills", {{"self", {{"Boxing", 20}, {"KungFu", 33}}}}},
                          {"team", {{{"id", "pc_ryu"}}}}};
// The booster is written as json::object() because bare braces would make it null.
const json kAccessory = {
    {"id", "rare_gloves"}, {"identifier", "abc"}, {"rarity", "rare"}, {"booster", json::object()}};
// Serves as a win and as a loss. Its single SF count goes to the key that carries it, so a bundle
// with both moves each sum by 1.
const json kOutcome = {{"battletype", {{"SF", 1}}}, {"opponent", "2002"}, {"time", 100}};

TEST(RewardApplier, BooksEachKeyOnlyWhenItsTestHoldsAndAnswersWhetherMoreThanABoostWasBooked) {
    // The changes member lists only the numbers that should move; leaving a number out is itself a
    // check that it stays as it was.
    struct Case {
        const char* what;
        json bundle;
        bool answer;
        json changes;
    };
    // Bundle keys and record fields do not match one to one. The dollar key and fightMoney both
    // end in dollar, 100 + 20 = 120, while energyDrink raises staminaDrink and staminaDrink raises
    // HPDrink. Zero, negative, fractional and null amounts book nothing and leave the answer
    // false. An audience of 0 moves no number, so it is absent from the changes of its case.
    const std::vector<Case> cases = {
        {"an empty bundle", json::object(), false, json::object()},
        {"a boost alone", {{"boost", {{"Defense", 3}}}}, false, {{"Defense", 3}}},
        {"the finish bonus alone", {{"expForPlayer", 0}, {"rageFinishBonus", 5}}, true, {{"exp", 5}}},
        {"nothing, none and a fraction",
         {{"dollar", 0}, {"fightMoney", -5}, {"gold", 2.5}, {"energyDrink", nullptr}},
         false,
         json::object()},
        {"money, gold and drinks",
         {{"dollar", 100},
          {"fightMoney", 20},
          {"gold", 3},
          {"energyDrink", 1},
          {"spiritDrink", 2},
          {"halfSpiritDrink", 3},
          {"staminaDrink", 4},
          {"rageDrink", 5}},
         true,
         {{"dollar", 120},
          {"gold", 3},
          {"staminaDrink", 1},
          {"spiritDrink", 2},
          {"halfSpiritDrink", 3},
          {"HPDrink", 4},
          {"RageDrink", 5}}},
        {"meters and tickets",
         {{"battlePoint", 2}, {"battleTicket", 1}},
         true,
         {{"battlePoint", 2}, {"battleTicket", 1}}},
        {"records whenever present",
         {{"apprentice", kApprentice},
          {"audience", 0},
          {"accessory", kAccessory},
          {"rankItem", "gen_001"},
          {"win", kOutcome},
          {"lose", kOutcome}},
         true,
         {{"apprentices", 1}, {"accessories", 1}, {"rankPoints", 10}, {"wins", 1}, {"loses", 1}}},
        {"the screens' keys are not booked",
         {{"dollarMultipliedBy", 2}, {"expMultipliedBy", 2}, {"rematch", true}, {"EXP", 10}, {"point", 3}},
         false,
         json::object()},
    };
    // A new fixture for each case keeps one bundle's gains out of the next one's numbers.
    for (const auto& c : cases) {
        FacadeFixture f;
        f.player().UpdateBattlePoint(-5); // room for a gain
        // Taken after the battle points were lowered, so that the 5 removed do not appear in the
        // difference.
        const json before = snapshot(f);
        EXPECT_EQ(f.game().ApplyReward(c.bundle, "quest"), c.answer) << c.what;
        EXPECT_EQ(changes(before, snapshot(f)), c.changes) << c.what;
    }
}

TEST(RewardApplier, BooksInItsFixedOrderAndNamesTheSourceOnGold) {
    FacadeFixture f;
    // A json object keeps its keys sorted, so the order written here is lost. The expected order
    // below is neither this one nor the alphabetical one, so it can only come from ApplyReward.
    const json bundle = {{"rankItem", "gen_001"},
                         {"accessory", kAccessory},
                         {"rageDrink", 1},
                         {"staminaDrink", 1},
                         {"halfSpiritDrink", 1},
                         {"spiritDrink", 1},
                         {"energyDrink", 1},
                         {"gold", 7},
                         {"dollar", 5}};
    ASSERT_TRUE(f.game().ApplyReward(bundle, "Championship"));
    std::vector<std::string> booked;
    // The test on position 0 keeps only class names that begin with the prefix. Gold and drinks
    // share the class accquire_item and are told apart by their item id; accessories and rank
    // items have classes of their own. The 5 dollars leave no entry in this list.
    for (const auto& r : f.log.records)
        if (r.className.rfind("accquire_", 0) == 0)
            booked.push_back(r.className == "accquire_item" ? r.fields["varchar:item_id"].get<std::string>()
                                                            : r.className);
    EXPECT_EQ(booked, (std::vector<std::string>{"gold", "energy", "bp", "hbp", "stamina", "rage",
                                                "accquire_acces", "accquire_rnk"}));
    // Gold is booked first, so the front record is the gold one, and its reason is "reward_"
    // followed by the source given to ApplyReward.
    EXPECT_EQ(f.log.of("accquire_item").front().fields["varchar:reason"], "reward_Championship");
    // The last accquire_item record is the rage drink, which does not carry the source.
    EXPECT_EQ(f.log.of("accquire_item").back().fields["varchar:reason"], "unknown");
    // Index 0 is the newest receipt, and the ledger holds the same reason as the log.
    EXPECT_EQ(f.game().GetReceiptsOfGold()[0]["name"], "reward_Championship");
}

} // namespace

namespace {

// Every function the screens name exists and answers on a new player without touching the record directly;
// where a forward has a rule of its own, the rule holds.
TEST(Facade, EveryFunctionTheScreensNameAnswersOnANewPlayer) {
    // One player serves the whole test, so later numbers build on earlier calls. Calls without an
    // expectation only have to compile, link and return without throwing.
    FacadeFixture f;
    auto& g = f.game();
    const json none;
    // Takes whatever arguments a callback is given, so it fits each function below that reports
    // its result later.
    auto ignore = [](const auto&...) {};

    // The record and the fighter.
    EXPECT_EQ(g.Player_GetPlayerLevel(), 1);
    EXPECT_TRUE(g.Player_GetPlayerMainStats().contains("money"));
    EXPECT_EQ(g.Player_GetPlayerStats("dollar"), f.record().dollar);
    EXPECT_EQ(g.Player_GetCharacterID(), "pc_box");
    EXPECT_EQ(g.Player_GetFightParameters()._level, 1);
    EXPECT_EQ(g.Player_GetFriendCode(), "");
    g.Player_SetNationality("japan");
    EXPECT_EQ(g.Player_GetNationality(), "japan");
    // A braced list in a range-for needs one common element type, so these members must keep the
    // same signature; one that changes has to leave the list.
    for (auto dequeue :
         {&game::Game::Player_DequeueUnlockedMove<>, &game::Game::Player_DequeueUnlockedTraining<>,
          &game::Game::Player_DequeueUnlockedMode<>, &game::Game::Player_DequeueUnlockedSubMode<>,
          &game::Game::Player_DequeueUnlockedBusiness<>, &game::Game::Player_DequeueUnlockedAccessory<>})
        (g.*dequeue)();

    // Meters, rage, money and drinks.
    g.Player_GetMoneyReport();
    // Half a unit of rage is not yet a full meter: it reads as 0.5 here and as 50 percent below.
    EXPECT_FALSE(g.Player_AddRage(0.5));
    EXPECT_EQ(g.Player_GetRageMeter().rage, 0.5);
    EXPECT_EQ(g.Player_getRagePercent(), 50);
    g.Player_ForceFillRage();
    g.Player_ActivateRage();
    g.Player_SetRageRate(90);
    EXPECT_TRUE(g.Player_UpdateBonusStamina(1));
    EXPECT_TRUE(g.Player_UpdateBonusBattlePoint(1));
    EXPECT_TRUE(g.Player_UpdateStaminaDrink(1));
    EXPECT_TRUE(g.Player_UpdateSpiritDrink(1));
    // Taking a drink from an empty stock is refused and leaves the count at 0 instead of -1.
    EXPECT_FALSE(g.Player_UpdateHalfSpiritDrink(-1)) << "none left";
    EXPECT_EQ(f.record().halfSpiritDrink, 0);
    // The player starts without gold, so the answer and the free balance are both 4, and this is
    // the only receipt.
    EXPECT_EQ(g.UpdateGold(4, "test"), 4);
    EXPECT_EQ(g.GetGoldBalance().free, 4);
    EXPECT_EQ(g.GetReceiptsOfGold().size(), 1u);

    // Experience, rank items, training and the gym.
    EXPECT_FALSE(g.Player_UpdateBonusPoint(-1));
    // An empty set of values leaves the skills alone: Boxing still reads the fixture's 80 further
    // down.
    g.Player_UpdateBaseFightingSkills(game::StatValues{});
    // The item's worth can be asked for before one is owned. One gen_001 gives 10 points, which
    // still means rank 1, while 100 points reach rank 2.
    EXPECT_EQ(g.Player_GetOwnRankItem("gen_001"), 0);
    EXPECT_EQ(g.Player_GetRankItemPoint("gen_001"), 10);
    EXPECT_TRUE(g.Player_AddRankItem("gen_001", 1));
    g.Player_GetRankUpInfo();
    EXPECT_EQ(g.Player_GetTotalRankItemPoint(), 10);
    EXPECT_EQ(g.Player_GetCurrentRank(), 1);
    EXPECT_EQ(g.Player_GetCurrentRankInfo()->index, 1);
    EXPECT_EQ(g.RankTitle_GetRankFromPoint(100), 2);
    EXPECT_FALSE(g.RankTitle_GetRankInfo(99));
    EXPECT_GT(g.GetMaximumExp(), 0);
    EXPECT_EQ(g.Player_GetCurrentFightingSkills().self.at("Boxing"), 80);
    g.Player_GetCurrentTrainingData();
    g.Player_startLosingTrainingParametersIn();
    EXPECT_FALSE(g.Player_GetTrainingList().empty());
    EXPECT_TRUE(g.Player_GetTrainingInfo("ite_101"));
    // An unknown id is answered with a status text, not with an exception.
    EXPECT_EQ(g.Player_EngageTraining("nothing").status, "invalid training");
    EXPECT_TRUE(g.Player_GetLimitBreakInfo("Stamina"));
    EXPECT_TRUE(g.Player_BuyLimitBreak("Stamina"));
    g.Player_giveTrainingBonus("Defense", 1);
    g.Player_GetGymList();
    g.Player_UpgradeGym();
    // Writes the player's own current values back, so the setters run without giving the fighter
    // new numbers.
    g.Player_SetBaseFightingSkills(g.Player_GetCurrentFightingSkills().self);
    g.Player_SetBasePhysicalData(g.Player_GetCurrentTrainingData().current);

    // Apprentices, rivals, friends, battle counts, trophies and reviews.
    const json apprentice = {{"uid", "2002"}, {"fightingSkills", {{"self", {{"Boxing", 20}}}}}};
    // Asked before the apprentice is added, while the player has none. Once it is held, a record
    // made from the same data is answered with "downgrade".
    EXPECT_TRUE(g.Player_isWorthToAddApprentice(apprentice));
    g.ApplyReward({{"apprentice", apprentice}}, "test");
    EXPECT_EQ(g.Player_GetNumberOfApprentice(), 1);
    EXPECT_EQ(g.Player_GetNumberOfActiveApprentice(), 1);
    EXPECT_EQ(g.Player_GetApprenticesFriendsStats().nApprentices, 1);
    // Bound to a value on purpose: the change to its uid must not reach the player, who has to
    // know "2002" still.
    json copy = g.Player_GetPlayerApprenticeList();
    ASSERT_EQ(copy.size(), 1u);
    copy[0]["uid"] = "changed";
    EXPECT_TRUE(g.Player_isApprentice("2002")) << "the list handed out is a copy";
    EXPECT_TRUE(g.Player_isApprenticeActive("2002"));
    const auto record = game::MakeApprentice(apprentice, f.values());
    EXPECT_EQ(g.Player_isNewApprentice(record), "downgrade");
    g.Player_TestApprentice(record);
    // With Boxing at 20 as the only skill, the effective value and the FPI both come to 3.
    EXPECT_EQ(g.Apprentice_GetEffectiveValue(apprentice).at("Boxing"), 3);
    EXPECT_EQ(g.Apprentice_GetFPI(apprentice), 3);
    EXPECT_TRUE(g.Player_RemoveApprentice(record));
    g.Player_AddGoldReserveForBribe();
    // Adding answers 0 for a new rival and -1 for one already listed. With a single rival the
    // index is 1, not 0.
    EXPECT_EQ(g.Player_AddRival("9009"), 0);
    EXPECT_EQ(g.Player_AddRival("9009"), -1);
    EXPECT_EQ(g.Player_GetRivalIndex("9009"), 1);
    EXPECT_EQ(g.Player_GetRivalCount().first, 1);
    EXPECT_EQ(g.Player_GetBeatCount("9009"), 0);
    g.Player_IsAbleToSparToThisPlayer("9009");
    g.Player_IsAbleToSpar("9009");
    EXPECT_EQ(g.Player_RemoveRival("9009"), 0);
    EXPECT_EQ(g.Player_GetMaxAudience(), 0);
    g.Player_UpdateNoCriticalCount(false);
    g.Player_UpdateNoGuardCount(false);
    // Unknown trophy ids give empty answers, and unlocking one must be harmless to the calls that
    // follow.
    EXPECT_FALSE(g.Player_GetAchievementInfo("nothing"));
    EXPECT_FALSE(g.Player_GetAchievementStatus("nothing"));
    g.Player_UnlockAchievement("nothing");
    EXPECT_FALSE(g.Player_GetAchievementRewardInfo("nothing"));
    g.Player_CheckNewAchievement();
    g.Player_GetTrophyProgress("nothing");
    g.Player_GetReviewProgress("nothing");
    g.Player_isTimeToReview();
    g.Player_SetReviewStatus(json{{"status", "No"}});
    // Checked between setting and resetting the review status, since the reset follows at once.
    EXPECT_FALSE(g.Player_GetReviewDone().is_null());
    g.Player_ResetReviewStatus();
    g.Friend_GetFriendStats();
    g.Friend_CanSparWith("9009");
    g.Friend_DoneSparring("9009");
    g.Friend_GetFriendsList(none, ignore);
    EXPECT_FALSE(g.Player_IsFBConnected());
    g.FB_GetFriendList(ignore);

    // Quests, championships, accessories and businesses.
    g.Player_GetQuestStats();
    g.Player_GetAreaStats("area_01");
    g.Player_GetChampionshipInfo();
    // For a championship the player has not joined, -1 stands for no score and no rank.
    EXPECT_EQ(g.Player_GetChampionshipStats(10000001), "notJoined");
    EXPECT_EQ(g.Player_GetChampionshipScore(10000001), -1);
    EXPECT_EQ(g.Player_GetChampionshipRank(10000001), -1);
    g.Player_InvalidateChampionshipRank(10000001);
    g.Player_UpdateChampionshipRank(10000001);
    g.Player_Championship_GetList(ignore);
    // The price is part of the accessory itself. The glove has to stay in the player's possession
    // until the sale, so the calls that count, equip and remove it come before that.
    const json glove = {
        {"id", "rare_gloves"}, {"identifier", "g1"}, {"rarity", "rare"}, {"price", {{"dollar", 800}}}};
    g.ApplyReward({{"accessory", glove}}, "test");
    EXPECT_EQ(g.Player_GetPurchasedAccessories().size(), 1u);
    EXPECT_EQ(g.Player_GetOwnAccessoryQuantity(glove), 1);
    EXPECT_EQ(g.Player_getNumberOfGloves(), 1);
    // Counted before the glove is equipped, so the one owned is also a spare one.
    EXPECT_EQ(g.Player_GetSpareGloves().size(), 1u);
    g.Player_TestEquipment(glove);
    g.Player_EquipAccessory(glove);
    g.Player_IsAccessoryEquipped(glove);
    g.Player_GetEquippedAccessories();
    g.Player_RemoveAccessory(glove);
    g.Player_SetAccessories(std::vector<json>{});
    g.Player_IsAccessorySelectable(glove);
    EXPECT_TRUE(g.Player_SellAccessory(glove).ok());
    // Asks 99 gold of a player who was credited 4 above, so the purchase is answered with the
    // shortage.
    EXPECT_EQ(g.Player_PurchaseAccessory({{"id", "hat"}, {"price", {{"gold", 99}}}}).status,
              "No enough gold");
    g.Player_SetAppearance(json("pc_box"));
    EXPECT_TRUE(g.Player_GetBusinessInfo("biz_0001"));
    EXPECT_EQ(g.Player_BuyBusiness("biz_0001").status, "No enough dollar");
    g.Player_KickBusiness("biz_0001");
    g.Player_IsLosingEfficiency();

    // The model's features: nationalities, rosters, the accessory database and the quest data.
    EXPECT_EQ(g.GetNationalityList().size(), 26u);
    g.InitCharacterData();
    EXPECT_FALSE(g.GetBaseMorvaneCharacters().is_null());
    EXPECT_TRUE(g.Debug_GetDemoNpcList().is_object());
    EXPECT_TRUE(g.Debug_GetNpcList().is_object());
    EXPECT_FALSE(g.Accessory_GetAccessoryInfo("pc_box", "nothing"));
    EXPECT_FALSE(g.Accessory_Create("pc_box", "nothing"));
    EXPECT_TRUE(g.Accessory_isSameAccessories(glove, glove));
    // Without the downloaded database a character keeps the list it wears.
    EXPECT_EQ(g.Accessory_EquipAccessory("pc_box", {}, glove).size(), 0u);
    EXPECT_TRUE(g.Accessory_RemoveRareAccessory("pc_box", {glove}).empty());
    g.Accessory_RemoveAccessory("pc_box", {glove}, glove);
    g.Demo_GetDemoAccessoryList("pc_box");
    g.GenerateRareItem("pc_box", json::array({{{"rare", 1}}}));
    g.Debug_GiveGloves("rare");
    // The id of the first area is taken from the list, so the lookups do not depend on a fixed
    // name. The list must not be empty before index 0 is read.
    const json areas = g.Quest_GetAreaList();
    ASSERT_FALSE(areas.empty());
    const std::string first = areas[0]["id"];
    // An area that is not found becomes a null json, whose id does not match, so the test fails
    // here without throwing.
    EXPECT_EQ(g.Quest_GetAreaInfo(first).value_or(json())["id"], first);
    EXPECT_TRUE(g.Quest_GetNextArea(first));
    EXPECT_TRUE(g.Quest_GetQuestList(first));
    EXPECT_FALSE(g.Quest_GetNpcInfo("nothing"));

    // Messages, news, network caches and the clock of the foreground.
    EXPECT_TRUE(g.Message_GetMessages().empty());
    g.PostOffice_GetLatestNews(ignore);
    g.GetOpponentsByUIDs({"9009"}, ignore);
    g.Game_ClearInternalNetCache();
    // A lock of 0 holds nothing back, so saving is not put off for the rest of the test.
    g.Game_LockSavingToHDD(0);
    EXPECT_FALSE(g.GetLastEndedTime());

    // Naming and looks: only a paid change is logged.
    g.Player_SetName("Ken", true);
    EXPECT_TRUE(f.log.of("shop_name").empty());
    g.Player_SetName("Kenji", false);
    EXPECT_EQ(f.log.of("shop_name").size(), 1u);
    EXPECT_EQ(g.Player_GetPlayerStats("name"), "Kenji");
    g.Player_ResetAppearance(game::AppearanceData{"pc_ken", {}});
    EXPECT_EQ(f.log.of("shop_character").at(0).fields["varchar:chr_id"], "pc_ken");
    EXPECT_EQ(g.Player_GetCharacterID(), "pc_ken");
    g.Player_TutorialGivingAway(f.values()["FirstOutOfSpiritReward"]);
    // One drink was added near the start of this test and the tutorial reward brings the second.
    EXPECT_EQ(f.record().spiritDrink, 2);

    // The debug forwards, which exist in the simulator only.
    f.net.app.game->platform().device().environment = platform::Environment::Simulator;
    g.Debug_ControlStamina(-1);
    g.Debug_ControlBattlePoint(-1);
    g.Debug_BuyBattleTicket(1);
    EXPECT_EQ(f.record().battleTicket, 1);
    g.Debug_GiveRankingItem("gen_001");
    // One item comes from Player_AddRankItem above and one from the debug call.
    EXPECT_EQ(g.Player_GetOwnRankItem("gen_001"), 2);
    g.Debug_FullPhysicalData();
    g.Debug_ResetAllQuestProgress();
    g.Debug_PlayerAddExpToPlayer(0.5);
    g.Debug_PlayerResetRivalList();
    g.Debug_PlayerResetFriendList();

    // Only the first rival post reached the rival's news feed.
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.net.board->news("9009").size(), 1u);
    EXPECT_EQ(f.net.board->news("9009")[0]["data"], json({{"type", "Rival"}}));
}

} // namespace
