/*
 * Drives a six-plate SlotReel through spin, brake, reposition and stop, with scripted draws fixing
 * how far it spins. Some tests call step() for one fixed tick at a time, others advance() with
 * milliseconds, which turns elapsed time into those ticks. Plates are 200 pixels apart and a
 * full-speed tick moves 30 pixels.
 */
#include "battle/slotmachine.h"
#include "battlefixture.h"

#include <gtest/gtest.h>

using namespace battle;
using battletest::ScriptedRandom;

namespace {

TEST(SlotReel, FromFullSpeedTheBrakeLasts66StepsOverAbout358Pixels) {
    ScriptedRandom random({0}); // ten plates of spin
    SlotReel reel(6, {});
    reel.spin(random);
    EXPECT_EQ(reel.targetIndex(), 10);
    int spinSteps = 0;
    while (reel.state() == SlotReel::State::Spin) {
        reel.step();
        ++spinSteps;
    }
    // 63 steps give 1890, just short of 1900, so the 64th ends the spin at 1920.
    EXPECT_EQ(spinSteps, 64) << "plate position 10 is reached at y 1900";
    const double start = reel.drumrollY();
    int brakeSteps = 0;
    while (reel.state() == SlotReel::State::Brake) {
        reel.step();
        ++brakeSteps;
    }
    EXPECT_EQ(brakeSteps, 66);
    EXPECT_NEAR(reel.drumrollY() - start, 358.8, 0.1);
    EXPECT_EQ(reel.state(), SlotReel::State::Reposition);
}

TEST(SlotReel, WithoutATouchItSpinsBrakesAndSnapsOntoAPlate) {
    // The two ends of the draw's range, for the shortest and the longest spin.
    for (double draw : {0.0, 0.999}) {
        ScriptedRandom random({draw});
        int stopped = 0;
        SlotReel reel(6, [&](int plate) { stopped = plate; });
        reel.spin(random);
        int frames = 0;
        // Plates are numbered from 1, so 0 can mean that the callback has not run; the cap keeps a
        // reel that never stops from hanging the test.
        while (!stopped && frames < 1000) {
            reel.advance(1000.0 / 60);
            ++frames;
        }
        ASSERT_NE(stopped, 0);
        EXPECT_EQ(reel.state(), SlotReel::State::Stopped);
        EXPECT_DOUBLE_EQ(std::fmod(reel.drumrollY(), 200), 0);
        const long position = static_cast<long>(reel.drumrollY() / 200);
        // Position 11 gives 1 + 11 % 6 = 6, and position 21 gives 4.
        EXPECT_EQ(stopped, 1 + position % 6);
        // 10 or 20 plates at 9 a second, then about 1.8 plates of brake.
        EXPECT_EQ(position, draw == 0 ? 11 : 21);
    }
}

TEST(SlotReel, ATouchWhileSpinningBrakesAtTheNextStepOnlyOnce) {
    ScriptedRandom random({0.5});
    int stopped = 0;
    SlotReel reel(6, [&](int plate) { stopped = plate; });
    EXPECT_FALSE(reel.touch()) << "not spinning yet";
    reel.spin(random);
    for (int i = 0; i < 20; ++i)
        reel.step(); // y 600: plate 3 under the frame
    EXPECT_TRUE(reel.touch());
    EXPECT_FALSE(reel.touch());
    reel.step();
    EXPECT_EQ(reel.state(), SlotReel::State::Brake);
    const double brakeY = reel.drumrollY();
    for (int i = 0; i < 200 && !stopped; ++i)
        reel.advance(1000.0 / 60);
    // 1000 is plate position 5, hence plate 1 + 5 % 6 = 6 below.
    EXPECT_EQ(reel.drumrollY(), 1000) << "about two plates past the one under the frame";
    EXPECT_GT(reel.drumrollY(), brakeY);
    EXPECT_EQ(stopped, 6);
}

TEST(SlotReel, ATouchDuringTheBrakeOrTheSnapChangesNothing) {
    ScriptedRandom random({0});
    SlotReel reel(6, {});
    reel.spin(random);
    while (reel.state() == SlotReel::State::Spin)
        reel.step();
    EXPECT_FALSE(reel.touch());
    while (reel.state() == SlotReel::State::Brake)
        reel.step();
    EXPECT_FALSE(reel.touch());
}

TEST(SlotReel, TimeIsCutIntoSixtiethsOfASecond) {
    ScriptedRandom random({0});
    SlotReel reel(6, {});
    reel.spin(random);
    reel.advance(8);
    EXPECT_EQ(reel.drumrollY(), 0);
    // The 8 ms left over count: 17 ms in total hold one tick of about 16.67 ms.
    reel.advance(9);
    EXPECT_EQ(reel.drumrollY(), 30);
    // 67 ms in total make four ticks, so 4 * 30 = 120.
    reel.advance(1000.0 / 20);
    EXPECT_EQ(reel.drumrollY(), 120);
}

} // namespace
