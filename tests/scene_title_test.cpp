#include "platform/sdl/screenshot.h"
#include "scene_title.h"
#include "support/startupfixture.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using support::StartupFixture;
namespace fs = std::filesystem;

constexpr platform::Point kMiddle{320, 480};

platform::Text* touchScreen(StartupFixture& f) {
    auto found = support::findTexts(f.platform().display(), "Touch Screen", false);
    return found.empty() ? nullptr : found.front();
}

// The next start of a player who already has a fighter and, when asked, has seen the opening movie.
void returningPlayer(StartupFixture& f, bool watched) {
    auto& gg = f.gg();
    const auto uid = *gg.uid.GetUID();
    nlohmann::json fighter = {{"team", {{{"id", "pc_box"}}}}};
    f.game->model().player()._SetMember(fighter);
    f.frames(2);
    gg.json.save("tutorial_" + uid + ".json",
                 watched ? nlohmann::json{{"IntroMovieWatched", {{"firsttime", false}}}}
                         : nlohmann::json::object());
    f.restart();
    ASSERT_TRUE(f.untilScene("scene_title"));
}

struct TitleTest : ::testing::Test {
    StartupFixture f;
    void SetUp() override { ASSERT_TRUE(f.untilScene("scene_title")); }
};

TEST_F(TitleTest, TouchScreenBlinksASecondOnAndASecondOffUntilTheTitleIsLeft) {
    auto* text = touchScreen(f);
    ASSERT_TRUE(text);
    std::vector<bool> seen;
    for (int half = 0; half < 4; ++half) {
        seen.push_back(text->isVisible());
        f.frames(60);
    }
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false}));
    EXPECT_FALSE(f.gg().playerStatsView->isVisible());
}

TEST_F(TitleTest, ANewPlayerGoesThroughTheMovieToTheFighterCreationAndThenStraightThere) {
    f.gg().audio.PlayBGM("bgm_gym");
    f.tap(kMiddle);
    ASSERT_TRUE(f.untilScene("scene_intro"));
    // A touch before the movie plays does nothing.
    f.tap(kMiddle);
    f.frames(1);
    EXPECT_EQ(f.scene(), "scene_intro");
    ASSERT_TRUE(f.framesUntil([&] { return f.gg().audio.currentTrack() == "bgm_battle_02"; }));
    EXPECT_FALSE(f.gg().playerStatsView->isVisible());
    f.frames(60);
    // A touch while it plays ends it.
    f.tap(kMiddle);
    EXPECT_TRUE(f.gg().audio.fading());
    f.frames(90);
    EXPECT_EQ(f.scene(), app::kFighterCreationScene);

    // The movie has been seen: the next start goes straight to the fighter creation.
    f.restart();
    ASSERT_TRUE(f.untilScene("scene_title"));
    f.tap(kMiddle);
    f.frames(1);
    EXPECT_EQ(f.scene(), app::kFighterCreationScene);
}

TEST_F(TitleTest, AReturningPlayerGoesToTheNewsFeedThroughTheMovieOnlyTheFirstTime) {
    returningPlayer(f, true);
    f.tap(kMiddle);
    f.frames(1);
    EXPECT_EQ(f.scene(), app::kNewsScene);
    f.frames(30);
    EXPECT_TRUE(f.gg().playerStatsView->isVisible()) << "the news feed shows the header";

    returningPlayer(f, false);
    f.tap(kMiddle);
    ASSERT_TRUE(f.untilScene("scene_intro"));
    // The movie ends on its own after its last frame.
    ASSERT_TRUE(f.untilScene(app::kNewsScene, 30));
}

// What the player sees of the blink: the text left behind keeps still, and the title shown again blinks
// once a second from the start, not twice as fast with a blink left over.
TEST_F(TitleTest, LeavingTheTitleStopsTheBlinkAndComingBackStartsANewOne) {
    returningPlayer(f, true);
    auto* first = touchScreen(f);
    ASSERT_TRUE(first);
    const auto left = first->shared_from_this();
    f.tap(kMiddle);
    ASSERT_TRUE(f.untilScene(app::kNewsScene));
    const bool shown = left->isVisible();
    for (int frame = 0; frame < 240; ++frame) {
        f.frames(1);
        ASSERT_EQ(left->isVisible(), shown) << "frame " << frame;
    }
    f.platform().scenes().gotoScene("scene_title", platform::SceneOptions{});
    auto* text = touchScreen(f);
    ASSERT_TRUE(text);
    std::vector<bool> seen;
    for (int half = 0; half < 4; ++half) {
        seen.push_back(text->isVisible());
        f.frames(30);
        seen.push_back(text->isVisible());
        f.frames(31);
    }
    EXPECT_EQ(seen, (std::vector<bool>{true, true, false, false, true, true, false, false}));
}

TEST_F(TitleTest, TheTitleAndTheMovieLookRight) {
    auto& platform = f.platform();
    platform::sdl::Screenshotter shots(platform.dirs());
    auto shoot = [&](const std::string& name) {
        auto picture = shots.capture(platform.display());
        ASSERT_TRUE(picture);
        EXPECT_TRUE(platform::sdl::writePng(*picture, fs::current_path() / (name + ".png")));
    };
    shoot("title");
    f.tap(kMiddle);
    ASSERT_TRUE(f.framesUntil([&] { return f.gg().audio.currentTrack() == "bgm_battle_02"; }));
    f.frames(120);
    shoot("intro");
}

} // namespace
