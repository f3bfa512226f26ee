/*
 * Drives an energy meter and a rage gauge by hand and checks the numbers after each step. The
 * meter reads no clock: Update is handed a server time and a tuning table, books the points
 * regenerated since the stored updatedTime, then applies the change. An updatedTime of 0 means a
 * stopped clock, the state of a full meter. Waits are held in seconds at normal speed, and
 * CloneForRead turns them into the real seconds left.
 */
#include "game/energy.h"
#include "game/rage.h"

#include <gtest/gtest.h>

namespace {

using game::EnergyMeter;
using nlohmann::json;

const json kTuning = {{"StaminaRegenerationSec", 240}};

// A full stamina meter of 15, spent to `val` at time 1000.
EnergyMeter spentTo(double val) {
    auto m = EnergyMeter::New(15, 15, 240, "StaminaRegenerationSec");
    // Spending from full sets updatedTime to 1000, and the tests count from there. With val 15 the
    // change is 0 and the meter stays full.
    m.Update(val - 15, 1000, kTuning);
    return m;
}

TEST(EnergyMeterTest, NewMeterIsFullAndStopped) {
    auto m = EnergyMeter::New(15, 15, 240, "StaminaRegenerationSec");
    EXPECT_EQ(m.val, 15);
    EXPECT_EQ(m.secToRegen, 240);
    EXPECT_EQ(m.regenerationRate, 240);
    EXPECT_EQ(m.updatedTime, 0);
    EXPECT_EQ(m.regenerationSpeed, 1);
}

TEST(EnergyMeterTest, SpendingFromFullStartsTheClockWithAFullInterval) {
    auto m = spentTo(12);
    EXPECT_EQ(m.val, 12);
    EXPECT_EQ(m.updatedTime, 1000);
    EXPECT_EQ(m.secToRegen, 240);
    EXPECT_EQ(m.secToFull, 3 * 240);
}

TEST(EnergyMeterTest, SpendLimits) {
    struct Case {
        double spend;
        bool ok;
        double val;
    };
    // The meter holds 5 and regenerates one point by the time of the spend.
    for (const auto& c : {Case{-6, true, 0}, Case{-7, false, 6}, Case{-1, true, 5}}) {
        // At 1240 the meter holds 6: spending 6 leaves 0, spending 7 is refused and leaves 6,
        // spending 1 leaves 5.
        auto m = spentTo(5);
        const auto r = m.Update(c.spend, 1000 + 240, kTuning);
        EXPECT_EQ(r.ok, c.ok) << c.spend;
        EXPECT_EQ(r.val, c.val) << c.spend;
        EXPECT_EQ(m.val, c.val) << c.spend;
        // A refused spend still books the regeneration up to now.
        EXPECT_EQ(m.updatedTime, 1240) << c.spend;
    }
}

TEST(EnergyMeterTest, RegeneratesAcrossALongAbsence) {
    auto m = spentTo(0);
    // Five points and 100 s of the sixth.
    m.Update(0, 1000 + 5 * 240 + 100, kTuning);
    EXPECT_EQ(m.val, 5);
    EXPECT_EQ(m.secToRegen, 140);
    // Ten points are missing: the one under way needs 140 s more, the nine after it 240 s each.
    EXPECT_EQ(m.secToFull, 9 * 240 + 140);

    // Three points short and ten intervals away: full, stopped.
    auto n = spentTo(12);
    n.Update(0, 1000 + 10 * 240, kTuning);
    EXPECT_EQ(n.val, 15);
    EXPECT_EQ(n.secToFull, 0);
    EXPECT_EQ(n.updatedTime, 0);
    EXPECT_EQ(n.secToRegen, 240);
}

TEST(EnergyMeterTest, APointComesWhenTheWaitReachesExactlyZero) {
    auto m = spentTo(10);
    m.Update(0, 1239, kTuning);
    EXPECT_EQ(m.val, 10);
    EXPECT_EQ(m.secToRegen, 1);
    m.Update(0, 1240, kTuning);
    EXPECT_EQ(m.val, 11);
    EXPECT_EQ(m.secToRegen, 240);
}

TEST(EnergyMeterTest, EarlierServerTimeLengthensTheWait) {
    auto m = spentTo(10);
    m.ChangeRegenerationRate(2);
    m.Update(0, 990, kTuning);
    EXPECT_EQ(m.val, 10);
    // The time went back 10 s, which at speed 2 adds 20 s to the wait. No point is taken away.
    EXPECT_EQ(m.secToRegen, 240 + 2 * 10);
}

TEST(EnergyMeterTest, RegenerationSpeedRunsTheMeterFaster) {
    auto m = spentTo(10);
    m.ChangeRegenerationRate(2);
    m.Update(0, 1000 + 120, kTuning);
    EXPECT_EQ(m.val, 11);
    m.Update(0, 1000 + 120 + 30, kTuning);
    // 30 s at speed 2 count as 60, so 180 of the next 240 are left; the copy for reading halves
    // this to 90.
    EXPECT_EQ(m.secToRegen, 180);
    const auto read = m.CloneForRead();
    EXPECT_EQ(read.secToRegen, 90);
    EXPECT_EQ(read.secToFull, m.secToFull / 2);
}

TEST(EnergyMeterTest, PositiveChangesStopAtTheMaximum) {
    auto m = spentTo(3);
    const auto r = m.Update(99999, 1010, kTuning);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(m.val, 15);
    EXPECT_EQ(m.secToFull, 0);
    EXPECT_EQ(m.updatedTime, 0);
}

TEST(EnergyMeterTest, BonusRaisesTheMaximumAndTheValue) {
    auto m = spentTo(15);
    m.UpdateBonus(5, 2000, kTuning);
    EXPECT_EQ(m.maximum(), 20);
    EXPECT_EQ(m.val, 20);
    // A lower base caps the value at the next update.
    m.UpdateBase(10);
    // The maximum is now 10 + 5 = 15, so the 20 held is cut to 15.
    m.Update(0, 2001, kTuning);
    EXPECT_EQ(m.val, 15);
}

TEST(EnergyMeterTest, FillToMaxStopsTheClock) {
    auto m = spentTo(2);
    m.UpdateBonus(3, 1100, kTuning);
    m.FillToMax(kTuning);
    EXPECT_EQ(m.val, 18);
    EXPECT_EQ(m.updatedTime, 0);
    EXPECT_EQ(m.secToRegen, 240);
    EXPECT_EQ(m.secToFull, 0);
}

TEST(EnergyMeterTest, OverfilledAndSpentInOneCallStartsOnTheNextUpdate) {
    auto m = spentTo(14);
    // The 100 intervals fill the meter to 15 and stop the clock before the 5 are spent, which
    // leaves 10 with updatedTime 0. The next update only starts the clock, so the 100 intervals in
    // between give no point.
    m.Update(-5, 1000 + 100 * 240, kTuning);
    EXPECT_EQ(m.val, 10);
    EXPECT_EQ(m.updatedTime, 0);
    m.Update(0, 1000 + 200 * 240, kTuning);
    EXPECT_EQ(m.val, 10);
    EXPECT_EQ(m.updatedTime, 1000 + 200 * 240);
}

TEST(EnergyMeterTest, IntervalIsReadFromTheTuningTableAtEveryUpdate) {
    auto m = spentTo(10);
    m.Update(0, 1000 + 60, json{{"StaminaRegenerationSec", 60}});
    EXPECT_EQ(m.regenerationRate, 60);
    // The time already counted is not rescaled.
    EXPECT_EQ(m.secToRegen, 180);
    // A table without the key keeps the meter's interval.
    m.Update(0, 1000 + 240, json::object());
    EXPECT_EQ(m.regenerationRate, 60);
    // 180 s were left at 1060, and they run out at exactly 1240.
    EXPECT_EQ(m.val, 11);
}

TEST(EnergyMeterTest, IntervalOfZeroOrLessFreezesTheMeter) {
    for (int interval : {-1, 0}) {
        auto m = spentTo(10);
        const json frozen = {{"StaminaRegenerationSec", interval}};
        m.Update(0, 1000 + 10 * 240, frozen);
        EXPECT_EQ(m.val, 10) << interval;
        EXPECT_EQ(m.secToRegen, 0) << interval;
        EXPECT_EQ(m.secToFull, 0) << interval;
        // The three calls work on one meter in order: 11 is more than the 10 held, 10 empties it,
        // and 99 fills it to 15. A frozen meter still takes changes.
        EXPECT_FALSE(m.Update(-11, 5000, frozen).ok) << interval;
        EXPECT_TRUE(m.Update(-10, 5000, frozen).ok) << interval;
        EXPECT_EQ(m.Update(99, 5000, frozen).val, 15) << interval;
    }
}

TEST(EnergyMeterTest, SpeedOfZeroShowsNoWaits) {
    auto m = spentTo(10);
    m.ChangeRegenerationRate(0);
    m.Update(0, 1000 + 10 * 240, kTuning);
    EXPECT_EQ(m.val, 10);
    const auto read = m.CloneForRead();
    EXPECT_EQ(read.secToRegen, 0);
    EXPECT_EQ(read.secToFull, 0);
}

TEST(EnergyMeterTest, StoredFieldsCopyOverAFreshMeter) {
    auto stored = spentTo(7);
    json j = stored.toJson();
    j["futureField"] = "kept";
    // A field absent from the stored JSON must leave the meter's own value, here the bonus of 2,
    // and an unknown one must come back out of toJson.
    j.erase("bonus");
    auto m = EnergyMeter::New(15, 15, 240, "StaminaRegenerationSec");
    m.bonus = 2;
    m.copyFrom(j);
    EXPECT_EQ(m.val, 7);
    EXPECT_EQ(m.updatedTime, 1000);
    EXPECT_EQ(m.bonus, 2);
    EXPECT_EQ(m.toJson()["futureField"], "kept");
    EXPECT_TRUE(m.toJson()["val"].is_number_integer());
}

TEST(RageMeterTest, FillsToExactlyFull) {
    auto r = game::RageMeter::New();
    EXPECT_FALSE(r.addRage(0.6));
    // 0.6 + 0.6 would be 1.2; the gauge stops at 1, and addRage returns true now that it is full.
    EXPECT_TRUE(r.addRage(0.6));
    EXPECT_EQ(r.rage, 1);
    EXPECT_EQ(r.getPercent(), 100);
    r.activate();
    EXPECT_EQ(r.rage, 0);
}

TEST(RageMeterTest, OnlyAFullGaugeIsEmptied) {
    auto r = game::RageMeter::New();
    r.addRage(0.99);
    r.activate();
    EXPECT_EQ(r.rage, 0.99);
    // setRageRate takes a percentage and sets the gauge, so 90 turns 0.99 into 0.9.
    r.setRageRate(90);
    EXPECT_DOUBLE_EQ(r.rage, 0.9);
    r.forceFill();
    EXPECT_EQ(r.rage, r.maxRage);
}

} // namespace
