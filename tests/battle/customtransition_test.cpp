/*
 * Checks tweens that move only when update is handed elapsed time, alone and in a list. The tests
 * step time by hand and watch when completions fire, above all when a completion changes the list
 * that is being updated.
 */
#include "battle/customtransition.h"

#include <gtest/gtest.h>

using namespace battle;

namespace {

TEST(FrameTween, MovesOnlyWhenAdvancedAndEndsOnItsValue) {
    double x = 10;
    bool done = false;
    // The second number is the distance, not the end value: from 10, a quarter of the time gives
    // 10 + 90 * 0.25 = 32.5. The 105 ms passed in total are cut off at 100.
    auto t = FrameTween::to({{x, 90, [&](double v) { x = v; }}},
                            {.time = 100, .transition = {}, .onComplete = [&] { done = true; }});
    EXPECT_EQ(x, 10);
    EXPECT_TRUE(t->update(25));
    EXPECT_DOUBLE_EQ(x, 32.5);
    EXPECT_FALSE(t->update(80));
    EXPECT_EQ(x, 100);
    EXPECT_TRUE(done);
    EXPECT_FALSE(t->update(10));
}

TEST(FrameTween, ATimeOfZeroCompletesOnTheFirstUpdateAndACancelledOneNever) {
    int done = 0;
    auto zero = FrameTween::timer(0, [&] { ++done; });
    EXPECT_EQ(done, 0);
    zero->update(0);
    EXPECT_EQ(done, 1);
    auto cancelled = FrameTween::timer(10, [&] { ++done; });
    cancelled->cancel();
    cancelled->update(100);
    EXPECT_EQ(done, 1);
}

TEST(FrameTweenList, ACompletionThatEmptiesTheListDoesNotCutThePassShort) {
    FrameTweenList list;
    std::vector<std::string> fired;
    list.add(FrameTween::timer(10, [&] {
        fired.push_back("first");
        // Clearing drops the tweens from the list but lets those of the running pass finish, so
        // the second one still fires.
        list.clear();
        list.add(FrameTween::timer(0, [&] { fired.push_back("added"); }));
    }));
    list.add(FrameTween::timer(10, [&] { fired.push_back("second"); }));
    list.update(10);
    EXPECT_EQ(fired, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(list.size(), 1u) << "what the completion added starts with the next pass";
    list.update(0);
    EXPECT_EQ(fired.back(), "added");
    EXPECT_TRUE(list.empty());
}

TEST(FrameTweenList, CancellingStopsEveryTweenStillToRun) {
    FrameTweenList list;
    int fired = 0;
    // Unlike clear, cancelAll also stops a tween that is due later in the same pass.
    list.add(FrameTween::timer(5, [&] { list.cancelAll(); }));
    list.add(FrameTween::timer(5, [&] { ++fired; }));
    list.update(5);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(list.empty());
}

} // namespace
