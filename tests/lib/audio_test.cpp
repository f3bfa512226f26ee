/*
 * Drives the audio object of an app context against a recording sound device and checks what the
 * device then plays, how loudly and in which order it was called. A table of scenarios covers the
 * music: its steps share one context, so a step starts from the state the one before it left. The
 * remaining tests read the device's log or its channels directly. A stopped track's end reaches
 * the audio object with a later frame, so several expectations depend on whether frames have run
 * between a call and the check.
 */
#include "lib/gameglobal.h"
#include "support/harness.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using lib::Audio;

// The app's context with every sound of the shipped list loaded into the recording device.
struct AudioFixture {
    // The order of the members matters: gg is built from the harness's platform and settings, and
    // audio refers into gg, so h has to be declared first and is destroyed last.
    support::Harness h;
    lib::GameGlobal gg{h.platform(), h.settings()};
    Audio& audio = gg.audio;

    AudioFixture() {
        std::optional<lib::SoundMap> map;
        // Loading goes in portions: the call is repeated until one of them hands over the finished
        // map. The log is cleared afterwards, so that a test finds just its own device calls in
        // it.
        while (!(map = gg.soundData.Preload_Data())) {}
        gg.Sounds = std::move(*map);
        h.audio().clearLog();
    }
    // The file name of what plays on the music channel, without folders and extension; empty for none.
    std::string music() {
        const std::string path = h.audio().playing(Audio::kMusicChannel);
        if (path.empty()) return {};
        const auto slash = path.rfind('/');
        // For "data/sound/ogg/bgm/bgm_gym.ogg" the last slash is at 18 and the dot at 26, which
        // leaves 26 - 18 - 1 = 7 characters from 19 on: "bgm_gym".
        return path.substr(slash + 1, path.rfind('.') - slash - 1);
    }
    double musicVolume() { return h.audio().effectiveVolume(Audio::kMusicChannel); }
};

// One call and the state expected after it. The scenarios fill the fields by position, and volume
// has no default, so a step has to name it even where nothing plays.
struct Step {
    std::function<void(Audio&)> act;
    double thenMs = 0; // time to let pass afterwards (frames run)
    std::string playing;
    double volume;
    bool paused = false;
};

struct Scenario {
    const char* name;
    bool mixModes = false;
    std::vector<Step> steps;
};

TEST(Audio, MusicStateMachine) {
    // The inner lambda keeps the bare pointer, which is enough because the ids are string
    // literals. Its result fits Step::act.
    auto play = [](const char* id) { return [id](Audio& a) { a.PlayBGM(id); }; };
    const Scenario scenarios[] = {
        {"the playing track again changes nothing",
         false,
         {{play("bgm_gym"), 0, "bgm_gym", 0.2}, {play("bgm_gym"), 20, "bgm_gym", 0.2}}},
        {"another track starts once the first has stopped",
         false,
         {{play("bgm_gym"), 0, "bgm_gym", 0.2},
          {play("bgm_battle_01"), 0, "", 0.2},
          {[](Audio&) {}, 20, "bgm_battle_01", 0.2}}},
        {"an unknown id does nothing", false, {{play("bgm_none"), 20, "", 1}}},
        {"stopped and asked for again in the same frame, the track plays",
         false,
         {{play("bgm_gym"), 20, "bgm_gym", 0.2},
          {[](Audio& a) {
               // The end of the stopped track is still on its way when the same id is asked for,
               // so the request must not be mistaken for the playing track asked for again.
               a.StopBGM();
               a.PlayBGM("bgm_gym");
           },
           20, "bgm_gym", 0.2}}},
        {"switched off, the track plays on silently and a new one is deferred",
         false,
         {{play("bgm_gym"), 0, "bgm_gym", 0.2},
          {[](Audio& a) { a.EnableBGM(false); }, 0, "bgm_gym", 0},
          {play("bgm_battle_01"), 20, "", 0},
          // Without mix modes too, switching music on starts the deferred track.
          {[](Audio& a) { a.EnableBGM(true); }, 20, "bgm_battle_01", 0.2}}},
        {"switched off and on with mix modes",
         true,
         {{[](Audio& a) { a.EnableBGM(false); }, 0, "", 0},
          {play("match_making"), 20, "", 0},
          {[](Audio& a) { a.EnableBGM(true); }, 0, "match_making", 0.2}}},
        {"switched on again, the silent track is heard where it is",
         false,
         {{play("bgm_gym"), 0, "bgm_gym", 0.2},
          {[](Audio& a) { a.EnableBGM(false); }, 500, "bgm_gym", 0},
          {[](Audio& a) { a.EnableBGM(true); }, 0, "bgm_gym", 0.2}}},
        {"pause and resume",
         false,
         {{play("bgm_gym"), 0, "bgm_gym", 0.2},
          {[](Audio& a) { a.PauseBGM(); }, 0, "bgm_gym", 0.2, true},
          {[](Audio& a) { a.PauseBGM(); }, 0, "bgm_gym", 0.2, true},
          {[](Audio& a) { a.ResumeBGM(); }, 0, "bgm_gym", 0.2}}},
        {"a fade lowers the volume linearly, ignores a second fade and stops the track",
         false,
         {{play("bgm_gym"), 0, "bgm_gym", 0.2},
          {[](Audio& a) { a.FadeOutBGM(1000); }, 500, "bgm_gym", 0.1},
          {[](Audio& a) { a.FadeOutBGM(100); }, 250, "bgm_gym", 0.05},
          {[](Audio&) {}, 300, "", 0},
          {play("bgm_gym"), 0, "bgm_gym", 0.2}}},
        {"a new track cuts a fade short and plays at its normal volume",
         false,
         {{play("bgm_gym"), 0, "bgm_gym", 0.2},
          {[](Audio& a) { a.FadeOutBGM(1000); }, 500, "bgm_gym", 0.1},
          {play("bgm_battle_02"), 20, "bgm_battle_02", 0.2},
          {[](Audio&) {}, 1000, "bgm_battle_02", 0.2}}},
        {"the music volume multiplies the setting, the master and the track's own",
         false,
         {{play("bgm_gym"), 0, "bgm_gym", 0.2},
          {[](Audio& a) { a.SetBGMVolume(0.5); }, 0, "bgm_gym", 0.1},
          {[](Audio& a) { a.SetBGMMasterVolume(0); }, 0, "bgm_gym", 0},
          {[](Audio& a) { a.SetBGMMasterVolume(1); }, 0, "bgm_gym", 0.1}}},
    };
    for (const auto& s : scenarios) {
        SCOPED_TRACE(s.name);
        AudioFixture f;
        // Set before the first step, because switching music on and off behaves differently on a
        // device with mix modes.
        f.h.audio().setHasMixModes(s.mixModes);
        for (std::size_t i = 0; i < s.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i + 1));
            const Step& step = s.steps[i];
            step.act(f.audio);
            // With 0 no frame runs, so the check sees the state right after the call. That is how
            // the second scenario catches the silent moment between two tracks.
            if (step.thenMs > 0) f.h.advanceMs(step.thenMs);
            EXPECT_EQ(f.music(), step.playing);
            // Volumes change in frames, so a fade is not met at its exact value. A fade from 0.2
            // to 0 in 1000 ms loses 0.011 in 55 ms, which is the slack allowed here.
            EXPECT_NEAR(f.musicVolume(), step.volume, 0.011);
            EXPECT_EQ(f.h.audio().isPaused(Audio::kMusicChannel), step.paused);
        }
    }
}

// The late end belongs to bgm_gym. Were it taken for the end of the current track, currentTrack
// would be emptied and the repeated PlayBGM would start bgm_battle_01 a second time, which the
// empty log rules out.
TEST(Audio, AStoppedTracksLateEndLeavesTheTrackStartedAfterIt) {
    AudioFixture f;
    f.audio.PlayBGM("bgm_gym");
    f.audio.StopBGM();
    f.audio.PlayBGM("bgm_battle_01");
    f.h.frames(1); // the stopped track's end arrives now
    EXPECT_EQ(f.audio.currentTrack(), "bgm_battle_01");
    f.h.audio().clearLog();
    f.audio.PlayBGM("bgm_battle_01");
    f.h.frames(1);
    EXPECT_TRUE(f.h.audio().log().empty()) << "the playing track is not restarted";
}

TEST(Audio, TheSameTrackIsOpenedOnceAndMixModesFollowTheSwitch) {
    AudioFixture f;
    f.h.audio().setHasMixModes(true);
    f.audio.PlayBGM("bgm_gym");
    f.audio.PlayBGM("bgm_gym");
    f.audio.EnableBGM(false);
    f.audio.EnableBGM(true);
    // The second PlayBGM leaves no entry at all. On each switch the mix mode is set before the
    // volume, and the stream is neither stopped nor opened again.
    const std::vector<std::string> expected = {"stream data/sound/ogg/bgm/bgm_gym.ogg",
                                               "play 1 data/sound/ogg/bgm/bgm_gym.ogg loops=-1",
                                               "volume 1 0.2",
                                               "mix ambient",
                                               "volume 1 0",
                                               "mix soloAmbient",
                                               "volume 1 0.2"};
    EXPECT_EQ(f.h.audio().log(), expected);
}

TEST(Audio, EffectsPlayOnTheFreeChannelsWithTheirLoopsAndVolumes) {
    AudioFixture f;
    EXPECT_FALSE(f.audio.Play("no such sound", {}));
    EXPECT_TRUE(f.h.audio().log().empty());

    // Four plays of 100 ms end at 400 ms: the channel is still busy at 350 and free at 450.
    f.h.audio().setDuration("data/sound/ogg/sfx/drink.ogg", 100);
    const auto drink = f.audio.Play("drink", {});
    ASSERT_EQ(drink, 2) << "channel 1 is the music's";
    EXPECT_EQ(f.h.audio().log().back(), "volume 2 0.4");
    f.h.advanceMs(350);
    EXPECT_TRUE(f.h.audio().isPlaying(2)) << "four plays in all";
    f.h.advanceMs(100);
    EXPECT_FALSE(f.h.audio().isPlaying(2));

    bool ended = false;
    const auto decide = f.audio.Play("decide", {.channel = 5, .onComplete = [&](auto&) { ended = true; }});
    EXPECT_EQ(decide, 5);
    EXPECT_DOUBLE_EQ(f.h.audio().effectiveVolume(5), 0.2);
    EXPECT_EQ(f.audio.playingSEVolume(5), 0.2);
    f.h.advanceMs(1100);
    EXPECT_TRUE(ended);

    EXPECT_FALSE(f.audio.Play("bgm_gym", {})) << "music is not an effect";
}

TEST(Audio, TheEffectMasterVolumeReachesIdleAndPlayingChannels) {
    AudioFixture f;
    ASSERT_EQ(f.audio.Play("decide", {}), 2);
    ASSERT_EQ(f.audio.Play("punch_01", {}), 3);
    // "decide" has a volume of 0.2 of its own, so channel 2 gets 0.2 * 0.5 = 0.1. Channel 7 is
    // idle and takes the bare master, ready for a later effect.
    f.audio.SetSEVolume(0.5);
    EXPECT_DOUBLE_EQ(f.h.audio().effectiveVolume(2), 0.1) << "the master times the effect's own";
    EXPECT_DOUBLE_EQ(f.h.audio().effectiveVolume(3), 0.5) << "an effect without a volume counts as 1";
    EXPECT_DOUBLE_EQ(f.h.audio().effectiveVolume(7), 0.5);
    EXPECT_DOUBLE_EQ(f.h.audio().effectiveVolume(1), 1) << "the music channel is left alone";

    f.audio.SetSEVolume(0);
    for (int c = 2; c <= platform::AudioDevice::kChannels; ++c)
        EXPECT_EQ(f.h.audio().effectiveVolume(c), 0) << c;
    // An effect started while the master is 0 must be silent from the start, whichever free
    // channel it takes; its own volume may not overwrite the master's.
    ASSERT_EQ(f.audio.Play("menu", {}), 4);
    EXPECT_EQ(f.h.audio().effectiveVolume(4), 0);
    ASSERT_EQ(f.audio.Play("rev", {}), 5);
    EXPECT_EQ(f.h.audio().effectiveVolume(5), 0);
}

TEST(Audio, SettingsSetTheVolumesAndBattleTracksAlternate) {
    AudioFixture f;
    auto volumes = f.audio.volumeControls();
    volumes.setSEVolume(0);
    volumes.setBGMMasterVolume(0);
    EXPECT_EQ(f.audio.SEMasterVolume(), 0);
    EXPECT_EQ(f.audio.bgmMasterVolumeSetting(), 0);

    f.audio.EnableBGM(true);
    std::vector<std::string> tracks;
    for (int i = 0; i < 3; ++i) {
        f.gg.playBattleBGM();
        // The frame lets the previous track's end arrive, after which the next track starts.
        // Without it music() would be empty from the second round on.
        f.h.frames(1);
        tracks.push_back(f.music());
    }
    EXPECT_EQ(tracks, (std::vector<std::string>{"bgm_battle_01", "bgm_battle_02", "bgm_battle_01"}));
}

} // namespace
