/*
 * Drives the shop's dialogs and drinks through a running game: a test opens something on the shop,
 * waits until it is up, taps a tile, Cancel or a notice, and then checks callbacks, balances,
 * store charges and tracking calls. Closings, rewards and store answers need frames to happen, so
 * the ms(), frames() and until() calls between a tap and its check are part of the test. Tests
 * that loop over a case table share one ShopApp, so balances carry over from case to case and are
 * compared with an earlier value or emptied first.
 */
#include "game/money.h"
#include "shopapp.h"
#include "tutorial/tutorial.h"

namespace {

using shoptest::ShopApp;
using Outcome = platform::PurchaseOutcome;

// What the item dialogs' callbacks did, each with whether the dialog had closed by then.
struct Record {
    std::vector<std::string> events;
    // Weak, so the record does not keep a closed box alive: a destroyed box counts as closed, as
    // does one whose group has lost its parent. While this is unset, events read "closed".
    std::weak_ptr<lib::ModalDialogBox> box;
    lib::ShopDialogs::Callback note(const std::string& what) {
        // The box is looked up when the callback runs, which lets a test set it after opening the
        // dialog. The callback holds a pointer to this record, so the record has to stay in place
        // until the dialog is finished with it.
        return [this, what] {
            auto b = box.lock();
            events.push_back(what + (b && b->group->parent() ? " open" : " closed"));
        };
    }
};

enum class Opener { Money, HP, Rage, Spirit, Stamina };

// Spirit and stamina take a single callback, which a cancel runs too; that is why their cases
// expect "done" after a cancel.
void open(ShopApp& t, Opener o, Record& r) {
    auto& s = t.shop();
    switch (o) {
    case Opener::Money: s.Open_MoneyShop(0, r.note("done"), r.note("cancel")); break;
    case Opener::HP: s.Open_HPDrinkShop(r.note("done"), r.note("cancel")); break;
    case Opener::Rage: s.Open_RageDrinkShop(r.note("done"), r.note("cancel")); break;
    case Opener::Spirit: s.Open_SpiritDrinkShop(r.note("done")); break;
    case Opener::Stamina: s.Open_StaminaDrinkShop(r.note("done")); break;
    }
}

TEST(ItemDialogs, RunTheirCallbacksAtTheirTimes) {
    struct Case {
        Opener opener;
        const char* category;
        const char* item;
        const char* field;
        bool rewardBox; // dollars show none
        // The one event expected after Cancel. "cancel open" means that the callback ran while the
        // box was still on the display.
        const char* onCancel;
    };
    const std::vector<Case> cases = {
        {Opener::Money, "dollar", "dollar_1", "dollar", false, "cancel closed"},
        {Opener::HP, "HPDrink", "hpdrink_1", "HPDrink", true, "cancel closed"},
        {Opener::Rage, "RageDrink", "ragedrink_1", "RageDrink", true, "cancel open"},
        {Opener::Spirit, "spiritDrink", "spiritdrink_1", "spiritDrink", true, "done open"},
        {Opener::Stamina, "staminaDrink", "staminadrink_1", "staminaDrink", true, "done open"},
    };
    ShopApp t;
    // One balance pays for the purchases of all the cases; a shortage would bring up the gold
    // dialog instead of finishing the purchase.
    t.player().UpdateGold(500, "test");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category);
        Record bought;
        open(t, c.opener, bought);
        ASSERT_TRUE(t.waitDialog(c.category));
        // Has to be set before the tap on a tile, or "done closed" would be recorded even with the
        // box still open.
        bought.box = t.dialog()->box;
        const auto before = t.stat(c.field);
        t.buy(c.item);
        t.ms(400);
        // With a reward box, done waits for its OK. For dollars there is no box to close, and done
        // has already run after the 400 ms.
        if (c.rewardBox) {
            EXPECT_TRUE(bought.events.empty()) << "done runs only once You Got is closed";
            ASSERT_TRUE(t.ok());
        }
        EXPECT_EQ(bought.events, std::vector<std::string>{"done closed"});
        EXPECT_GT(t.stat(c.field), before);

        // Opens the same dialog again for the cancel, with its own record so that the events of
        // the purchase do not mix in.
        Record left;
        open(t, c.opener, left);
        ASSERT_TRUE(t.waitDialog(c.category));
        left.box = t.dialog()->box;
        t.cancel();
        t.ms(400);
        EXPECT_EQ(left.events, std::vector<std::string>{c.onCancel});
        EXPECT_FALSE(t.shop().topDialog());
    }
}

TEST(ItemDialogs, ACategoryWithoutOffersOpensNothingAndEndsAsACancel) {
    ShopApp t;
    for (auto& [id, entry] : t.gg().gameValues["inGameItemsForSale"]["HPDrink"].items())
        entry["enabled"] = false;
    for (auto& [id, entry] : t.gg().gameValues["inGameItemsForSale"]["spiritDrink"].items())
        entry["enabled"] = false;
    Record hp, spirit;
    t.shop().Open_HPDrinkShop(hp.note("done"), hp.note("cancel"));
    t.shop().Open_SpiritDrinkShop(spirit.note("done"));
    t.frames(2);
    EXPECT_FALSE(t.shop().topDialog());
    // Neither record has a box, so "closed" says nothing here; what counts is which callback ran,
    // and that it ran once. HP has a cancel callback, spirit answers with its only one.
    EXPECT_EQ(hp.events, std::vector<std::string>{"cancel closed"});
    EXPECT_EQ(spirit.events, std::vector<std::string>{"done closed"});
}

TEST(ItemDialogs, AShortageOfGoldBuysGoldAndRepeatsThePurchase) {
    ShopApp t;
    Record r;
    t.shop().Open_MoneyShop(0, r.note("done"), r.note("cancel"));
    ASSERT_TRUE(t.waitDialog("dollar"));
    t.buy("dollar_2"); // 10 gold, none owned
    ASSERT_TRUE(t.waitDialog("gold"));
    // Only the packs of at least the shortage, the money dialog still under it.
    for (const auto& tile : t.dialog()->tiles)
        EXPECT_GE(tile.offer["amount"].get<int>(), 10);
    // The pack of 10 meets the shortage of 10 exactly, so it stays in the list, and comes first.
    EXPECT_EQ(t.dialog()->tiles.front().picture, 1);
    t.buy("goldbarsx10");
    // The pack brings 10 and the repeated purchase of dollar_2 takes the same 10, so the balance
    // is 10 at this point and 0 at the end.
    ASSERT_TRUE(t.until([&] { return t.run.goldReal() == 10; }));
    ASSERT_TRUE(t.ok()); // You Got 10 gold
    t.ms(400);
    EXPECT_EQ(t.stat("dollar"), 13000);
    EXPECT_EQ(t.run.goldReal(), 0);
    EXPECT_EQ(r.events, std::vector<std::string>{"done closed"});
}

TEST(GoldDialog, ActsOnEachTransactionState) {
    struct Case {
        Outcome outcome;
        // Change of purchased and free gold together: goldbarsx55_5 brings 55 and 5, so 60.
        std::int64_t credited;
        const char* shown; // a text of what opens, or none
        bool done;
    };
    const std::vector<Case> cases = {
        {Outcome::Purchased, 60, "You Got", true},
        {Outcome::Failed, 0, "The purchase could not be completed.", false},
        {Outcome::UpgradeNeeded, 0, "In-App Purchase", false},
        {Outcome::Cancelled, 0, nullptr, false},
        {Outcome::Restored, 0, nullptr, false},
    };
    ShopApp t;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        const auto before = t.run.goldReal() + t.run.goldFree();
        int done = 0, cancelled = 0;
        // Scripted before the tap, since the store answers the purchase with it.
        t.run.store->scriptPurchase(c.outcome);
        t.shop().Open_GoldBarShop(
            0, [&] { ++done; }, [&] { ++cancelled; });
        EXPECT_TRUE(t.shop().busy()) << "the store lists its packs later";
        ASSERT_TRUE(t.waitDialog("gold"));
        EXPECT_FALSE(t.shop().busy());
        t.buy("goldbarsx55_5");
        // The shop is busy twice: from the opening until the packs are listed, and from the tap on
        // a tile until the transaction has ended.
        EXPECT_TRUE(t.shop().busy());
        ASSERT_TRUE(t.until([&] { return !t.shop().busy(); }));
        t.ms(400);
        EXPECT_FALSE(t.shop().topDialog());
        EXPECT_EQ(t.run.goldReal() + t.run.goldFree() - before, c.credited);
        if (c.shown) {
            EXPECT_TRUE(t.hasText(c.shown));
            // This notice is a question, so it is answered by its No text and not by the OK
            // picture that ok() looks for. Left open, it would stand in the way of the next case.
            if (c.outcome == Outcome::UpgradeNeeded) {
                auto* no = t.exact("No");
                ASSERT_TRUE(no);
                t.tap(*no);
                t.ms(400);
            } else {
                ASSERT_TRUE(t.ok());
            }
        }
        EXPECT_EQ(done, c.done ? 1 : 0);
        // Cancelling the store's transaction is not cancelling the dialog: the dialog closes, but
        // its cancel callback stays silent for every outcome.
        EXPECT_EQ(cancelled, 0);
    }
    // A transaction the store reports later, with no gold dialog open, reaches the latest purchase's
    // callback and shows nothing.
    const auto queued = t.gg().toolkit.backButtonQueue.size();
    platform::StoreTransaction late;
    late.state = "failed";
    late.productIdentifier = "goldbarsx10";
    t.run.store->report(late);
    t.ms(1000);
    EXPECT_FALSE(t.hasText("The purchase could not be completed."));
    EXPECT_EQ(t.gg().toolkit.backButtonQueue.size(), queued);
}

// Bought gold at the cap: the pack is refused before the store charges, with the dialog's failure notice.
TEST(GoldDialog, APackPastTheGoldCapIsRefusedBeforeTheStoreCharges) {
    ShopApp t;
    // Starts at kMax, so that any pack would exceed it.
    t.player().UpdateGold(game::money::kMax, "test", true);
    int done = 0;
    t.shop().Open_GoldBarShop(0, [&] { ++done; }, {});
    ASSERT_TRUE(t.waitDialog("gold"));
    t.buy("goldbarsx55_5");
    t.ms(400);
    EXPECT_FALSE(t.shop().busy());
    EXPECT_FALSE(t.shop().topDialog());
    EXPECT_TRUE(t.hasText("The purchase could not be completed."));
    t.shot("gold_refused_at_cap");
    ASSERT_TRUE(t.ok());
    // The unchanged balance alone would not prove the refusal came first; the empty list of
    // charges does.
    EXPECT_TRUE(t.run.store->charges().empty());
    EXPECT_EQ(t.run.goldReal(), game::money::kMax);
    EXPECT_EQ(done, 0);
}

TEST(GoldDialog, NoticesRunTheCancelCallbackAndLeaveTheItemDialogOpen) {
    // The phone's own store says whether purchases are allowed; the Google adapter always allows them.
    ShopApp t("apple");
    // Purchases prohibited, reached from a shortage: the money dialog can still be cancelled afterwards.
    t.run.store->setCanMakePurchases(false);
    Record money;
    t.shop().Open_MoneyShop(0, money.note("done"), money.note("cancel"));
    ASSERT_TRUE(t.waitDialog("dollar"));
    // The player owns no gold, so this purchase leads to the gold dialog, and the notice takes its
    // place within the frames of the tap.
    t.buy("dollar_1");
    EXPECT_TRUE(t.hasText("In-app purchases are not allowed on this device."));
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.dialog());
    EXPECT_EQ(t.dialog()->id, "dollar");
    t.cancel();
    t.ms(400);
    // A single event: the refused gold purchase ran neither callback of the money dialog, so this
    // one comes from the tap on Cancel.
    EXPECT_EQ(money.events, std::vector<std::string>{"cancel closed"});

    // Gold switched off: the coming-soon notice, no tracking.
    t.gg().switches.g_bEnableShoppingGold = false;
    // Counted here because the first half of the test may already have tracked something.
    const auto tracked = t.run.tracking->calls().size();
    int cancelled = 0;
    t.shop().Open_GoldBarShop(0, {}, [&] { ++cancelled; });
    t.frames(2);
    EXPECT_TRUE(t.hasText("In-app purchases will be available in the near future."));
    // The cancel callback waits for the notice's OK: 0 while it is shown, 1 after.
    EXPECT_EQ(cancelled, 0);
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(t.run.tracking->calls().size(), tracked);
}

TEST(GoldDialog, ReportsTrackingAndOpensTheLegalPagesWithTheStore) {
    ShopApp t;
    t.shop().Open_GoldBarShop(0, {}, {});
    ASSERT_TRUE(t.waitDialog("gold"));
    t.shop().Open_HPDrinkShop({}, {});
    const auto& calls = t.run.tracking->calls();
    // Nothing has been bought and the HP dialog has not been waited for yet: asking for a dialog
    // is enough to send its event. Gold and items have events of their own.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "PT_SendEvent ev-shop-gold-google-0003"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "PT_SendEvent ev-shop-item-google-0004"), calls.end());
    ASSERT_TRUE(t.waitDialog("HPDrink"));
    t.cancel();
    t.ms(400);
    // The HP dialog was opened over the gold dialog, so cancelling it brings the gold dialog back
    // to the top.
    ASSERT_TRUE(t.dialog());
    // The owned count sums both golds.
    EXPECT_TRUE(t.hasText("Owned:0"));
    const auto links = support::findTexts(t.display(), "Payment");
    ASSERT_FALSE(links.empty());
    t.tap(*links.front());
    const auto& opened = t.run.game->platform().nativeUi().openedUrls();
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), "https://legal.example.com/fightcareer/notice?page=payment&store=google");
}

TEST(GoldDialog, WaitsForTheTutorialMessage) {
    ShopApp t;
    auto engine = tutorial::New(t.gg(), t.player());
    // Ownership moves to the game global two lines down, so the pointer is taken first; it stays
    // valid as long as the engine is kept there.
    auto* tut = engine.get();
    t.gg().Tutorial = std::move(engine);
    t.shop().Open_GoldBarShop(0, {}, {});
    t.ms(1500);
    EXPECT_FALSE(t.dialog()) << "the list is asked for once the message is closed";
    ASSERT_TRUE(tut->currentDialog() && tut->currentDialog()->getBottomButton(1));
    t.tap(*tut->currentDialog()->getBottomButton(1)->group);
    EXPECT_TRUE(t.waitDialog("gold"));
    // Fired once: the next opening goes straight on.
    t.cancel();
    t.ms(400);
    t.shop().Open_GoldBarShop(0, {}, {});
    EXPECT_TRUE(t.waitDialog("gold"));
}

} // namespace

namespace {

TEST(DrinkBars, UseADrinkOrBuyOneAndRunTheRetryOnce) {
    struct Case {
        bool stamina;
        int owned;
        bool buyInShop; // when none is owned: buy one, else cancel the shop
        // 0 only for the cancelled shop; an owned drink and a bought one both lead to one retry.
        int retries;
    };
    const std::vector<Case> cases = {
        {false, 1, false, 1}, {false, 0, true, 1}, {false, 0, false, 0}, {true, 0, true, 1}};
    ShopApp t;
    t.player().UpdateGold(100, "test");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stamina) + " owned " + std::to_string(c.owned));
        const char* field = c.stamina ? "staminaDrink" : "spiritDrink";
        // Both counts are brought to zero by subtracting what is there, so that a case starts
        // without drinks from earlier ones.
        t.player().UpdateSpiritDrink(-t.stat("spiritDrink"));
        t.player().UpdateStaminaDrink(-t.stat("staminaDrink"));
        if (c.owned)
            c.stamina ? t.player().UpdateStaminaDrink(c.owned) : t.player().UpdateSpiritDrink(c.owned);
        int retries = 0;
        auto retry = [&] { ++retries; };
        c.stamina ? t.shop().Open_StaminaDrinkBar(retry) : t.shop().Open_SpiritDrinkBar(retry);
        t.ms(300);
        ASSERT_TRUE(t.shop().drinkBar());
        if (c.owned) t.shot("drink_bar");
        // Uses a drink if one is owned, otherwise opens the shop of that drink.
        t.tap(*t.shop().drinkBar()->regenerate->group);
        t.ms(300);
        if (!c.owned) {
            ASSERT_TRUE(t.waitDialog(field));
            if (c.buyInShop) {
                t.buy(c.stamina ? "staminadrink_1" : "spiritdrink_1");
                t.ms(400);
                ASSERT_TRUE(t.ok());
            } else {
                t.cancel();
            }
        }
        EXPECT_EQ(retries, 0) << "the drink effect plays first";
        // Long enough for the effect to end. In the cancelled case the same wait shows that no
        // retry comes late.
        t.ms(shop::Shop::kEffectMs + 200);
        EXPECT_EQ(retries, c.retries);
        // A bought drink is used straight away: one comes in, one goes out.
        EXPECT_EQ(t.stat(field), 0);
    }
}

TEST(DrinksInBattle, TakeADrinkWithItsEffectOrAnswerFalse) {
    ShopApp t;
    int done = 0;
    EXPECT_FALSE(t.shop().Use_HPDrink([&] { ++done; }));
    EXPECT_FALSE(t.shop().Use_RageDrink([&] { ++done; }));
    // Waits to show that a refused drink does not run its callback later either.
    t.ms(2000);
    EXPECT_EQ(done, 0);

    t.player().UpdateRageDrink(1);
    t.player().UpdateHPDrink(1);
    EXPECT_TRUE(t.shop().Use_HPDrink([&] { ++done; }));
    // Adds 10 where the other adds 1, so a sum of 11 proves that each callback ran exactly once.
    EXPECT_TRUE(t.shop().Use_RageDrink([&] { done += 10; }));
    // The drinks are taken at the call, not at the end of the effect.
    EXPECT_EQ(t.stat("HPDrink") + t.stat("RageDrink"), 0);
    // Both effects run side by side: 100 ms before their end neither callback has run, 200 ms
    // later both have, and the rage is filled only then.
    t.ms(shop::Shop::kEffectMs - 100);
    EXPECT_EQ(done, 0);
    EXPECT_LT(t.game().Player_getRagePercent(), 100);
    t.ms(200);
    EXPECT_EQ(done, 11);
    EXPECT_GE(t.game().Player_getRagePercent(), 100);
}

} // namespace
