/*
 * Steps the harness through frames of about 16.7 ms and checks what timers, tweens, listeners and
 * input do in them. Time moves only through h.frames, h.advanceMs and h.clock(), so callbacks run
 * at known points, and many write to the shared log, which is then compared in order. Timers and
 * subscriptions live no longer than their handles unless released, so tests keep handles in locals
 * they otherwise do not use.
 */
#include "support/harness.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct TimeTest : ::testing::Test {
    support::Harness h;
    Timers& timers = h.platform().timers();
    Tweens& tweens = h.platform().tweens();
    std::vector<std::string> log;
};

TEST_F(TimeTest, DueTimersFireByDueTimeThenCreationOrder) {
    auto late = timers.performWithDelay(30, [&] { log.push_back("late"); });
    auto first = timers.performWithDelay(10, [&] { log.push_back("first"); });
    auto second = timers.performWithDelay(10, [&] { log.push_back("second"); });
    h.frames(1); // 16.7 ms: both 10 ms timers are due, the 30 ms one is not
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    h.frames(1);
    EXPECT_EQ(log.back(), "late");
    EXPECT_FALSE(late.active());
}

TEST_F(TimeTest, TimerCancelledByAnEarlierCallbackOfTheSamePassDoesNotFire) {
    TimerHandle victim;
    // Created before victim with the same delay, so it runs first; victim is captured by reference
    // and gets its timer only afterwards.
    auto killer = timers.performWithDelay(5, [&] {
        log.push_back("killer");
        victim.cancel();
    });
    victim = timers.performWithDelay(5, [&] { log.push_back("victim"); });
    h.frames(2);
    EXPECT_EQ(log, (std::vector<std::string>{"killer"}));
}

TEST_F(TimeTest, RepeatingTimerCancelsItselfAndDroppingAHandleCancels) {
    TimerHandle self;
    int count = 0;
    // The last argument is the number of firings, and 0 repeats without end, so only the callback
    // stops it.
    self = timers.performWithDelay(
        20,
        [&](const TimerEvent& e) {
            count = e.count;
            if (e.count == 3) self = {}; // dropping the handle from inside the callback
        },
        0);
    // Leaves room for 50 firings of 20 ms, so a count of 3 shows that the timer ended itself.
    h.advanceMs(1000);
    EXPECT_EQ(count, 3);
    {
        auto scoped = timers.performWithDelay(10, [&] { log.push_back("scoped"); });
    }
    h.frames(2);
    EXPECT_TRUE(log.empty());
    auto released = timers.performWithDelay(10, [&] { log.push_back("released"); });
    // Gives up the handle's hold: the timer runs on, and the end of released no longer cancels it.
    released.release();
    h.frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"released"}));
}

TEST_F(TimeTest, IterationsAndPauseResume) {
    int fired = 0;
    auto t = timers.performWithDelay(
        100, [&] { ++fired; }, 3);
    h.advanceMs(150);
    EXPECT_EQ(fired, 1);
    t.pause();
    h.advanceMs(1000);
    EXPECT_EQ(fired, 1);
    t.resume(); // 50 ms were left
    h.advanceMs(50);
    EXPECT_EQ(fired, 2);
    h.advanceMs(500);
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(timers.activeCount(), 0u);
}

TEST_F(TimeTest, PausedAndResumedTimersFireOnceAtTheirNewTime) {
    int fired = 0;
    auto t = timers.performWithDelay(100, [&] { ++fired; });
    // Fifty frames are about 833 ms. Time left must carry over each pause, or the 100 ms would
    // start afresh every frame and not run out; older due times must not fire it again.
    for (int i = 0; i < 50; ++i) { // each frame: paused, then resumed at once
        t.pause();
        t.resume();
        h.frames(1);
    }
    EXPECT_EQ(fired, 1);

    // Paused and resumed by an earlier callback of the pass in which it is due: it waits out its time left.
    TimerHandle victim;
    auto first = timers.performWithDelay(10, [&] {
        victim.pause();
        h.clock().advanceMs(5);
        victim.resume();
    });
    victim = timers.performWithDelay(10, [&] { log.push_back("victim"); });
    // victim is due in this frame as well, but resume gave it a new time, so the pass must not go
    // by the due time it had at the start.
    h.frames(1);
    EXPECT_TRUE(log.empty());
    h.frames(1);
    EXPECT_EQ(log, std::vector<std::string>{"victim"});
    EXPECT_EQ(timers.activeCount(), 0u);

    // Many far timers made and dropped leave only the live ones.
    for (int i = 0; i < 1000; ++i)
        timers.performWithDelay(3.6e6, [] {}).cancel();
    auto paused = timers.performWithDelay(1, [] {});
    paused.pause();
    h.frames(2);
    // The paused timer still counts as active; the thousand cancelled ones do not.
    EXPECT_EQ(timers.activeCount(), 1u);
}

TEST_F(TimeTest, TweenEndsExactlyOnItsGoalAtItsTime) {
    // x is the centre of the rectangle, here 5, so the goal of 105 is 100 away.
    auto r = h.display().newRect(nullptr, 0, 0, 10, 10);
    bool done = false;
    auto tw = tweens.to(r, {.x = 105, .alpha = 0.25},
                        {.time = 100, .easing = easing::outQuad, .onComplete = [&] { done = true; }});
    h.frames(5); // 83 ms
    EXPECT_FALSE(done);
    EXPECT_GT(r->x(), 5);
    EXPECT_LT(r->x(), 105);
    h.frames(1); // 100 ms
    EXPECT_TRUE(done);
    // Exact comparison: the last step has to set the goal itself, not a rounded result of the
    // easing.
    EXPECT_EQ(r->x(), 105);
    EXPECT_EQ(r->alpha(), 0.25);
}

TEST_F(TimeTest, EasingsGoFromStartToEnd) {
    for (auto* f : {easing::linear, easing::inQuad, easing::outQuad, easing::inOutQuad, easing::inExpo,
                    easing::outExpo, easing::inOutExpo}) {
        // Arguments are time, duration, start and change, so the end value is 10 + 50 = 60.
        EXPECT_NEAR(f(0, 200, 10, 50), 10, 0.1);
        EXPECT_NEAR(f(200, 200, 10, 50), 60, 0.1);
        const double mid = f(100, 200, 10, 50);
        EXPECT_GT(mid, 10);
        EXPECT_LT(mid, 60);
    }
    // Half the time squared is 0.25, so inQuad gives 25; outQuad is its mirror, 1 - 0.25, hence
    // 75.
    EXPECT_EQ(easing::inQuad(50, 100, 0, 100), 25);
    EXPECT_EQ(easing::outQuad(50, 100, 0, 100), 75);
}

TEST_F(TimeTest, TweenOfRemovedObjectIsCancelledWithoutCompletion) {
    auto r = h.display().newRect(nullptr, 0, 0, 10, 10);
    bool done = false;
    auto tw = tweens.to(r, {.y = 500}, {.time = 100, .onComplete = [&] { done = true; }});
    h.frames(2);
    r->removeSelf();
    h.advanceMs(500);
    EXPECT_FALSE(done);
    EXPECT_FALSE(tw.active());
    EXPECT_FALSE(tweens.to(r, {.y = 1}).active()); // no tween starts on a removed object
}

TEST_F(TimeTest, RemovingAnObjectCancelsItsTweensAtOnce) {
    auto r = h.display().newRect(nullptr, 0, 0, 10, 10);
    auto tw = tweens.to(r, {.y = 500}, {.time = 100});
    r->removeSelf();
    EXPECT_FALSE(tw.active());
    // No frame has run since the removal, so it must cancel the tween itself, not leave it to the
    // next update.
    EXPECT_EQ(tweens.activeCount(), 0u);

    // A start handler that removes the tween's own target: the tween ends there, without completion.
    auto s = h.display().newRect(nullptr, 0, 0, 10, 10);
    bool done = false;
    auto own = tweens.to(
        s, {.x = 50}, {.time = 10, .onStart = [&] { s->removeSelf(); }, .onComplete = [&] { done = true; }});
    // At 10 ms the tween would also finish in this frame, so going on after onStart would set
    // done.
    h.frames(1);
    EXPECT_FALSE(done);
    EXPECT_FALSE(own.active());
}

TEST_F(TimeTest, TweenCancelPauseDelayFromAndValue) {
    auto r = h.display().newRect(nullptr, 0, 0, 10, 10); // x = 5
    bool done = false;
    auto cancelled = tweens.to(r, {.x = 100}, {.time = 50, .onComplete = [&] { done = true; }});
    cancelled.cancel();
    h.advanceMs(100);
    EXPECT_FALSE(done);
    EXPECT_EQ(r->x(), 5);

    auto delayed = tweens.to(r, {.x = 100}, {.time = 100, .delay = 100});
    h.advanceMs(90);
    EXPECT_EQ(r->x(), 5);
    delayed.pause();
    h.advanceMs(500);
    EXPECT_EQ(r->x(), 5);
    delayed.resume();
    h.advanceMs(210);
    EXPECT_EQ(r->x(), 100);

    // from sets the given value at once and runs back to the one the object had, alpha 1.
    auto from = tweens.from(r, {.alpha = 0}, {.time = 100});
    EXPECT_EQ(r->alpha(), 0);
    h.advanceMs(100);
    EXPECT_EQ(r->alpha(), 1);

    auto delta = tweens.to(r, {.x = 10}, {.time = 10, .delta = true});
    h.frames(1);
    EXPECT_EQ(r->x(), 110);

    std::vector<double> seen;
    // This easing ignores start and change: the first step gives 16.666 / 50 * 10, about 3.33, and
    // the last would give 10, yet the goal 1 is delivered.
    auto custom =
        tweens.value(0, 1, [&](double v) { seen.push_back(v); },
                     {.time = 50, .easing = [](double t, double d, double, double) { return t / d * 10; }});
    h.advanceMs(50);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NEAR(seen[0], 16.666 / 5, 0.01);
    EXPECT_EQ(seen.back(), 1); // the last step lands on the goal
}

TEST_F(TimeTest, FrameListenersAddedOrRemovedDuringThePass) {
    Subscription second, third;
    auto first = h.platform().onEnterFrame([&](double) {
        log.push_back("first");
        second.cancel();
        // first runs in each frame, so without the check it would subscribe third anew each time.
        // A listener added during a pass waits for the next one.
        if (!third) third = h.platform().onEnterFrame([&](double) { log.push_back("third"); });
    });
    second = h.platform().onEnterFrame([&](double) { log.push_back("second"); });
    h.frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    h.frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "first", "third"}));
}

TEST_F(TimeTest, FrameRunsInputTimersTweensThenFrameListeners) {
    auto r = h.display().newRect(nullptr, 0, 0, 100, 100);
    r->addTouchListener([&](const TouchEvent&) { return log.push_back("input"), true; });
    auto t = timers.performWithDelay(0, [&] { log.push_back("timer"); });
    auto tw = tweens.value(0, 1, [&](double) { log.push_back("tween"); }, {.time = 1000});
    auto f = h.platform().onEnterFrame([&](double) { log.push_back("frame"); });
    // Queued last, yet handled first: the order comes from the frame's steps, not from the order
    // of these calls.
    h.platform().input().queueTouch(TouchPhase::Began, {50, 50});
    h.frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"input", "timer", "tween", "frame"}));
}

TEST_F(TimeTest, EventBusAndSystemEvents) {
    auto& bus = h.platform().events();
    nlohmann::json got;
    {
        auto sub = bus.subscribe("playerUpdated", [&](const nlohmann::json& p) { got = p; });
        bus.dispatch("playerUpdated", {{"level", 3}});
        // dispatch calls listeners before it returns, unlike the queued system events further
        // down.
        EXPECT_EQ(got["level"], 3);
        EXPECT_EQ(bus.listenerCount("playerUpdated"), 1u);
    }
    bus.dispatch("playerUpdated", {{"level", 4}});
    EXPECT_EQ(got["level"], 3);

    // Subscriptions dropped from a name that is never raised are forgotten all the same.
    auto stays = bus.subscribe("neverRaised", [](const nlohmann::json&) {});
    for (int i = 0; i < 1000; ++i)
        bus.subscribe("neverRaised", [](const nlohmann::json&) {}).cancel();
    EXPECT_EQ(bus.listenerCount("neverRaised"), 1u);
    // storedCount includes cancelled entries not yet swept out; a low number shows that the sweep
    // needs no dispatch of that name.
    EXPECT_LT(bus.storedCount("neverRaised"), 20u);

    std::vector<SystemEvent> events;
    auto sys = h.platform().input().addSystemListener([&](SystemEvent e) { events.push_back(e); });
    h.platform().input().queueSystem(SystemEvent::Suspend);
    h.platform().input().queueSystem(SystemEvent::Resume);
    EXPECT_TRUE(events.empty()); // delivered with the next frame's input
    h.frames(1);
    EXPECT_EQ(events, (std::vector<SystemEvent>{SystemEvent::Suspend, SystemEvent::Resume}));
}

TEST_F(TimeTest, KeysGoNewestListenerFirstAndStopAtTheFirstThatHandles) {
    auto older = h.platform().input().addKeyListener([&](const KeyEvent& e) {
        // Only Down is logged, so other phases of the same key press do not add entries.
        if (e.phase == KeyPhase::Down) log.push_back(std::string("older ") + keyName(e.key));
        return true;
    });
    auto newer = h.platform().input().addKeyListener([&](const KeyEvent& e) {
        if (e.phase == KeyPhase::Down) log.push_back(std::string("newer ") + keyName(e.key));
        // Handles Back alone, so Menu goes on to the older listener.
        return e.key == Key::Back;
    });
    h.key(Key::Back);
    h.key(Key::Menu);
    EXPECT_EQ(log, (std::vector<std::string>{"newer back", "newer menu", "older menu"}));
}

TEST_F(TimeTest, MultiTouchKeepsFocusPerTouchId) {
    auto a = h.display().newRect(nullptr, 0, 0, 100, 100);
    auto b = h.display().newRect(nullptr, 200, 0, 100, 100);
    std::vector<std::pair<std::string, int>> got;
    for (auto [obj, name] : {std::pair{a, "a"}, std::pair{b, "b"}}) {
        // The listener keeps a raw pointer, since a shared one would make the object own itself
        // through its listener. name is copied because the loop variable is gone when a touch
        // arrives.
        obj->addTouchListener([&, obj = obj.get(), name = std::string(name)](const TouchEvent& e) {
            if (e.phase == TouchPhase::Began) h.platform().input().setFocus(obj->shared_from_this(), e.id);
            got.emplace_back(name, e.id);
            return true;
        });
    }
    h.press({50, 50}, 1);
    h.press({250, 50}, 2);
    h.move({250, 60}, 1); // touch 1 moved over b, still goes to a
    EXPECT_EQ(got.back(), (std::pair<std::string, int>{"a", 1}));
    EXPECT_EQ(h.platform().input().focus(2), b.get());
}

} // namespace
