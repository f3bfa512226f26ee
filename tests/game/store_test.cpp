/*
 * Runs the in-game shop against a scripted store and a loopback game server. A purchase of gold
 * goes from the store's charge to the server's receipt check and then into the balance, while
 * other goods are paid for with gold at once. The world holds the folders, the ledger and the
 * receipt board, and a run is one start of the game within it; the target store has to be chosen
 * before the run is created. Answers that take time arrive over several frames, so tests wait with
 * until() before they read them.
 */
#include "game/money.h"
#include "game/shopfixture.h"

#include <gtest/gtest.h>

using nlohmann::json;
using support::ShopRun;
using support::ShopWorld;

namespace {

TEST(Store, GoldListsComeFromEachStoreSortedByPrice) {
    // Each store gets a world of its own, so no ledger or receipt carries over from one to the
    // next.
    for (std::string target : {"google", "samsung", "apple", "tizen"}) {
        SCOPED_TRACE(target);
        ShopWorld w;
        w.target = target;
        ShopRun run(w.place());
        run.startUp();
        EXPECT_EQ(run.game->store().getTargetStore(), target);
        std::string state;
        json offers;
        // "pending" means that the list comes later through the callback. The callback writes to
        // state and offers, which therefore have to live until the wait below is over.
        EXPECT_EQ(run.game->store().getProductList("gold",
                                                   [&](const std::string& s, const json& o) {
                                                       state = s;
                                                       offers = o;
                                                   }),
                  "pending");
        ASSERT_TRUE(run.until([&] { return !state.empty(); }));
        EXPECT_EQ(state, "success");
        ASSERT_EQ(offers.size(), 5u);
        // The cheapest pack comes first and the largest last. The bonus is listed apart from the
        // amount and is not part of the 650.
        EXPECT_EQ(offers[0]["amount"], 10);
        EXPECT_EQ(offers[0]["bonus"], 0);
        EXPECT_EQ(offers[4]["amount"], 650);
        EXPECT_EQ(offers[4]["bonus"], 200);
        EXPECT_EQ(offers[0]["price"], 0.99);
        EXPECT_EQ(offers[0]["localizedPrice"], "$0.99");
        EXPECT_EQ(offers[0]["bNoLocalizedPrice"], true);
        EXPECT_EQ(offers[2]["sale"], true);
    }
}

TEST(Store, TheSimulatorListsTheStandInStoresGoldWithItsPrices) {
    ShopWorld w;
    {
        // The block ends this run before the next one starts in the same world.
        ShopRun run(w.place(/*simulator=*/true));
        run.startUp();
        json offers;
        EXPECT_EQ(
            run.game->store().getProductList("gold", [&](const std::string&, const json& o) { offers = o; }),
            "pending");
        ASSERT_TRUE(run.until([&] { return offers.is_array(); }));
        ASSERT_EQ(offers.size(), 5u);
        EXPECT_EQ(offers[0]["bNoLocalizedPrice"], true);
        EXPECT_EQ(offers[0]["localizedPrice"], "$0.99");
    }
    // The phone's own store answers whether it allows purchases; the adapters always do.
    w.target = "apple";
    ShopRun run(w.place());
    // Has to be set before the list is asked for: the refusal is the return value itself, and the
    // callback is not called.
    run.store->setCanMakePurchases(false);
    bool called = false;
    EXPECT_EQ(run.game->store().getProductList("gold", [&](const auto&, const auto&) { called = true; }),
              "not allowed");
    EXPECT_FALSE(called);
}

TEST(Store, ItemsAreBoughtWithGold) {
    ShopWorld w;
    ShopRun run(w.place());
    run.startUp();
    auto& store = run.game->store();
    json offers;
    // Goods sold for gold come from the game's own table, so the list is there when the call
    // returns, with no frames to wait for.
    EXPECT_EQ(store.getProductList("dollar", [&](const std::string&, const json& o) { offers = o; }), "done");
    ASSERT_EQ(offers.size(), 3u);
    EXPECT_EQ(offers[1]["productIdentifier"], "dollar_2");
    EXPECT_EQ(offers[1]["amount"], 12000);

    // Without the third argument the gold counts as free gold, which is the balance checked at the
    // end.
    run.player().UpdateGold(30, "test");
    struct Case {
        const char* category;
        const char* id;
        const char* status;
        json result; // null: no callback
    };
    // The cases share one balance, so their order matters: the first two purchases take 13 of the
    // 30 gold, and the 17 left are too few for the third, which costs 25. "done" says only that
    // the call was answered; whether the purchase went through is in the callback's state.
    const Case cases[] = {
        {"dollar", "dollar_2", "done", {{"state", "purchased"}, {"dollar", 13000}}},
        {"HPDrink", "hpdrink_1", "done", {{"state", "purchased"}, {"staminaDrink", 1}}},
        {"staminaDrink", "staminadrink_2", "Not enough gold", nullptr},
        {"RageDrink", "ragedrink_9", "done", {{"state", "failed"}}},
        {"gold", "goldbarsx10", "done", {{"state", "failed"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        json result;
        const auto status = store.purchaseItem(c.category, c.id, [&](const json& r) { result = r; });
        EXPECT_EQ(status.status, c.status);
        EXPECT_EQ(result, c.result);
    }
    // Asked again to read the shortfall, 25 - 17 = 8. The empty callback is fine here, as this
    // refusal does not call one.
    EXPECT_EQ(store.purchaseItem("staminaDrink", "staminadrink_2", {}).shortGold, 25 - 17);
    // The pack added its 12000 to the 1000 dollars the player had before.
    EXPECT_EQ(run.player().GetPlayerStats("dollar"), 13000);
    EXPECT_EQ(run.player().GetPlayerStats("HPDrink"), 1);
    EXPECT_EQ(run.goldFree(), 17);
}

TEST(Store, LimitedTimeOffers) {
    ShopWorld w;
    ShopRun run(w.place());
    auto& store = run.game->store();
    // A reference into the live values, so each change below counts at the next call, with no
    // restart.
    auto& sale = run.gg().gameValues["inGameItemsForSale"];
    // With a category only its own offers are looked at; without one, a single sale in some
    // category is enough. An unknown category has no offer and is no error.
    EXPECT_TRUE(store.isLimitedTimeOffer("gold"));
    EXPECT_TRUE(store.isLimitedTimeOffer("dollar"));
    EXPECT_FALSE(store.isLimitedTimeOffer("HPDrink"));
    EXPECT_FALSE(store.isLimitedTimeOffer("nothing"));
    EXPECT_TRUE(store.isLimitedTimeOffer());
    // Gold is listed per store, so the entry for google, the world's target, is the one to switch
    // off.
    sale["gold"]["google"]["goldbarsx120_20"]["sale"] = false;
    sale["dollar"]["dollar_3"]["enabled"] = false; // a disabled offer is no offer
    EXPECT_FALSE(store.isLimitedTimeOffer());
    sale["RageDrink"]["ragedrink_1"]["sale"] = true;
    EXPECT_TRUE(store.isLimitedTimeOffer());
}

TEST(Store, EveryStoresPurchaseIsCreditedUnderItsIdentifier) {
    struct Case {
        const char* target;
        const char* product;
        const char* prefix;
        bool orderNo;
    };
    // The same pack of 55 with 5 on top has another product name in each store. The prefix keeps
    // transaction identifiers of different stores apart on the receipt board.
    const Case cases[] = {{"apple", "goldbarsx55_5", "apple_", false},
                          {"samsung", "000001000002", "samsung_", true},
                          {"tizen", "fcgold02", "tizen_", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        ShopWorld w;
        w.target = c.target;
        ShopRun run(w.place());
        run.startUp();
        run.buy(c.product);
        ASSERT_TRUE(run.until([&] { return run.results.size() == 1; }));
        EXPECT_EQ(run.results[0].transaction.state, "purchased");
        // The player is told 60, but the balance splits it: the 55 paid for are real gold and the
        // 5 on top are free gold.
        EXPECT_EQ(run.results[0].gold, 60);
        EXPECT_EQ(run.goldReal(), 55);
        EXPECT_EQ(run.goldFree(), 5);
        const auto payment = run.log.of("payment");
        ASSERT_EQ(payment.size(), 1u);
        EXPECT_EQ(payment[0].fields["varchar:store"], c.target);
        EXPECT_EQ(payment[0].fields.contains("text:orderNo"), c.orderNo);
        ASSERT_TRUE(run.quiet());
        // The board is read once the run is quiet, because the result can reach the player before
        // the server has heard that the receipt is redeemed.
        const std::string id = std::string(c.prefix) + run.results[0].transaction.identifier;
        ASSERT_TRUE(w.board->entry(id));
        EXPECT_EQ(w.board->entry(id)->state, gameserver::ReceiptBoard::State::Redeemed);
    }
}

TEST(Store, OtherOutcomesAreReportedOnceAndFinished) {
    ShopWorld w;
    ShopRun run(w.place());
    run.startUp();
    const std::pair<platform::PurchaseOutcome, const char*> outcomes[] = {
        {platform::PurchaseOutcome::Cancelled, "cancelled"},
        {platform::PurchaseOutcome::Failed, "failed"},
        {platform::PurchaseOutcome::Restored, "restored"},
        {platform::PurchaseOutcome::UpgradeNeeded, "iap upgrade needed"}};
    for (const auto& [outcome, state] : outcomes) {
        // The script is set right before each purchase, so each outcome belongs to the purchase
        // that follows it.
        run.store->scriptPurchase(outcome);
        run.buy("goldbarsx10");
    }
    // A purchased product that is no gold pack.
    run.store->report({.state = "purchased", .productIdentifier = "pack_of_cards", .identifier = "x1"});
    ASSERT_TRUE(run.until([&] { return run.results.size() == 5; }));
    // The five results are in; the extra frames give a second report of one of them time to show
    // up.
    run.frames(30);
    ASSERT_EQ(run.results.size(), 5u);
    const char* expected[] = {"cancelled", "failed", "restored", "iap upgrade needed", "failed"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(run.results[i].transaction.state, expected[i]);
        EXPECT_EQ(run.results[i].gold, 0);
    }
    // None of these outcomes leaves a receipt behind or asks the server, not even the product
    // reported as purchased.
    EXPECT_TRUE(run.game->iapReceipts().Pending().empty());
    EXPECT_EQ(w.board->checks(), 0u);
    // The transaction that failed for its unknown product is still finished with the store, and
    // only once.
    EXPECT_EQ(std::count(run.store->log().begin(), run.store->log().end(), "finish x1"), 1);
}

// The simulator buys from the stand-in store: its signed receipt passes the loopback server's check.
TEST(Store, TheSimulatorsPurchaseGoesThroughTheStandInStoresSignedReceipt) {
    ShopWorld w;
    ShopRun run(w.place(/*simulator=*/true));
    run.startUp();
    run.buy("goldbarsx10");
    ASSERT_TRUE(run.until([&] { return run.results.size() == 1; }));
    EXPECT_EQ(run.results[0].transaction.state, "purchased");
    EXPECT_NE(run.results[0].transaction.receipt, "receipt");
    EXPECT_EQ(run.results[0].gold, 10);
    // The result may come before the gold is in the balance, so this waits for the balance as
    // well.
    ASSERT_TRUE(run.until([&] { return run.goldReal() == 10; }));
    EXPECT_EQ(w.board->checks(), 1u);
    EXPECT_EQ(std::count(run.store->log().begin(), run.store->log().end(), "purchase goldbarsx10"), 1);
    EXPECT_EQ(run.store->charges().size(), 1u);
}

// A pack that the balance cannot take whole, beside the packs that wait for the server, is refused before
// the store charges for it: the purchase fails at once, with no charge and no receipt.
TEST(Store, APackPastTheGoldCapIsRefusedBeforeTheStoreCharges) {
    constexpr std::int64_t kMax = game::money::kMax;
    struct Case {
        std::int64_t real, free;
        const char* product;
        bool refused;
    };
    // Real and free gold have a cap each. From kMax - 9 ten more would be one too many, while kMax
    // - 10 is filled exactly. A full free balance stops a pack with a bonus but not one without.
    const Case cases[] = {
        {kMax, 0, "goldbarsx10", true},       {kMax - 9, 0, "goldbarsx10", true},
        {kMax - 10, 0, "goldbarsx10", false}, {0, kMax, "goldbarsx120_20", true}, // the bonus would be lost
        {0, kMax, "goldbarsx10", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.real) + " " + std::to_string(c.free) + " " + c.product);
        ShopWorld w;
        ShopRun run(w.place());
        run.startUp();
        run.player().UpdateGold(c.real, "test", true);
        run.player().UpdateGold(c.free, "test");
        run.buy(c.product);
        if (c.refused) {
            // No frame has run since buy(), so the refusal has to be there when the call returns.
            // The frames below then show that no charge follows later.
            ASSERT_EQ(run.results.size(), 1u) << "at once";
            EXPECT_EQ(run.results[0].transaction.state, "failed");
            EXPECT_EQ(run.results[0].gold, 0);
            run.frames(30);
            EXPECT_TRUE(run.store->charges().empty());
            EXPECT_EQ(w.board->checks(), 0u);
        } else {
            ASSERT_TRUE(run.until([&] { return run.results.size() == 1; }));
            EXPECT_EQ(run.results[0].transaction.state, "purchased");
            EXPECT_EQ(run.store->charges().size(), 1u);
        }
        EXPECT_EQ(run.goldReal(), c.refused ? c.real : game::money::add(c.real, 10));
    }

    // A pack paid for and waiting for the server counts as credited.
    ShopWorld w;
    // The server answers but its verdict is an error, so the pack stays paid for and uncredited.
    // It has to be set before the purchase, which would otherwise be credited.
    w.scriptCheck("ok", "error");
    ShopRun run(w.place());
    run.startUp();
    // There is room for 15: the first pack fits, but with its 10 still pending only 5 remain, so
    // the second pack of 10 is refused although the balance itself has not changed.
    run.player().UpdateGold(kMax - 15, "test", true);
    run.buy("goldbarsx10");
    ASSERT_TRUE(run.until([&] { return run.results.size() == 1; }));
    ASSERT_EQ(run.game->game().Shop_GetPendingGold(), 10);
    run.buy("goldbarsx10");
    ASSERT_EQ(run.results.size(), 2u);
    EXPECT_EQ(run.results[1].transaction.state, "failed");
    EXPECT_EQ(run.store->charges().size(), 1u);
}

TEST(Store, InitShopStartsTheStoreOncePerRun) {
    ShopWorld w;
    ShopRun run(w.place());
    run.startUp();
    // The start-up has already started the store, so this second call must not add another "init"
    // to its log.
    run.game->store().Init_Shop();
    EXPECT_EQ(std::count(run.store->log().begin(), run.store->log().end(), "init google"), 1);
    // A store that serves none is not started.
    ShopWorld none;
    // With this target the log stays empty: not even the start of a store is written to it.
    none.target = "none";
    ShopRun other(none.place());
    other.startUp();
    EXPECT_TRUE(other.store->log().empty());
}

} // namespace
