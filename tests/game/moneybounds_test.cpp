// Amounts from the server's tables, rewards and the player's file that are negative, missing, zero or huge
// neither create nor lose money: the shop refuses them before it spends, sums stop at the cap, and stored
// amounts come back within it.
#include "game/money.h"
#include "game/store.h"
#include "gamefixture.h"
#include "playerfixture.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using gametest::FacadeFixture;
using nlohmann::json;

// One more than this overflows a 64-bit integer, so a sum with it reaches the cap only if the code
// under test guards the addition.
constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kCap = game::money::kMax;

// Every currency and count a purchase or a reward can touch.
json wallet(FacadeFixture& f) {
    // The result is a snapshot that is compared whole, so a change in a currency the case does not
    // name fails too.
    const auto& r = f.record();
    return {{"dollar", r.dollar},           {"gold", r.gold},
            {"gold_real", r.gold_real},     {"staminaDrink", r.staminaDrink},
            {"spiritDrink", r.spiritDrink}, {"HPDrink", r.HPDrink},
            {"RageDrink", r.RageDrink},     {"battlePoint", r.battlePoint.val}};
}

// Values in changes replace those in w and are not added: gold 29 means a balance of 29. w is a
// copy, so the caller's snapshot stays as it was.
json with(json w, const json& changes) {
    for (const auto& [key, value] : changes.items())
        w[key] = value;
    return w;
}

TEST(MoneyBounds, TheShopSellsOnlyForAPriceOfZeroOrMoreAndACountAboveZero) {
    using Buy = std::int64_t (game::Game::*)(std::int64_t, std::int64_t);
    // answer is what the shop call returns: 0 for a sale, kPurchaseRefused for bad terms,
    // otherwise the gold that is missing. A price of kHuge against 30 gold is short by more than
    // the cap, so it answers kCap.
    const struct {
        const char* what;
        std::int64_t count, price, answer;
        json changes; // of the wallet, from 30 free gold
    } cases[] = {
        {"a price below 0 would pay the player", 100, -50, game::Game::kPurchaseRefused, json::object()},
        {"a count below 0 would take the gold for nothing", -3, 10, game::Game::kPurchaseRefused,
         json::object()},
        {"a count of 0 too", 0, 10, game::Game::kPurchaseRefused, json::object()},
        {"a price past any balance", 1, kHuge, kCap, json::object()},
        {"a free offer", 2, 0, 0, {{"GOODS", 2}}},
        {"a huge count stops at the cap", kHuge, 1, 0, {{"GOODS", kCap}, {"gold", 29}}},
    };
    // The shops share one signature, so each runs the same cases; the name beside it is the wallet
    // field its goods land in.
    const std::pair<Buy, const char*> shops[] = {{&game::Game::Shop_Money, "dollar"},
                                                 {&game::Game::Shop_StaminaDrink, "staminaDrink"},
                                                 {&game::Game::Shop_SpiritDrink, "spiritDrink"},
                                                 {&game::Game::Shop_HPDrink, "HPDrink"},
                                                 {&game::Game::Shop_RageDrink, "RageDrink"}};
    for (const auto& [buy, goods] : shops)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(goods) + ": " + c.what);
            FacadeFixture f;
            f.player().UpdateGold(30, "test");
            // Taken after the gold is added, so the 30 is part of the snapshot and a sale for 1
            // must show 29.
            const json before = wallet(f);
            EXPECT_EQ((f.game().*buy)(c.count, c.price), c.answer);
            json changes = json::object();
            // GOODS stands for the field of the shop at hand: the free offer through Shop_HPDrink
            // expects HPDrink at 2, while the key gold passes through as it is.
            for (const auto& [key, value] : c.changes.items())
                changes[key == "GOODS" ? goods : key] = value;
            EXPECT_EQ(wallet(f), with(before, changes));
        }
}

TEST(MoneyBounds, AShopTableRowWithoutAPriceOrWithBadNumbersSellsNothing) {
    const struct {
        const char* what;
        // The goods are amount plus bonus: 2 with -5 leaves -3 and fails, while kHuge twice is
        // past 64 bits and must arrive as kCap for the price of 1.
        json row;
        json answer; // the purchase's callback
        json changes;
    } cases[] = {
        {"no price", {{"amount", 5}}, {{"state", "failed"}}, json::object()},
        {"a price that is no number",
         {{"amount", 5}, {"price", "free"}},
         {{"state", "failed"}},
         json::object()},
        {"a price below 0", {{"amount", 5}, {"price", -1}}, {{"state", "failed"}}, json::object()},
        {"nothing to sell",
         {{"amount", 0}, {"bonus", 0}, {"price", 1}},
         {{"state", "failed"}},
         json::object()},
        {"a bonus that takes more than the amount",
         {{"amount", 2}, {"bonus", -5}, {"price", 1}},
         {{"state", "failed"}},
         json::object()},
        {"amount and bonus past the range",
         {{"amount", kHuge}, {"bonus", kHuge}, {"price", 1}},
         {{"state", "purchased"}, {"energyDrink", kCap}},
         {{"staminaDrink", kCap}, {"gold", 29}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FacadeFixture f;
        f.values()["inGameItemsForSale"]["staminaDrink"]["odd"] = c.row;
        f.player().UpdateGold(30, "test");
        const json before = wallet(f);
        // Starts as null and is read right after the call, so a purchase that does not call back
        // before returning fails the comparison.
        json answer;
        f.net.app.game->store().purchaseItem("staminaDrink", "odd", [&](const json& a) { answer = a; });
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(wallet(f), with(before, c.changes));
    }
}

TEST(MoneyBounds, RewardsAndCheckInCostsOfAnySizeStayWithinTheRange) {
    // 1e300 is past 64 bits, and its drink is left out of the expected changes: RageDrink must
    // stay as it was while both currencies reach kCap.
    const struct {
        const char* what;
        json bundle;
        json changes;
    } rewards[] = {
        {"negative", {{"dollar", -5}, {"gold", -5}, {"energyDrink", -1}}, json::object()},
        {"missing and zero", {{"dollar", nullptr}, {"gold", 0}}, json::object()},
        {"huge",
         {{"dollar", kHuge}, {"gold", kHuge}, {"rageDrink", 1e300}},
         {{"dollar", kCap}, {"gold", kCap}}},
    };
    for (const auto& c : rewards) {
        SCOPED_TRACE(c.what);
        FacadeFixture f;
        const json before = wallet(f);
        f.game().ApplyReward(c.bundle, "quest");
        f.game().ApplyReward(c.bundle, "quest"); // a second huge one stops at the cap too
        EXPECT_EQ(wallet(f), with(before, c.changes));
    }

    // A battle costs what the tuning table says; a cost below 0 or missing takes nothing and adds nothing,
    // one beyond the meter is refused.
    const struct {
        const char* what;
        json cost;
        const char* answer;
    } costs[] = {
        {"below 0", -4, "ok"}, {"missing", nullptr, "ok"}, {"huge", 1e300, "not_enough_battlepoint"}};
    for (const auto& c : costs) {
        SCOPED_TRACE(c.what);
        FacadeFixture f;
        // A null cost stands for a missing key, so the entry is erased, not set to null.
        if (c.cost.is_null())
            f.values().erase("CostOfBPForOneBattle");
        else
            f.values()["CostOfBPForOneBattle"] = c.cost;
        const json before = wallet(f);
        EXPECT_EQ(f.game().Matchmaking_CheckIntoBattle("SF", {{"uid", "2002"}}).status, c.answer);
        // The wallet includes battlePoint, so a cost of -4 that raised the meter would fail here
        // even with the answer ok.
        EXPECT_EQ(wallet(f), before);
    }
}

TEST(MoneyBounds, StoredAmountsComeBackWithinTheRangeAndABoughtPackStillArrives) {
    gametest::PlayerFixture f;
    // The amounts go into the file before started() brings up the player, so they test loading and
    // not an update.
    f.sessionFile() = {{"gold", kHuge}, {"gold_real", -7}, {"dollar", 1e300}, {"HPDrink", -2}, {"exp", -1}};
    auto& p = f.started();
    // Refers to the live record, so the checks after the credit and the spending see the new
    // balances.
    const auto& r = p.record();
    EXPECT_EQ(r.gold, kCap);
    EXPECT_EQ(r.gold_real, 0);
    EXPECT_EQ(r.HPDrink, 0);
    EXPECT_EQ(r.exp, 0);
    EXPECT_EQ(p.CheckGold(1), kCap - 1);
    EXPECT_EQ(p.CheckGold(kHuge), -kCap) << "a shortfall, however large, without overflow";
    // A negative price adds to the balance, and that sum stops at the cap as well.
    EXPECT_EQ(p.CheckDollar(-kHuge), kCap);

    // The pack's bought gold arrives; the bonus on top of free gold at the cap has no room.
    const std::string uid = *f.services.uid;
    EXPECT_EQ(p.CreditReceiptGold(uid, "google_1", 120, 20), game::ReceiptCredit::Credited);
    EXPECT_EQ(r.gold_real, 120);
    EXPECT_EQ(r.gold, kCap);
    // The cap holds for each field, not for their sum: gold at kCap and gold_real at 120 make kCap
    // + 120, and spending exactly that leaves 0.
    EXPECT_EQ(p.UpdateGold(-kCap - 120, "test"), 0) << "everything spent";
    EXPECT_EQ(r.gold + r.gold_real, 0);
}

} // namespace
