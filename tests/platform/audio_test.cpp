// The sound device's channel rules, on the stand-in whose sounds last fixed times on the virtual clock.
#include "support/harness.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Completion reports are gathered in ends as the channel number and how the sound ended, for
// example "1 completed" or "2 stopped", so order and number of reports can be compared directly.
class AudioTest : public ::testing::Test {
protected:
    support::Harness h;
    RecordingAudio& audio = h.audio();
    std::vector<std::string> ends;

    // Replaces only the completion handler; channel and loops stay as the caller set them.
    PlayOptions noting(PlayOptions o = {}) {
        o.onComplete = [this](const AudioCompletion& c) {
            ends.push_back(std::to_string(c.channel) + (c.completed ? " completed" : " stopped"));
        };
        return o;
    }
};

TEST_F(AudioTest, SoundsEndAfterTheirDurationTimesTheirLoopsBetweenFrames) {
    audio.setDuration("sfx/drink.ogg", 100);
    const Sound drink = audio.loadSound("sfx/drink.ogg");
    // The loops are repeats after the first pass: 100 ms played 1 + 3 times is 400 ms, so the
    // sound still plays at 383 and has ended after the next 30.
    ASSERT_EQ(audio.play(drink, noting({.loops = 3})), 1);
    h.advanceMs(380); // frames of 1000/60 ms: 383 ms
    EXPECT_TRUE(ends.empty());
    EXPECT_TRUE(audio.isPlaying(1));
    h.advanceMs(30);
    EXPECT_EQ(ends, std::vector<std::string>{"1 completed"});
    EXPECT_FALSE(audio.isPlaying(1));

    // Looping for ever never completes; stopping reports at the next frame, not at once.
    ASSERT_EQ(audio.play(drink, noting({.loops = -1})), 1);
    h.advanceMs(10000);
    audio.stop(1);
    EXPECT_EQ(ends.size(), 1u);
    // The stop is reported only when a frame runs, so ends keeps its size until here.
    h.frames(1);
    EXPECT_EQ(ends.back(), "1 stopped");
}

TEST_F(AudioTest, FreeChannelsSkipTheReservedOnesAndRunOut) {
    const Sound s = audio.loadSound("sfx/menu.ogg");
    // Reserving one channel makes the free choice begin at 2, while channel 1 can still be had by
    // naming it.
    audio.reserveChannels(1);
    EXPECT_EQ(audio.play(s), 2);
    EXPECT_EQ(audio.play(s), 3);
    EXPECT_EQ(audio.play(s, {.channel = 1}), 1);
    for (int c = 4; c <= AudioDevice::kChannels; ++c)
        EXPECT_EQ(audio.play(s), c);
    EXPECT_EQ(audio.play(s), std::nullopt);
    // A busy channel that is named would be taken over, so the refusal here is due to the number,
    // not to the full device.
    EXPECT_EQ(audio.play(s, {.channel = 33}), std::nullopt);
    EXPECT_EQ(audio.play(nullptr), std::nullopt);
    audio.failLoad("sfx/missing.ogg");
    EXPECT_EQ(audio.loadSound("sfx/missing.ogg"), nullptr);
}

TEST_F(AudioTest, ANamedBusyChannelIsTakenOverAndTheOldSoundReportsStopped) {
    const Sound a = audio.loadStream("bgm/gym.ogg"), b = audio.loadStream("bgm/battle.ogg");
    audio.play(a, noting({.channel = 1, .loops = -1}));
    audio.play(b, noting({.channel = 1, .loops = -1}));
    h.frames(1);
    EXPECT_EQ(ends, std::vector<std::string>{"1 stopped"});
    EXPECT_EQ(audio.playing(1), "bgm/battle.ogg");
}

TEST_F(AudioTest, AStreamStartedOnAnotherChannelStopsTheStreamThatPlays) {
    const Sound a = audio.loadStream("bgm/gym.ogg"), b = audio.loadStream("bgm/battle.ogg");
    const Sound effect = audio.loadSound("sfx/gong.ogg");
    audio.play(a, noting({.channel = 1, .loops = -1}));
    audio.play(effect, noting({.channel = 2, .loops = -1}));
    // Both streams have channels of their own, so it is the second stream's start that ends the
    // first. The effect on channel 2 was loaded as a sound and is not touched.
    audio.play(b, noting({.channel = 3, .loops = -1}));
    h.frames(1);
    EXPECT_EQ(ends, std::vector<std::string>{"1 stopped"});
    EXPECT_FALSE(audio.isPlaying(1));
    EXPECT_TRUE(audio.isPlaying(2)) << "effects play on beside a stream";
    EXPECT_EQ(audio.playing(3), "bgm/battle.ogg");
}

TEST_F(AudioTest, PauseHoldsTheRemainingTimeAndFadeOutStops) {
    audio.setDefaultDuration(500);
    const Sound s = audio.loadSound("sfx/gong.ogg");
    audio.play(s, noting({.channel = 2}));
    h.advanceMs(200);
    audio.pause(2);
    EXPECT_TRUE(audio.isPaused(2));
    h.advanceMs(1000);
    EXPECT_TRUE(ends.empty());
    // Channel 0 stands for all channels. Of the 500 ms, 200 were played before the pause, so 300
    // remain: 280 more are not enough, and the last 20 complete the sound.
    audio.resume(0);
    h.advanceMs(280);
    EXPECT_TRUE(ends.empty());
    h.advanceMs(20);
    EXPECT_EQ(ends, std::vector<std::string>{"2 completed"});

    // Endless, so only the fade can end it, and it ends as stopped rather than completed. Had the
    // second fade replaced the first, the sound would still be playing after 110 ms.
    audio.play(s, noting({.channel = 2, .loops = -1}));
    audio.fadeOut(2, 100);
    audio.fadeOut(2, 5000); // a second fade changes nothing
    h.advanceMs(110);
    EXPECT_EQ(ends.back(), "2 stopped");
}

TEST_F(AudioTest, ChannelVolumesSitUnderTheMasterVolumeAndStayWithTheChannel) {
    const Sound s = audio.loadSound("sfx/menu.ogg");
    audio.setVolume(2, 0.5);
    audio.setMasterVolume(0.4);
    // The channel's volume is multiplied by the master's: 0.5 * 0.4 = 0.2. Channel 3 was not set
    // and counts as 1, which leaves 0.4.
    EXPECT_DOUBLE_EQ(audio.effectiveVolume(2), 0.2);
    EXPECT_DOUBLE_EQ(audio.effectiveVolume(3), 0.4);
    audio.play(s, {.channel = 2});
    audio.stop(2);
    EXPECT_DOUBLE_EQ(audio.volume(2), 0.5);
    // The 2 is cut to 1, so channel 7 ends at 1 * 0.4 = 0.4.
    audio.setVolume(0, 2); // all channels, clamped
    EXPECT_DOUBLE_EQ(audio.effectiveVolume(7), 0.4);
}

TEST_F(AudioTest, HandlersMayStartTheNextSound) {
    audio.setDefaultDuration(100);
    const Sound a = audio.loadStream("bgm/a.ogg"), b = audio.loadStream("bgm/b.ogg");
    // The handler plays on the very channel whose end is being reported, so that channel must be
    // ready for a new sound by then, and the device must not clear the new one afterwards.
    audio.play(a,
               {.channel = 1, .onComplete = [&](const AudioCompletion&) { audio.play(b, {.channel = 1}); }});
    h.advanceMs(120);
    EXPECT_EQ(audio.playing(1), "bgm/b.ogg");
    // Drops the entries of the two streams, so the log holds only the event sound.
    audio.clearLog();
    audio.playEventSound("sfx/key.ogg");
    EXPECT_EQ(audio.log(), std::vector<std::string>{"event sfx/key.ogg"});
}

} // namespace
