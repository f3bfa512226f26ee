/*
 * Plays recruiting and battle-point shortages through a running StreetApp, tapping dialogs and
 * comparing the player's record before and after. The recruiting tests fill the apprentice slots,
 * request a street fight, check it out as won and pass the resulting offer on to a bribe. Frames
 * must be pumped between steps, since scenes and dialogs advance with them. The last test needs no
 * app: it calls the gift routine directly with callbacks that log their order.
 */
#include "lib/sceneex.h"
#include "profile/rewards.h"
#include "support/endoffight.h"
#include "support/scriptedshop.h"
#include "support/streetapp.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using support::StreetApp;

// A rookie stronger than the pupils, so that the player wants him with every slot taken.
json strongRookie(StreetApp& s) {
    // He gets the player's own level; only the Boxing value is raised above what the helper gives.
    auto rookie = support::streetFighter("501", s.record()._level);
    rookie["fightingSkills"]["self"]["Boxing"] = 2000;
    return rookie;
}

// Fights in an empty battle scene whose winner is always willing to join.
void readyToRecruit(StreetApp& s) {
    // Must run before the fight is requested. The scene factory holds gg by reference, so the
    // StreetApp has to outlive it.
    auto& gg = s.gg();
    gg.engine.scenes().registerScene("battle.scene_battle4",
                                     [&gg] { return std::make_unique<lib::SceneEx>(gg); });
    // A one-entry table: the bracket reaching to level 9999 covers the test player, and a chance
    // of 1 takes the luck out of the offer.
    gg.gameValues["RecruitingChance"] = json::array({{{"tillLevel", 9999}, {"chance", 1}}});
}

// A won street fight with every slot taken: Bribe asks for room, the player lets an apprentice go from the
// list, and the fighter joins; the roster, the money and the slots hold after a restart.
TEST(RecruitWithFullSlots, ABribeAfterAFightLandsOnceTheListHasFreedASlot) {
    StreetApp s;
    auto& gg = s.gg();
    readyToRecruit(s);
    gg.gameValues["ThinkingTime"] = {{"Convince", 0}, {"Bribe", 0}};
    // The restart at the end reads the result back from the save, so the saving lock is set to 0
    // before anything changes.
    s.game().Game_LockSavingToHDD(0);
    auto& p = s.app.game->model().player();
    p.UpdateGold(500, "test");
    s.fillSlotsWithPupils();
    const auto slots = p.GetApprenticesFriendsStats();
    auto before = s.roster();
    // Read while he is still on the roster: his price, name and uid are needed after he is gone.
    const json dismissed = s.firstToRemove();
    const std::int64_t price = dismissed.value("sellingPrice", std::int64_t{0});
    // With a price of 0 the later check on dollars would pass even if nothing had been paid back.
    ASSERT_GT(price, 0);

    const auto rookie = strongRookie(s);
    s.app.game->checkIn().RequestStartBattle("SF", rookie, "scene_home");
    s.frames(60);
    const auto offer = gg.launch.checkOutBattle({{"win", true}, {"healthPercent", 80}, {"match", 1}});
    ASSERT_TRUE(offer.is_object());
    gg.opponent = rookie;
    auto& cards = s.app.game->opponentCards();
    auto box = cards.openOpponentDataDialog(rookie, std::string("PossibleApprentice"), offer,
                                            {.eventToClose = "closeOpponentView"});
    s.frames(40);
    // Both kinds of gold are summed, so the checks hold whichever of them the bribe is taken from.
    const auto gold = s.record().gold + s.record().gold_real;
    const auto dollars = s.record().dollar;
    s.tapObject(*cards.cardOf(*box)->getButton("Bribe _Button")->group);
    s.frames(40);
    // With 4 of 4 slots taken, for example, the text looked for is "Apprentice 4/4".
    const std::string count =
        "Apprentice " + std::to_string(slots.nApprentices) + "/" + std::to_string(slots.nMaxApprentices);
    ASSERT_TRUE(s.text(count)) << "the need-space question";
    EXPECT_EQ(s.record().gold + s.record().gold_real, gold) << "nothing paid before there is room";
    ASSERT_TRUE(s.tapText("YES"));
    s.frames(40);
    EXPECT_TRUE(s.shot("recruit_removallist.png"));
    s.dismissFromRemovalList(dismissed.value("name", ""));
    // A failed ASSERT inside a helper leaves only that helper, so the test has to stop itself
    // here.
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(s.record().dollar, dollars + price) << "the selling price paid back";
    EXPECT_LT(s.record().gold + s.record().gold_real, gold) << "then the bribe";
    s.confirmRecruitSuccess();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(box->isGone());
    // The rewards are booked after the join, so the roster check below also shows that they do not
    // add the recruit a second time.
    s.game().Matchmaking_GetRewards(s.app.game->checkIn().currentTicket(), json{{"win", true}});
    // The uid must be present, since erase needs a real element. Sorting afterwards puts "501" in
    // its place for the element-by-element comparison.
    before.erase(std::find(before.begin(), before.end(), dismissed.value("uid", "")));
    before.push_back("501");
    std::sort(before.begin(), before.end());
    EXPECT_EQ(s.roster(), before);
    const auto money = std::pair{s.record().dollar, s.record().gold + s.record().gold_real};
    s.frames(5); // the save passes

    s.restart();
    EXPECT_EQ(s.roster(), before);
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_EQ((std::pair{s.record().dollar, s.record().gold + s.record().gold_real}), money);
    const auto after = s.app.game->model().player().GetApprenticesFriendsStats();
    EXPECT_EQ(after.nApprentices, slots.nMaxApprentices) << "the freed slot is the newcomer's";
}

// A won fight with every slot taken: YES, then the list closed without a dismissal lets the recruit fail
// and costs nothing.
TEST(RecruitWithFullSlots, AListClosedWithoutADismissalEndsInTheFailDialog) {
    StreetApp s;
    auto& gg = s.gg();
    readyToRecruit(s);
    s.app.game->model().player().UpdateGold(500, "test");
    s.fillSlotsWithPupils();
    const auto before = s.roster();
    const auto rookie = strongRookie(s);
    s.app.game->checkIn().RequestStartBattle("SF", rookie, "scene_home");
    s.frames(60);
    const auto offer = gg.launch.checkOutBattle({{"win", true}, {"healthPercent", 80}, {"match", 1}});
    ASSERT_TRUE(offer.is_object());
    const auto gold = s.record().gold + s.record().gold_real;
    // The bribe goes straight to the check-in here, without an opponent card.
    s.app.game->checkIn().Bribe(rookie, offer);
    s.frames(40);
    ASSERT_TRUE(s.tapText("YES"));
    s.frames(40);
    auto list = s.app.game->removalList().box();
    // Tests the list before its button, so a list that never opened fails the test instead of
    // being dereferenced.
    ASSERT_TRUE(list && list->closeButton);
    s.tapObject(*list->closeButton);
    s.frames(40);
    EXPECT_TRUE(support::findByName(s.platform().display(), "recruitfail.button"))
        << "the recruit-fail dialog";
    EXPECT_EQ(s.record().gold + s.record().gold_real, gold);
    EXPECT_EQ(s.roster(), before);
}

// Out of battle points for the first time: the tutorial's message, then the gift shown with what it holds and
// booked once, then the spirit-drink offer; the next shortage goes to the offer at once.
TEST(OutOfBattlePoints, TheFirstShortageShowsTheGiftAndCreditsItOnce) {
    StreetApp s;
    auto scripted = std::make_unique<support::ScriptedShop>(s.gg(), s.app.game->model().player());
    // Ownership moves to gg on the next line; this pointer stays usable as long as gg keeps that
    // shop.
    auto* shop = scripted.get();
    s.gg().shop = std::move(scripted);
    s.platform().events().dispatch("rightAfterUIDLoaded"); // the user's tutorial engine
    ASSERT_TRUE(s.gg().Tutorial);
    auto& p = s.app.game->model().player();
    // Subtracts exactly what is there: 12 points get an update of -12, leaving 0. The cast comes
    // first so that the negation is done on a signed number.
    p.UpdateBattlePoint(-static_cast<std::int64_t>(s.record().battlePoint.val));
    const auto drinks = s.record().spiritDrink;
    const auto rookie = support::streetFighter("501", s.record()._level);
    s.app.game->checkIn().RequestStartBattle("SF", rookie, "scene_home");
    s.frames(40);
    ASSERT_TRUE(s.text("gift")) << "the tutorial's message";
    EXPECT_EQ(s.record().spiritDrink, drinks) << "not before the message is read";
    ASSERT_TRUE(s.tapOk());
    s.frames(40);
    ASSERT_TRUE(s.text("Got")) << "You Got";
    EXPECT_EQ(s.record().spiritDrink, drinks + 1);
    EXPECT_TRUE(shop->calls.empty()) << "the offer waits for the gift's box";
    EXPECT_TRUE(s.shot("outofspirit_gift.png"));
    ASSERT_TRUE(s.tapOk());
    s.frames(40);
    EXPECT_EQ(shop->calls, std::vector<std::string>{"Open_SpiritDrinkBar"});
    EXPECT_EQ(s.record().spiritDrink, drinks + 1);

    // Points are still at 0, so this is the second shortage: the log grows from one call to two
    // while the drinks stay at one extra.
    s.app.game->checkIn().RequestStartBattle("SF", rookie, "scene_home");
    s.frames(40);
    EXPECT_FALSE(s.text("Got"));
    EXPECT_EQ(shop->calls.size(), 2u) << "the offer at once";
    EXPECT_EQ(s.record().spiritDrink, drinks + 1);
}

// The battle's own tutorial and gift box go through the same steps.
TEST(OutOfBattlePoints, AStepThatDoesNotFireOrAnEmptyGiftGoesOnAtOnce) {
    struct Case {
        const char* what;
        bool fires;
        json gift;
        std::vector<std::string> calls;
    };
    // "spent" has a gift but no tutorial step, so nothing is given; "no gift" runs the step and
    // skips the box. The final "then" is expected once in each case.
    const Case cases[] = {
        {"fires", true, {{"spiritDrink", 1}}, {"step", "give", "then"}},
        {"spent", false, {{"spiritDrink", 1}}, {"then"}},
        {"no gift", true, json::object(), {"step", "then"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> calls;
        const json values = {{"FirstOutOfSpiritReward", c.gift}};
        profile::rewards::GiftWays ways{.tutorial =
                                            [&](std::string_view, std::function<void()> continuation) {
                                                // The continuation is not called here, so "then" can
                                                // only come from the routine reacting to false.
                                                if (!c.fires) return false;
                                                calls.push_back("step");
                                                continuation();
                                                return true;
                                            },
                                        .giveAndShow =
                                            [&](const json& gift, std::function<void()> onClosed) {
                                                EXPECT_EQ(gift, c.gift);
                                                calls.push_back("give");
                                                // Reports the box as closed at once, which lets
                                                // "then" follow "give" within the same call.
                                                onClosed();
                                            }};
        // The callbacks run inline, so the log is complete when this returns and can be compared
        // without pumping frames.
        profile::rewards::giftOnFirstShortage(values, "1stOutOfSpirit", "FirstOutOfSpiritReward", ways,
                                              [&] { calls.push_back("then"); });
        EXPECT_EQ(calls, c.calls) << c.what;
    }
}

} // namespace
