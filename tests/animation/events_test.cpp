/*
 * Drives the frame ticker on a clock the tests move by hand, so each expected frame count follows
 * from an exact elapsed time. The fixture calls Init, after which a platform step runs the
 * entries, while the table test builds its own Events, leaves Init out and calls pass() itself.
 * Callbacks change the list from inside a pass, and counters captured by reference show which
 * callbacks and cleanups ran.
 */
#include "animation/events.h"
#include "support/harness.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using animation::Events;
using animation::TickEntry;

struct EventsTest : ::testing::Test {
    support::Harness h;
    // Built from the harness's platform, so it has to stay declared after h.
    Events events{h.platform()};

    EventsTest() { events.Init(); }
    // One frame after the clock moved by that many nominal frames (fractions allowed).
    void step(double frames) {
        h.clock().advanceMs(frames * Events::kNominalFrameMs);
        h.platform().step();
    }
};

TEST_F(EventsTest, TurnsElapsedTimeIntoWholeFrames) {
    struct Case {
        const char* what;
        double interval;
        std::vector<double> steps; // nominal frames between passes
        std::vector<int> calls;    // frames of each call; -1: no call
    };
    // In the 40 ms case a nominal frame is about 16.7 ms and the first pass counts as one: 16.7,
    // 33.3, then 50 makes one interval with 10 left. The next frame gives 26.7, five more give
    // 110, so two intervals with 30 left, and the last reaches 46.7.
    const Case cases[] = {
        {"60 per second: one frame a call", 0, {1, 1, 1}, {1, 1, 1}},
        {"the first update always sees one frame", 0, {5, 1}, {1, 1}},
        {"30 per second: two frames a call", 0, {1, 2, 2}, {1, 2, 2}},
        {"under half a frame: a call with 0 frames, the fraction dropped",
         0,
         {1, 0.4, 0.4, 0.4},
         {1, 0, 0, 0}},
        {"a longer interval carries the remainder", 40, {1, 1, 1, 1, 5, 1}, {-1, -1, 1, -1, 2, 1}},
    };
    for (const auto& c : cases) {
        Events e{h.platform()};
        std::vector<int> got;
        auto entry = e.Register(
            [&](TickEntry&, int frames) {
                // Overwrites the -1 pushed just before the pass, so a pass without a call keeps
                // it.
                got.back() = frames;
                return true;
            },
            c.interval);
        for (double s : c.steps) {
            got.push_back(-1);
            h.clock().advanceMs(s * Events::kNominalFrameMs);
            e.pass();
        }
        EXPECT_EQ(got, c.calls) << c.what;
    }
}

TEST_F(EventsTest, EntriesChangedDuringAPassWaitForTheNextOne) {
    std::vector<std::string> calls;
    std::shared_ptr<TickEntry> b, c;
    int cleanups = 0;
    auto a = events.Register(
        [&](TickEntry&, int) {
            calls.push_back("a");
            // b is captured while still null and filled in below; registered() keeps the second
            // pass from deleting it again.
            if (b && b->registered()) events.Delete(*b);
            if (!c) c = events.Register([&](TickEntry&, int) { return calls.push_back("c"), true; }, 0);
            return true;
        },
        0);
    b = events.Register([&](TickEntry&, int) { return calls.push_back("b"), true; }, 0);
    events.RegisterCleanup(*b, [&](TickEntry&) { ++cleanups; });
    step(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
    step(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "a", "c"}));
    EXPECT_EQ(cleanups, 1);
    events.Delete(*b); // no longer registered: nothing runs again
    EXPECT_EQ(cleanups, 1);
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(EventsTest, FalseUnregistersAndDisabledEntriesWait) {
    int calls = 0, cleanups = 0;
    auto once = events.Register([&](TickEntry&, int) { return ++calls, false; }, 0);
    events.RegisterCleanup(*once, [&](TickEntry&) { ++cleanups; });
    int waiting = 0;
    auto later = events.Register([&](TickEntry&, int) { return ++waiting, true; }, 0, true);
    step(1);
    step(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cleanups, 1);
    EXPECT_FALSE(once->registered());
    EXPECT_EQ(waiting, 0);
    EXPECT_TRUE(events.Disable(*later, false));
    step(1);
    EXPECT_EQ(waiting, 1);
}

TEST_F(EventsTest, CleanupClearsEveryEntryAndStopsTicking) {
    int calls = 0, cleanups = 0;
    for (int i = 0; i < 3; ++i) {
        // The pointer dies with each turn, yet the entry must tick later, so the list has to hold
        // it.
        auto e = events.Register([&](TickEntry&, int) { return ++calls, true; }, 0);
        events.RegisterCleanup(*e, [&](TickEntry&) { ++cleanups; });
    }
    step(1);
    events.Cleanup();
    step(1);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(cleanups, 3);
    EXPECT_EQ(events.size(), 0u);
    // Init starts over: a new entry ticks again.
    events.Init();
    auto e = events.Register([&](TickEntry&, int) { return ++calls, true; }, 0);
    step(1);
    EXPECT_EQ(calls, 4);
}

} // namespace
