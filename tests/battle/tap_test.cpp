/*
 * Checks how a touch, timed against an opening window, becomes a damage multiplier, a critical
 * flag or a miss, for the player and for the opponent. An exchange runs in a fixed order:
 * resetTouchTime names the side, beginTouchTime gives the window's length, update moves time on
 * and closeTouch ends it, after which the result is read from the public fields. The player taps
 * through touch, while the opponent's tap comes by itself during update. Random draws are scripted
 * or seeded, so a run repeats exactly.
 */
#include "battle/tap.h"
#include "battlefixture.h"

#include <gtest/gtest.h>

using namespace battle;
using battletest::ScriptedRandom;

namespace {

struct TapFixture {
    ScriptedRandom random;
    Tap tap{battletest::shippedGameValues(), random};
};

// The multiplier grows by 0.1 over the first 1000 ms, so 500 gives 1.05 and 849 gives 1.0849. The
// last 150 ms, from 1000 up to but not including 1150, are critical at 1.2, and a later tap falls
// back to 1.1.
TEST(Tap, ThePlayersTapInAWindowOf1150Ms) {
    struct Case {
        double at;
        double nearMissDraw;
        double damage;
        bool critical;
    } cases[] = {
        {500, 0.5, 1.05, false}, {950, 0.1, 1.2, true},  {950, 0.11, 1.095, false}, {849, 0.0, 1.0849, false},
        {1000, 0.5, 1.2, true},  {1149, 0.5, 1.2, true}, {1150, 0.5, 1.1, false},   {1200, 0.5, 1.1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        TapFixture f;
        f.tap.resetTouchTime(Side::Player);
        f.tap.beginTouchTime(1150);
        f.tap.update(c.at);
        // The draw matters just short of the critical window: at 950 a draw of 0.1 still makes the
        // tap critical and 0.11 does not, while at 849 even 0.0 is no help.
        f.random.push(c.nearMissDraw);
        EXPECT_TRUE(f.tap.touch());
        f.tap.closeTouch();
        EXPECT_NEAR(f.tap.damage, c.damage, 1e-9);
        EXPECT_EQ(f.tap.critical, c.critical);
        EXPECT_TRUE(f.tap.touched);
        EXPECT_FALSE(f.tap.miss);
        EXPECT_FALSE(f.tap.listening());
    }
}

TEST(Tap, ATouchBeforeTheWindowOrNoneIsAMiss) {
    TapFixture early;
    early.tap.resetTouchTime(Side::Player);
    EXPECT_TRUE(early.tap.touch());
    early.tap.beginTouchTime(1150);
    EXPECT_FALSE(early.tap.windowOpen());
    EXPECT_FALSE(early.tap.touch()) << "the layer no longer listens";
    early.tap.update(1100);
    early.tap.closeTouch();

    TapFixture none;
    none.tap.resetTouchTime(Side::Player);
    none.tap.beginTouchTime(1150);
    none.tap.update(1200);
    none.tap.closeTouch();
    for (const Tap* t : {&early.tap, &none.tap}) {
        EXPECT_TRUE(t->miss);
        EXPECT_FALSE(t->touched);
        EXPECT_DOUBLE_EQ(t->damage, 1);
    }
}

// Updates add up: 250 leaves 750 to the critical window, 750 more opens it at 1000, and the last
// 150 closes it at 1150, where percent stays capped at 1.
TEST(Tap, TheChargeAndTheCriticalWindowAsOfTheLastUpdate) {
    TapFixture f;
    f.tap.resetTouchTime(Side::Player);
    EXPECT_EQ(f.tap.percent, 0);
    f.tap.beginTouchTime(1150);
    f.tap.update(250);
    EXPECT_DOUBLE_EQ(*f.tap.percent, 0.25);
    EXPECT_DOUBLE_EQ(*f.tap.exactTime, 750);
    EXPECT_FALSE(f.tap.criticalOpened);
    f.tap.update(750);
    EXPECT_TRUE(f.tap.criticalOpened);
    f.tap.update(150);
    EXPECT_FALSE(f.tap.criticalOpened);
    EXPECT_DOUBLE_EQ(*f.tap.percent, 1);
}

// The critical part takes 150 ms, so 149.9 is just too short. Such an exchange is neither touched
// nor missed and keeps the neutral multiplier 1.
TEST(Tap, AWindowShorterThanTheCriticalWindowLeavesTheBlowUntimed) {
    for (double window : {0.0, 100.0, 149.9}) {
        for (Side side : {Side::Player, Side::Enemy}) {
            SCOPED_TRACE(window);
            TapFixture f;
            f.tap.resetTouchTime(side, battletest::touchRow("4"));
            f.tap.beginTouchTime(window);
            EXPECT_FALSE(f.tap.windowOpen());
            f.tap.update(window);
            f.tap.closeTouch();
            EXPECT_FALSE(f.tap.miss);
            EXPECT_FALSE(f.tap.touched);
            EXPECT_DOUBLE_EQ(f.tap.damage, 1);
        }
    }
}

// The opponent's exchanges under a seed: the share of critical taps and the multipliers of the others.
struct Profile {
    double criticalShare = 0;
    double lowest = 2, highest = 0;
    int below101 = 0;
};

Profile playOpponent(const std::string& row, int exchanges) {
    SeededRandom random(2024);
    Tap tap(battletest::shippedGameValues(), random);
    Profile p;
    int criticals = 0;
    for (int i = 0; i < exchanges; ++i) {
        tap.resetTouchTime(Side::Enemy, battletest::touchRow(row));
        tap.beginTouchTime(1150);
        // 75 frames of 1000/60 ms make 1250 ms, enough to pass the whole window.
        for (int frame = 0; frame < 75 && !tap.touched; ++frame)
            tap.update(1000.0 / 60);
        tap.closeTouch();
        EXPECT_TRUE(tap.touched) << row;
        if (tap.critical) {
            ++criticals;
            continue;
        }
        p.lowest = std::min(p.lowest, tap.damage);
        p.highest = std::max(p.highest, tap.damage);
        p.below101 += tap.damage < 1.01;
    }
    p.criticalShare = static_cast<double>(criticals) / exchanges;
    return p;
}

TEST(Tap, EachProfilesCriticalFrequencyUnderASeed) {
    constexpr int n = 8000;
    struct Case {
        const char* row;
        double share;
    } cases[] = {{"1", 1.0 / 19}, {"2", 1.0 / 39}, {"3", 1.0 / 79}, {"4", 0.1}, {"npcAI_5", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const auto p = playOpponent(c.row, n);
        // For a share of 0.1 sigma is about 0.0034, so the measured share may be off by about
        // 0.0134. A share of 0 gives sigma 0 and so allows no critical tap at all.
        const double sigma = std::sqrt(c.share * (1 - c.share) / n);
        EXPECT_NEAR(p.criticalShare, c.share, 4 * sigma + 1e-12);
        if (std::string(c.row) == "4") {
            EXPECT_EQ(p.below101, n - static_cast<int>(std::lround(p.criticalShare * n)));
        }
        if (std::string(c.row) == "npcAI_5") {
            EXPECT_GE(p.lowest, 1.02);
            EXPECT_LE(p.highest, 1.03);
        }
    }
}

TEST(Tap, AnOpponentWithoutAProfileNeverTaps) {
    TapFixture f;
    f.tap.resetTouchTime(Side::Enemy, nlohmann::json{1, 2, 3});
    f.tap.beginTouchTime(1150);
    f.tap.update(1200);
    f.tap.closeTouch();
    EXPECT_TRUE(f.tap.miss);
    EXPECT_FALSE(f.tap.touch()) << "nothing listens for the opponent";
}

} // namespace

namespace {

TEST(Tap, AnOpponentsTapFromADroppedExchangeNeverReachesTheNext) {
    TapFixture f;
    f.random.push(0.95); // row 4: a critical tap near the window's end
    f.tap.resetTouchTime(Side::Enemy, battletest::touchRow("4"));
    f.tap.beginTouchTime(1150);
    f.tap.update(100);
    f.tap.closeTouch(); // the exchange is dropped (rage, skip)
    f.tap.resetTouchTime(Side::Player);
    // No window has begun for the player, so these 2000 ms would only bring out a tap left over
    // from the opponent.
    f.tap.update(2000);
    EXPECT_FALSE(f.tap.touched);
    EXPECT_TRUE(f.tap.listening());
}

} // namespace
