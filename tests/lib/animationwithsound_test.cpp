#include "lib/animationwithsound.h"
#include "lib/gameglobal.h"
#include "support/harness.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using lib::AnimationWithSound;

// "complete" lasts 49 frames: its finish runs in the 49th frame after it starts.
constexpr int kCompleteFrames = 49;
const std::string kCoin = "data/sound/ogg/sfx/coin1.ogg";

struct AnimationWithSoundTest : ::testing::Test {
    support::Harness h;
    lib::GameGlobal gg{h.platform(), h.settings()};
    int frame = 0;
    std::vector<int> doneAt; // the frames onDone ran in

    AnimationWithSoundTest() {
        std::optional<lib::SoundMap> map;
        while (!(map = gg.soundData.Preload_Data())) {}
        gg.Sounds = std::move(*map);
        h.audio().clearLog();
    }
    std::shared_ptr<AnimationWithSound> play(std::string_view sound) {
        auto made = AnimationWithSound::New(gg, "complete", sound, [this] { doneAt.push_back(frame); });
        EXPECT_TRUE(made) << made.error;
        return made.value;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i, ++frame)
            h.frames(1);
    }
    bool logged(const std::string& line) {
        const auto& log = h.audio().log();
        return std::find(log.begin(), log.end(), line) != log.end();
    }
};

TEST_F(AnimationWithSoundTest, OnDoneRunsOnceWhenTheLaterOfTheTwoEnds) {
    struct Case {
        const char* what;
        const char* sound;
        double soundMs;
        int doneFrame;     // onDone runs in the frame after this many
        int pendingFrames; // isDone is still false after this many
    };
    const Case cases[] = {
        {"a sound longer than the timeline", "coin1", 2000, 120, 100},
        {"a shorter sound", "coin1", 300, kCompleteFrames, 30},
        {"no sound", "", 0, kCompleteFrames, 30},
        {"a sound the list lacks", "nosuch", 0, kCompleteFrames, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        h.audio().setDuration(kCoin, c.soundMs);
        frame = 1;
        doneAt.clear();
        h.audio().clearLog();
        auto effect = play(c.sound);
        // The sound starts with the animation's first frame.
        EXPECT_EQ(logged("play 2 " + kCoin + " loops=0"), std::string(c.sound) == "coin1");
        EXPECT_EQ(effect->soundisdone().has_value(), std::string(c.sound) == "coin1");
        frames(c.pendingFrames);
        EXPECT_FALSE(effect->isDone());
        frames(200);
        ASSERT_EQ(doneAt.size(), 1u);
        // The sound's end may land on either side of its last frame.
        EXPECT_NEAR(doneAt[0], c.doneFrame, c.soundMs > 1000 ? 1 : 0);
        EXPECT_TRUE(effect->isDone());
        effect->removeSelf();
    }
}

TEST_F(AnimationWithSoundTest, ASkipEndsBothWithoutOnDone) {
    h.audio().setDuration(kCoin, 2000);
    // Once mid-way, and once after the timeline, while only the sound still plays: the stopped sound's end
    // still arrives and must not count.
    for (int skipAfter : {20, 60}) {
        SCOPED_TRACE(skipAfter);
        doneAt.clear();
        auto effect = play("coin1");
        frames(skipAfter);
        EXPECT_EQ(effect->done(), skipAfter > kCompleteFrames);
        effect->skipTransition();
        EXPECT_TRUE(effect->isDone());
        EXPECT_TRUE(logged("stop 2"));
        EXPECT_FALSE(effect->sprite()->isVisible());
        frames(200);
        EXPECT_TRUE(doneAt.empty());
        effect->removeSelf();
    }
}

TEST_F(AnimationWithSoundTest, NobodyNeedKeepItAndOnDoneMayRemoveIt) {
    std::weak_ptr<AnimationWithSound> weak;
    {
        auto made = AnimationWithSound::New(gg, "complete", "", [&] {
            doneAt.push_back(frame);
            if (auto self = weak.lock()) self->removeSelf();
        });
        ASSERT_TRUE(made);
        weak = made.value;
    }
    frame = 1;
    frames(kCompleteFrames + 5);
    EXPECT_EQ(doneAt, std::vector<int>{kCompleteFrames});
    EXPECT_TRUE(weak.expired());

    auto missing = AnimationWithSound::New(gg, "nosuch", "coin1");
    EXPECT_FALSE(missing);
    EXPECT_FALSE(missing.error.empty());
    EXPECT_FALSE(logged("play 2 " + kCoin + " loops=0"));
}

} // namespace
