/*
 * Checks a fighter's health bar, where the value and its picture move apart: setDeltaHP or recover
 * changes the HP at once, wakeup starts the animation and update brings the bands to the new
 * value. Being alive follows the drained picture, not the number. The tests also pin the safety
 * net, which can cut down a killing blow before it is applied; asking for that result and applying
 * it are separate calls.
 */
#include "battle/hpbar.h"
#include "battlefixture.h"

#include <gtest/gtest.h>

using namespace battle;
using battletest::ScriptedRandom;

namespace {

struct RecordingView final : HpBarView {
    // Bands are shares from 0 to 1, so -1 means that nothing has been shown yet.
    double yellow = -1, blue = -1;
    bool low = false;
    std::string number;
    void showBands(double y, double b) override {
        yellow = y;
        blue = b;
    }
    void showLowHealth(bool shown) override { low = shown; }
    void showNumber(std::int64_t hp, std::int64_t max) override {
        number = std::to_string(hp) + "/" + std::to_string(max);
    }
};

game::FightParameters body(std::int64_t stamina, std::int64_t defense) {
    return battletest::fighter({}, {{"Stamina", stamina}, {"Defense", defense}});
}

struct Bar {
    // The draws and the switch come before the bar because its constructor receives them. The
    // callback holds this object's address, so a Bar must stay where it was built.
    ScriptedRandom random;
    bool forced = false;
    HpBar bar;
    explicit Bar(std::int64_t stamina, std::int64_t defense = 0, std::int64_t hp = -1)
        : bar(body(stamina, defense), battletest::shippedGameValues(), random, [this] { return forced; }) {
        if (hp < 0) return;
        // Lowers a full bar to the wanted HP and lets it drain to the end, so tests start with no
        // animation pending. A negative hp keeps the bar full.
        bar.setDeltaHP(hp - stamina);
        bar.wakeup();
        bar.update(10000);
    }
};

std::tuple<std::int64_t, std::int64_t, std::int64_t, bool> asTuple(const NetResult& r) {
    return {r.toApply, r.effective, r.left, r.netted};
}

TEST(HpBar, TheSafetyNetCases) {
    using T = std::tuple<std::int64_t, std::int64_t, std::int64_t, bool>;
    struct Case {
        const char* name;
        std::int64_t maxHp, defense, hp, blow;
        // Three states: false is a drawn blow on the player, true a special move, and empty a
        // drawn blow on the opponent. Only the first can be saved by a draw.
        std::optional<bool> special;
        double draw;
        bool forced;
        T result;
    } cases[] = {
        {"above half, a lucky draw: left 20", 100, 20, 60, 70, false, 0.1, false, T{40, 40, 20, true}},
        {"an unlucky draw", 100, 20, 60, 70, false, 0.09, false, T{70, 60, 0, false}},
        {"not above half", 100, 20, 50, 70, false, 0.9, false, T{70, 50, 0, false}},
        {"a drawn blow on the opponent", 100, 20, 60, 70, std::nullopt, 0.9, false, T{70, 60, 0, false}},
        {"a special move", 100, 20, 60, 70, true, 0.9, false, T{70, 60, 0, false}},
        {"defense at twice the stamina", 100, 200, 60, 70, false, 0.999, false, T{70, 60, 0, false}},
        {"a blow that leaves some", 100, 20, 60, 30, false, 0.9, false, T{30, 30, 30, false}},
        {"forced, whatever the odds", 100, 200, 40, 70, std::nullopt, 0, true, T{20, 20, 20, true}},
        {"forced at 10 of 100 takes nothing", 100, 20, 10, 70, false, 0.9, true, T{0, 0, 10, true}},
        {"a bar of 2 cannot be saved", 2, 0, 2, 5, false, 0.9, false, T{2, 2, 0, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bar b(c.maxHp, c.defense, c.hp);
        b.forced = c.forced;
        b.random.push(c.draw);
        EXPECT_EQ(asTuple(b.bar.calcEffectiveDamage(c.blow, c.special)), c.result);
        EXPECT_EQ(b.bar.HP(), c.hp) << "asking changes nothing";
    }
}

TEST(HpBar, ABlowDrainsOnScreenAtTwoBarsASecond) {
    Bar b(100, 0, 40);
    RecordingView view;
    b.bar.setView(&view);
    b.bar.setDeltaHP(-30);
    // Blue jumps to the new value while yellow stays behind and drains after wakeup.
    EXPECT_DOUBLE_EQ(view.blue, 0.1);
    EXPECT_DOUBLE_EQ(view.yellow, 0.4);
    EXPECT_TRUE(b.bar.isAlive());
    bool done = false;
    b.bar.wakeup([&] { done = true; });
    // Two bars a second is 0.2 HP per ms here, so the 30 HP need 150 ms: 50, 99 and the final 1.
    b.bar.update(50); // 10 HP drained: the band shows 30 %
    EXPECT_TRUE(view.low);
    b.bar.update(99);
    EXPECT_FALSE(done);
    b.bar.update(1);
    EXPECT_TRUE(done);
    EXPECT_FALSE(b.bar.isActive());
    EXPECT_DOUBLE_EQ(view.yellow, 0.1);
}

TEST(HpBar, ALethalBlowCountsAsAliveUntilItHasDrained) {
    Bar b(100, 0, 20);
    b.bar.setDeltaHP(-50);
    EXPECT_EQ(b.bar.HP(), 0);
    // The blow of 50 is cut to the 20 HP that were left.
    EXPECT_EQ(b.bar.damage(), 20);
    EXPECT_TRUE(b.bar.isAlive());
    b.bar.wakeup();
    b.bar.update(100);
    EXPECT_FALSE(b.bar.isAlive());
}

TEST(HpBar, ADrinkFillsTheBarInFourHundredAndFiftyMilliseconds) {
    Bar b(100, 0, 10);
    RecordingView view;
    b.bar.setView(&view);
    b.bar.recover(b.bar.MaxHP());
    EXPECT_EQ(b.bar.HP(), 100);
    EXPECT_DOUBLE_EQ(view.blue, 0.1);
    b.bar.wakeup();
    b.bar.update(1000.0 / 60);
    EXPECT_EQ(view.number, "100/100");
    // Stops at 449 ms, then goes to 451. The missing 90 HP take 450 ms, the same two bars a second
    // as a drain; the margin keeps the fraction of a frame from deciding the test.
    b.bar.update(449 - 1000.0 / 60);
    EXPECT_TRUE(b.bar.isActive());
    b.bar.update(2);
    EXPECT_FALSE(b.bar.isActive());
    EXPECT_DOUBLE_EQ(view.blue, 1);
}

TEST(HpBar, AWokenBarWithNothingPendingCompletesOnTheNextStep) {
    Bar b(100);
    int done = 0;
    // The callback waits for the next update even with nothing to drain, and fires once.
    b.bar.wakeup([&] { ++done; });
    EXPECT_TRUE(b.bar.isActive());
    b.bar.update(16);
    EXPECT_EQ(done, 1);
    b.bar.update(16);
    EXPECT_EQ(done, 1);
}

TEST(HpBar, PercentsAreExactAndFloored) {
    Bar b(200, 0, 199);
    EXPECT_DOUBLE_EQ(b.bar.getHPPrecisePercent(), 99.5);
    EXPECT_EQ(b.bar.getHPPercent(), 99);
}

TEST(HpBar, AFighterWithoutStaminaStandsForOneBlow) {
    Bar b(0, 50);
    // Stamina 0 becomes a bar of 1, which keeps the percentages and the net's chance clear of a
    // division by zero.
    EXPECT_EQ(b.bar.MaxHP(), 1);
    EXPECT_DOUBLE_EQ(b.bar.getHPPrecisePercent(), 100);
    EXPECT_DOUBLE_EQ(b.bar.safetyNetChance(), 1);
    const auto hit = b.bar.calcEffectiveDamage(1, false);
    // The net is certain here, yet a fifth of 1 HP comes to 0, so the blow still kills.
    EXPECT_EQ(hit.left, 0);
    // Damage results are positive and the bar takes a signed change, hence the minus.
    b.bar.setDeltaHP(-hit.toApply);
    b.bar.wakeup();
    b.bar.update(1000);
    EXPECT_FALSE(b.bar.isAlive());
    EXPECT_EQ(b.bar.getHPPercent(), 0);
}

} // namespace
