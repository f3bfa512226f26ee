/*
 * Checks the player's balances: meters, tickets, gold, dollars, drinks and the rage gauge. The
 * shared rule is that a change is refused as a whole when there is too little, and a refused one
 * leaves the balance as it was. Beyond the balance, the tests look at what a change sets off, such
 * as ledger entries, item logs, the money report, raised events and the dirty count.
 */
#include "game/player.h"
#include "playerfixture.h"

#include <gtest/gtest.h>

using game::Drink;
using gametest::PlayerFixture;
using nlohmann::json;

TEST(PlayerMoney, MetersAndTicketsStopAtTheirLimits) {
    PlayerFixture f;
    auto& p = f.started();
    const auto& r = p.record();
    // The numbers below build on this maximum, so the test stops here if it differs.
    ASSERT_EQ(r.stamina.maximum(), 15);

    EXPECT_TRUE(p.UpdateStamina(-13));
    // Refused instead of cut to what is left: the 2 stay. Gains are cut, as the 99999 below ends
    // at 15.
    EXPECT_FALSE(p.UpdateStamina(-3)); // 2 left
    EXPECT_EQ(r.stamina.val, 2);
    EXPECT_TRUE(p.UpdateStamina(99999));
    EXPECT_EQ(r.stamina.val, 15);
    EXPECT_TRUE(p.CheckBattlePoint(5));
    EXPECT_FALSE(p.CheckBattlePoint(6));
    EXPECT_FALSE(p.UpdateSparringPoint(-6));

    // Lifts the maximum and the value together, from 15 to 18.
    EXPECT_TRUE(p.UpdateBonusStamina(3));
    EXPECT_EQ(r.stamina.maximum(), 18);
    EXPECT_EQ(r.stamina.val, 18);
    // A bonus only ever raises the maximum.
    EXPECT_FALSE(p.UpdateBonusBattlePoint(-2));
    EXPECT_EQ(r.battlePoint.maximum(), 5);

    EXPECT_FALSE(p.UpdateBattleTicket(-1));
    EXPECT_TRUE(p.UpdateBattleTicket(2));
    EXPECT_TRUE(p.UpdateBattleTicket(-2));
    EXPECT_EQ(r.battleTicket, 0);
    EXPECT_GE(f.services.notificationsSet, 4);
}

TEST(PlayerMoney, GoldIsSpentFromBoughtGoldFirstAndEveryChangeReachesTheLedger) {
    const struct {
        const char* what;
        std::int64_t free, real, change;
        bool bought;
        // The total left after the change, or what is missing as a negative number: 1 + 1 held and
        // 5 asked gives -3.
        std::int64_t answer, freeAfter, realAfter;
        // The free and the bought part of the change. Spending 5 with 10 free and 3 bought takes
        // the 3 first, then 2 free, hence -2 and -3. Empty where no entry may appear.
        std::optional<std::pair<std::int64_t, std::int64_t>> ledger;
        const char* log;
    } cases[] = {
        {"spending past the bought gold", 10, 3, -5, false, 8, 8, 0, {{-2, -3}}, "consume_item"},
        {"spending within the bought gold", 10, 3, -2, false, 11, 10, 1, {{0, -2}}, "consume_item"},
        {"spending more than there is", 1, 1, -5, false, -3, 1, 1, std::nullopt, nullptr},
        {"no change", 4, 0, 0, false, 4, 4, 0, std::nullopt, nullptr},
        {"bought gold", 0, 0, 7, true, 7, 0, 7, {{0, 7}}, "accquire_item"},
        {"free gold", 0, 2, 7, false, 9, 7, 2, {{7, 0}}, "accquire_item"},
    };
    for (const auto& c : cases) {
        PlayerFixture f;
        f.sessionFile() = {{"gold", c.free}, {"gold_real", c.real}};
        auto& p = f.started();
        // Taken after started(), so that the loading does not count.
        const int dirty = p.dirtyCount();
        EXPECT_EQ(p.UpdateGold(c.change, std::nullopt, c.bought), c.answer) << c.what;
        EXPECT_EQ(p.GetBalanceOfGold().free, c.freeAfter) << c.what;
        EXPECT_EQ(p.GetBalanceOfGold().real, c.realAfter) << c.what;
        EXPECT_EQ(p.GetPlayerMainStats()["gold"], c.freeAfter + c.realAfter) << c.what;
        const json history = p.GetReceiptsOfGold();
        if (!c.ledger) {
            EXPECT_TRUE(history.empty()) << c.what;
            EXPECT_TRUE(f.services.logsOf("consume_item").empty()) << c.what;
            EXPECT_EQ(p.dirtyCount(), dirty) << c.what;
            // Rows without a ledger entry have no log name either, so the checks below cannot run
            // for them.
            continue;
        }
        ASSERT_EQ(history.size(), 1u) << c.what;
        // Stands for the missing reason passed above.
        EXPECT_EQ(history[0]["name"], "unknown");
        EXPECT_EQ(history[0]["amount_free"], c.ledger->first) << c.what;
        EXPECT_EQ(history[0]["amount_real"], c.ledger->second) << c.what;
        const auto logs = f.services.logsOf(c.log);
        ASSERT_EQ(logs.size(), 1u) << c.what;
        // Logged without its sign; the log's name tells gain from spending.
        EXPECT_EQ(logs[0]["int:amount"], std::llabs(c.change)) << c.what;
        EXPECT_GT(p.dirtyCount(), dirty) << c.what;
    }
}

TEST(PlayerMoney, DollarsAreBookedOnlyWhenTheyAreThere) {
    PlayerFixture f;
    f.sessionFile() = {{"dollar", 30}};
    f.apprentices.currentUpkeep = 40;
    auto& p = f.started();
    // A baseline, since loading may already have raised some.
    int flows = static_cast<int>(f.raisedOf("MoneyFlowChanged").size());

    // A refused change books nothing, not even in the money report.
    EXPECT_EQ(p.CheckDollar(50), -20);
    // 30 - 50 = -20, the same answer CheckDollar() gives without booking.
    EXPECT_EQ(p.UpdateDollar(0, 50), -20);
    EXPECT_EQ(p.record().dollar, 30);
    EXPECT_EQ(p.GetMoneyReport().expenditure, 0);
    EXPECT_EQ(f.raisedOf("MoneyFlowChanged").size(), static_cast<std::size_t>(flows));
    // Amounts below 0 are no income or expense: nothing is gained.
    EXPECT_LT(p.UpdateDollar(0, -100), 0);
    EXPECT_LT(p.UpdateDollar(-100, 0), 0);
    EXPECT_EQ(p.record().dollar, 30);

    EXPECT_EQ(p.UpdateDollar(100, 0, "shop"), 130);
    EXPECT_EQ(p.UpdateDollar(100, 0), 230);
    EXPECT_EQ(p.UpdateDollar(0, 30), 200);
    // Three changes were booked, but only the one with a reason is logged.
    const auto logs = f.services.logsOf("accquire_item");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0],
              (json{{"varchar:item_id", "dollar"}, {"int:amount", 100}, {"varchar:reason", "shop"}}));
    EXPECT_EQ(p.record().spend["dollar"], 30);
    EXPECT_EQ(p.GetMoneyReport().income, 200);
    EXPECT_EQ(p.GetMoneyReport().expenditure, 30);
    // The apprentices were handed the latest balance: 30 + 100 + 100 - 30.
    EXPECT_EQ(f.apprentices.budget, 200);
    // The record's expenditure is the upkeep of 40, not the 30 spent, which the money report
    // holds.
    EXPECT_EQ(p.record().expenditure, 40);
    EXPECT_EQ(f.raisedOf("MoneyFlowChanged").size(), static_cast<std::size_t>(flows + 3));
}

TEST(PlayerMoney, DrinksCountDownToZeroAndLogTheirItem) {
    const struct {
        Drink drink;
        // Points at the counter this drink must change, so one loop can check five different
        // fields.
        std::int64_t game::PlayerRecord::*count;
        const char* item;
    } drinks[] = {
        {Drink::Energy, &game::PlayerRecord::staminaDrink, "energy"},
        {Drink::Spirit, &game::PlayerRecord::spiritDrink, "bp"},
        {Drink::HalfSpirit, &game::PlayerRecord::halfSpiritDrink, "hbp"},
        {Drink::HP, &game::PlayerRecord::HPDrink, "stamina"},
        {Drink::Rage, &game::PlayerRecord::RageDrink, "rage"},
    };
    for (const auto& d : drinks) {
        PlayerFixture f;
        auto& p = f.started();
        EXPECT_TRUE(p.UpdateDrink(d.drink, 2, "shop")) << d.item;
        // More than the 2 held, so it is refused and must leave no consume_item log; the exact
        // list below would show one.
        EXPECT_FALSE(p.UpdateDrink(d.drink, -3)) << d.item;
        EXPECT_TRUE(p.UpdateDrink(d.drink, -2)) << d.item;
        const int dirty = p.dirtyCount();
        // A change of 0 is accepted and marks the record dirty, unlike in UpdateGold(), but logs
        // nothing.
        EXPECT_TRUE(p.UpdateDrink(d.drink, 0)) << d.item;
        EXPECT_GT(p.dirtyCount(), dirty) << d.item;
        EXPECT_EQ(p.record().*d.count, 0) << d.item;
        EXPECT_EQ(
            f.services.logsOf("accquire_item"),
            (std::vector<json>{{{"varchar:item_id", d.item}, {"int:amount", 2}, {"varchar:reason", "shop"}}}))
            << d.item;
        EXPECT_EQ(f.services.logsOf("consume_item"),
                  (std::vector<json>{
                      {{"varchar:item_id", d.item}, {"int:amount", 2}, {"varchar:reason", "unknown"}}}))
            << d.item;
    }
    PlayerFixture f;
    auto& p = f.started();
    EXPECT_TRUE(p.UpdateRageDrink(1));
    EXPECT_TRUE(p.UpdateHPDrink(1));
    EXPECT_EQ(p.record().RageDrink + p.record().HPDrink, 2);
}

TEST(PlayerMoney, TheRageGaugeFillsByTheMultiplier) {
    PlayerFixture f;
    f.sessionFile() = {{"rageMultiplier", 2}, {"rageMeter", {{"rage", 0}, {"maxRage", 10}}}};
    auto& p = f.started();
    // 2 * 2 = 4 of 10, which is 40 percent; the answer stays false until the gauge is full.
    EXPECT_FALSE(p.AddRage(2));
    EXPECT_EQ(p.getRagePercent(), 40);
    p.ActivateRage(); // only a full gauge empties
    EXPECT_EQ(p.GetRageMeter().rage, 4);
    // 4 + 10 * 2 passes the maximum of 10, so the gauge is full and can now be emptied.
    EXPECT_TRUE(p.AddRage(10));
    p.ActivateRage();
    EXPECT_EQ(p.getRagePercent(), 0);
    // Takes a percentage, not points: 90 percent of 10 is 9.
    p.SetRageRate(90);
    EXPECT_EQ(p.GetRageMeter().rage, 9);
    p.ForceFillRage();
    EXPECT_EQ(p.getRagePercent(), 100);
}
