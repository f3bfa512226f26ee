/*
 * Checks the business screen from the inside out: first the functions that turn money and
 * ownership into texts and row states, then the efficiency bar alone, then the whole screen driven
 * by taps in a running app. The app tests replace the shop before the screen opens, so a purchase
 * that runs short is answered from a script and leaves its name in calls. Nothing on the screen
 * moves by itself: after a tap, a scene change or a jump of the clock, frames have to run before
 * the result is looked at.
 */
#include "business/income_bar.h"
#include "business/scene_business.h"
#include "business/tableviewitem.h"
#include "shop/shop.h"
#include "support/scriptedshop.h"
#include "support/streetapp.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using support::StreetApp;

// ---- the money-flow bar ----

TEST(MoneyFlow, TheSignColourAndClockFollowTheFlow) {
    // The amount is income less upkeep: 1500 and 300 give +1,200, and 250 against 250 gives a bare
    // 0 without a clock, although 900 seconds are passed in. Seconds round up, so 59.2 shows 1:00,
    // and minutes do not roll over into hours, so 3600 shows 60:00.
    StreetApp s;
    auto& L = s.gg().Localizer;
    struct Case {
        std::int64_t income, upkeep;
        double seconds;
        business::MoneyFlow expected;
    };
    const Case cases[] = {
        {0, 0, 0, {.amount = "0"}},
        {250, 250, 900, {.amount = "0"}},
        {1500, 300, 59.2, {.amount = "+1,200", .clock = true, .time = "1:00"}},
        {100, 400, 3600, {.amount = "-300", .clock = true, .loss = true, .time = "60:00"}},
    };
    for (const auto& c : cases) {
        const auto got = business::MoneyFlowOf(L, c.income, c.upkeep, c.seconds);
        EXPECT_EQ(got.amount, c.expected.amount) << c.income << " " << c.upkeep;
        EXPECT_EQ(got.clock, c.expected.clock);
        EXPECT_EQ(got.loss, c.expected.loss);
        EXPECT_EQ(got.time, c.expected.time);
    }
    EXPECT_EQ(business::PaymentCountdown(0.2), "0:01");
    EXPECT_EQ(business::PaymentCountdown(61), "1:01");
}

// ---- the row ----

TEST(BusinessRow, StatesComeFromLockOwnership) {
    game::BusinessInfo info;
    info.locked = true;
    EXPECT_EQ(business::RowStateOf(info), business::RowState::Locked);
    info.locked = false;
    EXPECT_EQ(business::RowStateOf(info), business::RowState::Unlocked);
    // The lock is an optional with three states. Here it is emptied, neither true nor false, and
    // the owned count then makes the row a running one.
    info.locked.reset();
    info.own = 2;
    EXPECT_EQ(business::RowStateOf(info), business::RowState::Running);
}

TEST(BusinessRow, TheEfficiencyBarHidesAtZeroAndGlidesIn200ms) {
    StreetApp s;
    auto parent = s.platform().display().newGroup();
    business::EfficiencyBar bar(s.gg(), *parent, 200, 30);
    EXPECT_DOUBLE_EQ(bar.green->xScale(), 1) << "a new bar is full";
    bar.Set(0, false);
    EXPECT_FALSE(bar.green->isVisible());
    EXPECT_EQ(bar.ratio(), 0);
    bar.Set(50, false);
    EXPECT_TRUE(bar.green->isVisible());
    // Halfway through the 200 ms glide from 0 to 0.5 the bar must be under way but not there yet.
    // The wide bounds leave the easing open, and the eight frames that follow carry it past the
    // end.
    s.frames(6); // 100 ms
    EXPECT_GT(bar.green->xScale(), 0.1);
    EXPECT_LT(bar.green->xScale(), 0.45);
    s.frames(8);
    EXPECT_DOUBLE_EQ(bar.green->xScale(), 0.5);
    // A new value mid-glide: the old glide ends where it was going, the new one starts from there.
    bar.Set(90, false);
    // Two frames are about 33 ms, so the glide to 0.9 is still running when the next value comes.
    // That value, 140, is set without a glide and counts as 100.
    s.frames(2);
    bar.Set(140, true);
    EXPECT_DOUBLE_EQ(bar.green->xScale(), 1) << "capped at the maximum, at once";
    EXPECT_DOUBLE_EQ(bar.ratio(), 1);
}

// ---- the screen through the App ----

struct BusinessApp : StreetApp {
    // The shop answers as scripted.
    BusinessApp() { gg().shop = std::make_unique<support::ScriptedShop>(gg(), player()); }
    // The cast is unchecked, so gg().shop has to stay the object that the constructor put there.
    support::ScriptedShop& shop() { return static_cast<support::ScriptedShop&>(*gg().shop); }
    game::Player& player() { return app.game->model().player(); }
    // Goes straight to the screen without the hub; the 40 frames, two thirds of a second, let the
    // scene change finish.
    void goBusiness() {
        platform().scenes().gotoScene(business::kScene);
        frames(40);
    }
};

TEST(BusinessScreen, TheHubsBusinessButtonLeadsToTheRowsWithTheirIncome) {
    BusinessApp s;
    s.player().AddBusiness("biz_0001");
    s.platform().scenes().gotoScene("scene_home");
    s.frames(40);
    ASSERT_EQ(s.scene(), "scene_home");
    ASSERT_TRUE(s.tapText("BUSINESS"));
    s.frames(40);
    ASSERT_EQ(s.scene(), business::kScene);
    const auto info = s.game().Player_GetBusinessInfo("biz_0001");
    // The check also guards the reads of info below, which would otherwise go through an empty
    // result.
    ASSERT_TRUE(info && info->own == 1);
    EXPECT_TRUE(s.text("+" + std::to_string(info->income) + "/Hour")) << "the running row's income";
    EXPECT_TRUE(s.text("+" + std::to_string(info->income))) << "the money flow";
    // The back key takes BACK's route home.
    s.platform().input().queueKey(platform::Key::Back, platform::KeyPhase::Down);
    // The press gets a frame of its own before the release is queued, as with a real key.
    s.frames(1);
    s.platform().input().queueKey(platform::Key::Back, platform::KeyPhase::Up);
    s.frames(40);
    EXPECT_EQ(s.scene(), "scene_home");
}

// A row that asks for apprentices or offers Start shows them under its picture, not over it.
TEST(BusinessScreen, TheRequirementAndStartStandClearOfThePictures) {
    BusinessApp s;
    s.goBusiness();
    ASSERT_EQ(s.scene(), business::kScene);
    const auto pictures = support::findImages(s.platform().display().stage(), "data/image/business/");
    // With no pictures found the loop below would pass without comparing anything.
    ASSERT_GE(pictures.size(), 3u);
    // The comparisons are strict, so boxes that only share an edge, one ending at 100 where the
    // other begins, do not overlap.
    const auto overlap = [](const platform::Bounds& a, const platform::Bounds& b) {
        return a.xMin < b.xMax && b.xMin < a.xMax && a.yMin < b.yMax && b.yMin < a.yMax;
    };
    std::vector<platform::Bounds> parts;
    for (const char* label : {"Required", "Apprentice", "Start"})
        for (const auto* t : support::findTexts(s.platform().display(), label, false))
            parts.push_back(t->contentBounds());
    const auto* start = support::findByName(s.platform().display(), "business.start.biz_0001");
    ASSERT_TRUE(start) << "a row that can be started";
    parts.push_back(start->contentBounds());
    EXPECT_GE(parts.size(), 4u);
    for (const auto* picture : pictures) {
        // Without a least height, shrinking the pictures would be enough to keep them clear of the
        // texts.
        EXPECT_GT(picture->contentBounds().height(), 80) << "still readable: " << picture->path();
        for (const auto& part : parts)
            EXPECT_FALSE(overlap(picture->contentBounds(), part)) << picture->path();
    }
    EXPECT_TRUE(s.shot("business_rows.png"));
}

TEST(BusinessScreen, AStartShortOfDollarsBuysOnceAfterTheDollarShopAndAKickShortOfEnergyDrinksFirst) {
    BusinessApp s;
    // The player's whole balance goes in here, so that the start further down runs short of
    // dollars.
    s.player().UpdateDollar(0, s.record().dollar, "test");
    s.goBusiness();
    ASSERT_EQ(s.scene(), business::kScene);
    EXPECT_TRUE(s.text("Money Flow"));
    EXPECT_TRUE(s.text("Required")) << "the businesses that need apprentices";
    EXPECT_TRUE(s.shot("business.png"));

    // Start: the dialog shows the next income as a bare number per "Hour".
    ASSERT_TRUE(s.tapNamed("business.start.biz_0001"));
    s.frames(30);
    EXPECT_TRUE(s.text("Start Business"));
    const auto next = s.game().Player_GetBusinessInfo("biz_0001")->next;
    ASSERT_TRUE(next);
    EXPECT_TRUE(s.text(std::to_string(next->income) + " / Hour"));
    EXPECT_TRUE(s.shot("business_start.png"));

    // OK twice: one purchase; short of dollars the dollar shop opens, then the same purchase runs again.
    s.shop().answers = {support::ScriptedShop::Answer::Purchase};
    ASSERT_TRUE(s.tapNamed("business.ok"));
    // The result is left unchecked, because the button may already be gone. What counts is below:
    // one call to the shop and one business owned.
    s.tapNamed("business.ok"); // while the box closes
    s.frames(60);
    EXPECT_EQ(s.shop().calls, (std::vector<std::string>{"Open_MoneyShop"}));
    EXPECT_EQ(s.game().Player_GetBusinessInfo("biz_0001")->own, 1);
    s.frames(1);
    EXPECT_TRUE(support::findByName(s.platform().display(), "business.kick.biz_0001"))
        << "the running state within a frame";
    EXPECT_TRUE(s.text("Owned:1"));
    EXPECT_TRUE(s.shot("business_running.png"));

    // Hours later the efficiency has fallen and Kick is on; with no energy it goes through the drink bar.
    const double energy = s.record().stamina.val;
    ASSERT_TRUE(s.tapNamed("business.kick.biz_0001"));
    EXPECT_EQ(s.record().stamina.val, energy) << "no kick at full efficiency";
    // With the model's timers running, the clock jumps 12 hours in one go, and the 70 frames after
    // it, a little over a second, give the timers time to work off the jump.
    s.app.game->model().startTimers();
    s.frames(70);
    s.app.clock->advanceMs(12 * 3600 * 1000.0);
    s.frames(70);
    const double fallen = s.game().Player_GetBusinessInfo("biz_0001")->efficiency;
    ASSERT_LT(fallen, 100);
    // The cast drops the fraction, so an energy of 37.6 is passed as -37.
    s.player().UpdateStamina(-static_cast<std::int64_t>(s.record().stamina.val));
    s.shop().answers = {support::ScriptedShop::Answer::Purchase};
    ASSERT_TRUE(s.tapNamed("business.kick.biz_0001"));
    s.frames(10);
    // Only the last call is compared, since the list still holds the dollar shop from the start
    // above.
    EXPECT_EQ(s.shop().calls.back(), "Open_StaminaDrinkBar");
    EXPECT_GT(s.game().Player_GetBusinessInfo("biz_0001")->efficiency, fallen) << "kicked after the drink";
    s.frames(20);
    EXPECT_TRUE(s.shot("business_kick.png"));
}

} // namespace
