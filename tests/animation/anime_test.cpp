/*
 * Plays sprite timelines on a headless harness and checks what a tick draws, when triggers and
 * finish callbacks run, and how animations are paused, moved, dropped and loaded. Generated tracks
 * carry the frame number in their x position, so a test can read the drawn frame back from the
 * image. Callbacks are registered first, then the animation is unpaused and shown, then the
 * virtual clock is advanced. At normal speed tick n draws frame n - 1 and leaves the timer at n,
 * and the expected numbers below follow from that.
 */
#include "animation/anime.h"
#include "lib/gameglobal.h"
#include "support/harness.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using animation::AnimationSystem;
using animation::SpriteAnimation;
using animation::SpriteTimeline;
using animation::SpriteTrack;

// This picture has to exist in the animation folder, since registering a track without its file
// fails. Its own width is 480.
inline constexpr const char* kPicture = "complete_0_0.png";

// A track whose values tell the frame they belong to: the picture's centre is at x = 100 + frame and its
// opacity is frame / 100.
inline SpriteTrack track(int start, int stop, std::string name = kPicture) {
    SpriteTrack t;
    t.name = std::move(name);
    t.start = start;
    t.stop = stop;
    // The lists hold one entry per frame, both ends included, and are indexed from the track's
    // start: track(9, 11) has three entries, and entry 0 belongs to frame 9.
    for (int f = start; f <= stop; ++f) {
        t.scale.push_back({1, 1});
        t.alpha.push_back(f / 100.0);
        t.angle.push_back(0);
        t.pos.push_back({100.0 + f, 200});
    }
    return t;
}

// The app's context on a headless harness, with its console lines recorded.
struct AnimeTest : ::testing::Test {
    // The order of the members matters: gg is built from the harness and its console callback
    // writes into the vector, so both must be constructed before gg and destroyed after it.
    support::Harness h;
    std::vector<std::string> console;
    lib::GameGlobal gg{h.platform(), h.settings(),
                       lib::Console([this](std::string_view l) { console.emplace_back(l); })};
    AnimationSystem& player = gg.AnimationSystem;

    // Registered from the data folder at (0, 0); fails the test when it cannot be made.
    std::shared_ptr<SpriteAnimation> make(SpriteTimeline timeline) {
        auto made = player.Register(std::make_shared<const SpriteTimeline>(std::move(timeline)), 0, 0,
                                    animation::Timelines::kFolder);
        EXPECT_TRUE(made) << made.error;
        return made.value;
    }
    // Unpaused and shown, as callers start an animation.
    void start(SpriteAnimation& anim, animation::ShowOptions options = {}) {
        // Show() does not lift a pause by itself; a paused animation would stay on its first
        // frame.
        player.Pause(anim, false);
        player.Show(anim, true, options);
    }
    // The frame a track image of track() shows, or -1 while it is hidden.
    static int shown(const SpriteAnimation& anim, std::size_t track = 0) {
        const auto& image = *anim.tracks().at(track).image;
        // Works only while the animation's origin is at x = 0. After a move to x = 50, frame 3
        // would read as 53.
        return image.isVisible() ? static_cast<int>(image.x() - 100) : -1;
    }
};

TEST_F(AnimeTest, CompletePlaysItsStoredFramesOnTheVirtualClock) {
    auto made = player.Register("complete");
    ASSERT_TRUE(made) << made.error;
    auto& anim = *made.value;
    int finished = 0;
    player.RegisterFinish(anim, [&](SpriteAnimation&) { ++finished; });
    start(anim);

    struct Look {
        bool visible;
        double scale = 0, alpha = 0, x = 320;
    };
    struct At {
        int ticks; // frame ticks - 1 is drawn, frame 0 right after Show
        Look tracks[4];
        int finished;
    };
    const Look hidden{false};
    // The last frame is 48. Tick 49 draws it and calls finish within the same tick; by tick 60 all
    // the tracks are hidden and the count is still 1.
    const At expected[] = {
        {0, {{true, 3, 0.5}, hidden, {true, 4.25, 0.25}, hidden}, 0},
        {7, {{true, 1, 1}, {true, 1, 0}, {true, 1, 1}, {true, 3, 0.5, -309.85714}}, 0},
        {20, {{true, 1.00214, 1}, {true, 1.00167, 0.91667}, {true, 1.01950, 1}, {true, 3, 0.5, 1119}}, 0},
        {38, {{true, 1.04071, 1}, {true, 1.042, 0.1}, {true, 1.0465, 1}, {true, 3, 0.5, 952}}, 0},
        {48, {{true, 1.06, 0.5}, hidden, {true, 1.75, 0.5}, hidden}, 0},
        {49, {hidden, hidden, {true, 2.25, 0.25}, hidden}, 1},
        {60, {hidden, hidden, hidden, hidden}, 1},
    };
    int ticks = 0;
    for (const auto& at : expected) {
        // The rows hold running totals in ascending order, so only the difference is played: 0
        // ticks for the first row, then 7, 13 and 18.
        h.frames(at.ticks - ticks);
        ticks = at.ticks;
        for (int i = 0; i < 4; ++i) {
            const auto& image = *anim.tracks()[static_cast<std::size_t>(i)].image;
            const auto& want = at.tracks[i];
            SCOPED_TRACE("after " + std::to_string(ticks) + " ticks, track " + std::to_string(i + 1));
            ASSERT_EQ(image.isVisible(), want.visible);
            // A hidden image may keep old values, so its other fields are not compared.
            if (!want.visible) continue;
            // The narrow tolerance fits because the expected values are the stored ones, five
            // decimals at most, with nothing computed in between.
            EXPECT_NEAR(image.xScale(), want.scale, 1e-9);
            EXPECT_NEAR(image.yScale(), want.scale, 1e-9);
            EXPECT_NEAR(image.alpha(), want.alpha, 1e-9);
            EXPECT_NEAR(image.x(), want.x, 1e-9);
            EXPECT_EQ(image.y(), 472);
        }
        EXPECT_EQ(finished, at.finished) << "after " << ticks << " ticks";
    }
    // Reaching the end also pauses the animation, which is why showing it again needs another
    // unpause.
    EXPECT_FALSE(player.IsPlaying(anim));
    EXPECT_TRUE(player.GetPause(anim));
}

TEST_F(AnimeTest, EveryShippedTimelinePlaysToItsEnd) {
    for (auto name : animation::Timelines::kNames) {
        SCOPED_TRACE(std::string(name));
        auto made = player.Register(name);
        ASSERT_TRUE(made) << made.error;
        auto& anim = *made.value;
        // Declared outside the loop because the finish callback reads the running tick by
        // reference.
        int tick = 0, finishedAt = 0;
        player.RegisterFinish(anim, [&](SpriteAnimation&) { finishedAt = tick; });
        start(anim);
        // One tick more than the last frame number, since the first tick draws frame 0: a stop of
        // 48 takes 49 ticks.
        for (tick = 1; tick <= anim.stop() + 1; ++tick) {
            h.frames(1);
#ifdef FC_HAVE_SDL
            // Its middle, in the test's folder of the build tree, for people to look at.
            if (tick == anim.stop() / 2) h.screenshot("timeline_" + std::string(name) + ".png");
#endif
        }
        EXPECT_EQ(finishedAt, anim.stop() + 1);
        player.Remove(anim);
    }
}

TEST_F(AnimeTest, ATriggerFiresOnceBeforeTheFinishOfItsTick) {
    struct Case {
        double frame;
        int tick;
    };
    // A trigger is compared with the timer, so frame 10 fires on tick 10. Frame 21 lies one past
    // the last frame, 20, and falls into the tick of the finish, where the trigger has to come
    // first.
    for (const Case c : {Case{10, 10}, Case{21, 21}}) {
        auto anim = make({track(0, 20)});
        std::vector<std::string> calls;
        int tick = 0;
        player.RegisterTrigger(*anim, c.frame,
                               [&](SpriteAnimation&) { calls.push_back("trigger " + std::to_string(tick)); });
        player.RegisterFinish(*anim,
                              [&](SpriteAnimation&) { calls.push_back("finish " + std::to_string(tick)); });
        start(*anim);
        // Runs nine ticks past the finish, so a second trigger or finish would show up in the
        // list.
        for (tick = 1; tick <= 30; ++tick)
            h.frames(1);
        EXPECT_EQ(calls, (std::vector<std::string>{"trigger " + std::to_string(c.tick), "finish 21"}))
            << c.frame;
        player.Remove(*anim);
    }
    // A trigger may set the next one.
    auto anim = make({track(0, 20)});
    std::vector<double> fired;
    // A named std::function lets the callback register itself again. It is captured by reference
    // and must outlive the ticks that call it.
    std::function<void(SpriteAnimation&)> chain = [&](SpriteAnimation& a) {
        fired.push_back(player.GetTimer(a));
        // The new trigger is set while the old one is still being called, so it must not be
        // cleared when the callback returns. The third call registers nothing, which ends the
        // chain at 15.
        if (fired.size() < 3) player.RegisterTrigger(a, player.GetTimer(a) + 5, chain);
    };
    player.RegisterTrigger(*anim, 5, chain);
    start(*anim);
    h.frames(30);
    EXPECT_EQ(fired, (std::vector<double>{5, 10, 15}));
}

TEST_F(AnimeTest, SpeedLoopAndPauseDecideWhatEachTickDraws) {
    struct Case {
        const char* what;
        animation::ShowOptions options;
        bool loop;
        std::vector<int> shown; // after each tick
        int finishTick;         // 0: never
    };
    // At half speed the timer grows by 0.5 a tick. Tick 8 draws 3.5 as frame 3; tick 9 draws frame
    // 4 and moves the timer to 4.5, past the end, so finish comes there. Starting from timer 3,
    // ticks 1 and 2 draw frames 3 and 4, and finish comes on tick 2.
    const Case cases[] = {
        {"speed 1", {}, false, {0, 1, 2, 3, 4, -1}, 5},
        {"half speed draws every frame but the last twice",
         {.scale = 0.5},
         false,
         {0, 0, 1, 1, 2, 2, 3, 3, 4, -1},
         9},
        {"a loop starts again and never finishes", {}, true, {0, 1, 2, 3, 4, 0, 1, 2}, 0},
        {"the options set the timer", {.timer = 3}, false, {3, 4, -1}, 2},
    };
    for (const auto& c : cases) {
        auto anim = make({track(0, 4)});
        player.Loop(*anim, c.loop);
        int finishedAt = 0, tick = 0;
        player.RegisterFinish(*anim, [&](SpriteAnimation&) { finishedAt = tick; });
        start(*anim, c.options);
        // This holds even with the timer option at 3: Show() draws frame 0, and the first tick
        // then draws frame 3.
        EXPECT_EQ(shown(*anim), 0) << c.what << ": frame 0 is drawn at once";
        std::vector<int> got;
        // Ticks count from 1, which leaves 0 free to mean that finish never came.
        for (tick = 1; tick <= static_cast<int>(c.shown.size()); ++tick) {
            h.frames(1);
            got.push_back(shown(*anim));
        }
        EXPECT_EQ(got, c.shown) << c.what;
        EXPECT_EQ(finishedAt, c.finishTick) << c.what;
        player.Remove(*anim);
    }
}

TEST_F(AnimeTest, PausedTicksRedrawTheFrameAndChangeNothingElse) {
    auto anim = make({track(0, 10)});
    int triggered = 0;
    player.RegisterTrigger(*anim, 4, [&](SpriteAnimation&) { ++triggered; });
    start(*anim);
    h.frames(3);
    player.Pause(*anim, true);
    auto& image = *anim->tracks()[0].image;
    // Disturbs the image and, below, the sprite: a paused tick puts the image back in place but
    // leaves the sprite hidden.
    image.setX(0);
    anim->sprite()->setVisible(false);
    h.frames(5);
    // Three ticks drew frames 0 to 2 and left the timer at 3. A paused tick draws the timer's
    // frame without advancing it, hence 3 and not 2.
    EXPECT_EQ(shown(*anim), 3);
    EXPECT_EQ(player.GetTimer(*anim), 3);
    EXPECT_EQ(triggered, 0);
    EXPECT_FALSE(anim->sprite()->isVisible());
    player.Pause(*anim, false);
    h.frames(2);
    // The first tick after the pause draws frame 3 and takes the timer to 4, which fires the
    // trigger; the second draws frame 4.
    EXPECT_EQ(shown(*anim), 4);
    EXPECT_EQ(triggered, 1);
    EXPECT_TRUE(anim->sprite()->isVisible());
}

TEST_F(AnimeTest, AFinishedAnimationShownAgainWaitsForItsUnpause) {
    auto anim = make({track(0, 2)});
    start(*anim);
    h.frames(5);
    ASSERT_FALSE(player.IsPlaying(*anim));
    // The finish left the animation paused, so this shows frame 0 and marks it as playing, but the
    // timer stands still until the unpause.
    player.Show(*anim, true);
    EXPECT_EQ(shown(*anim), 0);
    EXPECT_TRUE(player.IsPlaying(*anim));
    h.frames(3);
    EXPECT_EQ(player.GetTimer(*anim), 0);
    player.Pause(*anim, false);
    h.frames(2);
    EXPECT_EQ(shown(*anim), 1);
    // Hidden, it stands still and draws nothing.
    player.Show(*anim, false);
    h.frames(2);
    EXPECT_FALSE(anim->sprite()->isVisible());
    EXPECT_EQ(shown(*anim), -1);
    // The two ticks had brought the timer to 2; hiding the animation put it back to 0.
    EXPECT_EQ(player.GetTimer(*anim), 0);
    EXPECT_FALSE(player.IsPlaying(*anim));
}

TEST_F(AnimeTest, EachTrackDrawsItsOwnImageFromItsOwnLists) {
    auto late = track(9, 11);
    auto turning = track(0, 3);
    // Four entries for frames 0 to 3. The 0 after the 30 is there to show that the rotation is
    // kept, not reset.
    turning.angle = {0, 30, 0, -10};
    turning.alpha = {1.5, -0.5, 0.5, 1};
    auto sized = track(0, 11);
    sized.width = 50;
    sized.height = 20;
    sized.blendtype = 1;
    auto multiply = track(0, 11);
    multiply.blendtype = 2;
    auto outside = track(0, 11);
    outside.blendtype = 3;
    auto anim = make({late, turning, sized, multiply, outside});
    std::vector<int> hookIndexes;
    player.RegisterShowHook(*anim, [&](platform::Image& image, int index, SpriteAnimation&) {
        if (&image == anim->tracks()[0].image.get()) hookIndexes.push_back(index);
    });
    const auto& t = anim->tracks();
    start(*anim);

    // Separate images of one picture, in track order, with the picture's size unless given.
    ASSERT_EQ(anim->sprite()->numChildren(), 5u);
    EXPECT_NE(t[2].image, t[3].image);
    EXPECT_EQ(anim->sprite()->child(2), t[2].image);
    EXPECT_EQ(t[2].image->width(), 50);
    EXPECT_EQ(t[2].image->height(), 20);
    EXPECT_EQ(t[3].image->width(), 480);
    using platform::BlendMode;
    // A track without a blend type and one with type 3, which matches no mode, both end up as
    // Normal.
    EXPECT_EQ(t[1].image->blendMode(), BlendMode::Normal);
    EXPECT_EQ(t[2].image->blendMode(), BlendMode::Add);
    EXPECT_EQ(t[3].image->blendMode(), BlendMode::Multiply);
    EXPECT_EQ(t[4].image->blendMode(), BlendMode::Normal);

    // Opacity is clamped; an angle of 0 keeps the rotation it had.
    std::vector<std::pair<double, double>> turns;
    // Show() has already drawn frame 0 and the first tick draws it again, so reaching frame 1
    // takes two ticks.
    for (int ticks : {0, 2, 1, 1}) { // frames 0 to 3
        h.frames(ticks);
        turns.emplace_back(t[1].image->rotation(), t[1].image->alpha());
    }
    EXPECT_EQ(turns, (std::vector<std::pair<double, double>>{{0, 1}, {30, 0}, {30, 0.5}, {-10, 1}}));

    // A track starting on frame 9 draws nothing before, then its first entry.
    h.frames(5);
    // Nine ticks have passed and frame 8 is on screen, one short of the late track's start.
    EXPECT_EQ(shown(*anim, 0), -1);
    h.frames(1);
    EXPECT_EQ(shown(*anim, 0), 9);
    EXPECT_EQ(hookIndexes, std::vector<int>{1});
}

TEST_F(AnimeTest, MoveCarriesTheDrawnTracksToTheNewOrigin) {
    auto anim = make({track(0, 10), track(6, 10)});
    start(*anim);
    h.frames(3);
    player.Move(*anim, 50, 10);
    EXPECT_EQ(player.GetPos(*anim), (platform::Point{50, 10}));
    // Move() redraws at once, at the timer's frame 3 rather than the last ticked frame 2, so x is
    // 50 + 100 + 3 without another tick.
    EXPECT_EQ(anim->tracks()[0].image->x(), 50 + 103);
    EXPECT_EQ(anim->tracks()[0].image->y(), 210);
    // These ticks draw frames 3 to 6, so the second track first appears after the move and must
    // use the new origin too.
    h.frames(4);
    EXPECT_EQ(anim->tracks()[1].image->x(), 50 + 106);
}

TEST_F(AnimeTest, AMissingPictureIsAnErrorTheCallerSees) {
    const auto objects = h.display().objectCount();
    const auto ticking = player.events().size();
    // The first track's picture exists and the second's does not, so the counts below would reveal
    // an image left over from the good track.
    auto made = player.Register(
        std::make_shared<const SpriteTimeline>(SpriteTimeline{track(0, 3), track(0, 3, "gone.png")}), 0, 0,
        animation::Timelines::kFolder);
    EXPECT_FALSE(made);
    EXPECT_EQ(made.error, "maybe not found: data/animation/gone.png");
    EXPECT_EQ(h.display().objectCount(), objects);
    EXPECT_EQ(player.events().size(), ticking);
    EXPECT_EQ(console, std::vector<std::string>{made.error});

    auto unknown = player.Register("nosuch");
    EXPECT_FALSE(unknown);
    EXPECT_NE(unknown.error.find("data/animation/nosuch.json"), std::string::npos) << unknown.error;
}

TEST_F(AnimeTest, AnAnimationWhoseSpriteLeftTheTreeIsDropped) {
    auto view = h.display().newGroup();
    auto anim = make({track(0, 100)});
    std::weak_ptr<SpriteAnimation> weak = anim;
    // The callback holds a copy of this token, so once the local one is reset, the weak pointer
    // expires exactly when the callback is destroyed.
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> callback = token;
    int finished = 0;
    player.RegisterFinish(*anim, [token, &finished](SpriteAnimation&) { ++finished; });
    token.reset();
    start(*anim);
    // Inside the group, the sprite leaves the tree together with it; the animation is never
    // removed directly.
    view->insert(player.GetSprite(*anim));
    anim.reset(); // the caller keeps nothing: the scheduler holds it
    const auto ticking = player.events().size();
    h.frames(2);
    EXPECT_FALSE(weak.expired());
    view->removeSelf();
    // More than the 101 ticks the animation needs to its end, so a finish count of 0 shows that it
    // was dropped and did not play on unseen.
    h.frames(200);
    EXPECT_EQ(player.events().size(), ticking - 1);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(callback.expired());
    EXPECT_EQ(finished, 0);
}

TEST_F(AnimeTest, AFinishCallbackMayRemoveItsAnimationAndStartTheNext) {
    auto first = make({track(0, 2)});
    std::shared_ptr<SpriteAnimation> next;
    player.RegisterFinish(*first, [&](SpriteAnimation& a) {
        // Removes the animation whose callback is still running, so the player must not touch
        // freed state once this returns.
        player.Remove(a);
        next = make({track(0, 2)});
        start(*next);
    });
    start(*first);
    h.frames(3);
    EXPECT_TRUE(first->removed());
    EXPECT_TRUE(first->sprite()->removed());
    ASSERT_TRUE(next);
    EXPECT_EQ(shown(*next), 0);
    h.frames(2);
    // The two ticks draw frames 0 and 1. A 2 here would mean that the new animation was already
    // ticked in the frame that created it.
    EXPECT_EQ(shown(*next), 1);
}

TEST_F(AnimeTest, TheLoaderGivesTheFrameBackInSlices) {
    double now = 0;
    double step = 4; // ms that every track takes to load
    // Time moves only when the loader reads this clock, by step ms a read, so the slices do not
    // depend on the machine's speed.
    AnimationSystem sliced(h.platform(), gg.json, gg.console, [&] { return now += step; });
    SpriteTimeline seven;
    for (int i = 0; i < 7; ++i)
        seven.push_back(track(0, 5));
    auto timeline = std::make_shared<const SpriteTimeline>(seven);

    auto loader = sliced.RegisterInSlices(timeline, 0, 0, animation::Timelines::kFolder);
    std::vector<std::size_t> loadedPerFrame;
    // Stays empty until the loader has an answer, and the hook below stops resuming once it has
    // one. Seven tracks at three a slice need three calls.
    std::optional<animation::Registered> result;
    auto perFrame = h.platform().onEnterFrame([&](double) {
        if (result) return;
        result = loader.Resume();
        loadedPerFrame.push_back(result ? result->value->tracks().size() : 0);
    });
    h.frames(5);
    // 4 ms a track: a slice ends once more than 10 ms have passed, after the third track.
    EXPECT_EQ(loadedPerFrame, (std::vector<std::size_t>{0, 0, 7}));
    ASSERT_TRUE(result && *result) << (result ? result->error : "");
    EXPECT_FALSE(loader.Resume());

    // Fast enough, the first call answers; dropped half-way, nothing stays behind.
    step = 0;
    // With a step of 0 no time ever passes, so the slice never runs out and all seven tracks load
    // in one call.
    auto quick = sliced.RegisterInSlices(timeline, 0, 0, animation::Timelines::kFolder);
    auto done = quick.Resume();
    ASSERT_TRUE(done && *done);
    EXPECT_EQ(done->value->tracks().size(), 7u);
    // A single track now exceeds the 10 ms, so the first call stops after one of seven.
    step = 11;
    const auto objects = h.display().objectCount();
    {
        auto dropped = sliced.RegisterInSlices(timeline, 0, 0, animation::Timelines::kFolder);
        // Leaving this block destroys the loader half-way, and the images it had made must go with
        // it.
        EXPECT_FALSE(dropped.Resume());
    }
    EXPECT_EQ(h.display().objectCount(), objects);
}

} // namespace
