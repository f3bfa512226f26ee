#include "app.h"
#include "support/harness.h"

#include <gtest/gtest.h>

namespace {

// An App on a virtual clock with the recording sound device, on the harness's folders.
struct AppFixture {
    support::Harness h;
    platform::VirtualClock* clock = nullptr;
    platform::RecordingAudio* audio = nullptr;
    std::unique_ptr<app::App> game;

    AppFixture() {
        platform::PlatformOptions options;
        options.dirs = h.dirs();
        auto virtualClock = std::make_unique<platform::VirtualClock>();
        clock = virtualClock.get();
        auto recording = std::make_unique<platform::RecordingAudio>(*clock);
        audio = recording.get();
        options.audio = std::move(recording);
        options.clock = std::move(virtualClock);
        options.httpTransport = std::make_unique<platform::FakeHttpTransport>();
        game = std::make_unique<app::App>(std::move(options), h.settings());
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock->advanceFrames(1);
            game->step();
        }
    }
};

TEST(App, MusicPausesOnSuspendAndResumesShortlyAfterResume) {
    AppFixture f;
    auto& gg = f.game->gameGlobal();
    std::optional<lib::SoundMap> sounds;
    while (!(sounds = gg.soundData.Preload_Data())) {}
    gg.Sounds = std::move(*sounds);
    gg.audio.PlayBGM("bgm_gym");

    f.game->platform().input().queueSystem(platform::SystemEvent::Suspend);
    f.frames(1);
    EXPECT_TRUE(f.audio->isPaused(lib::Audio::kMusicChannel));
    f.game->platform().input().queueSystem(platform::SystemEvent::Resume);
    f.frames(5); // 83 ms
    EXPECT_TRUE(f.audio->isPaused(lib::Audio::kMusicChannel));
    f.frames(2);
    EXPECT_FALSE(f.audio->isPaused(lib::Audio::kMusicChannel));
    EXPECT_TRUE(f.audio->isPlaying(lib::Audio::kMusicChannel));
}

TEST(App, SocialRequestsGoWithTheAppIdOfTheSettings) {
    AppFixture f;
    auto& social = dynamic_cast<platform::StandInSocialNetwork&>(f.game->platform().social());
    f.game->gameGlobal().fbManager.Request("me", "GET", nlohmann::json::object(), {});
    f.frames(1);
    ASSERT_FALSE(social.log().empty());
    EXPECT_EQ(social.log().front(), "login " + f.h.settings().text("socialAppId").value_or("?"));
}

} // namespace
