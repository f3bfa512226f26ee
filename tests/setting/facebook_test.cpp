/*
 * Drives the Facebook login and logout boxes by taps and checks both the answer given to the
 * callback and the player's link. Each test opens a box with the fixture's callback, taps a button
 * and runs frames until the answer arrives. The link and the box are looked at only after that.
 */
#include "platform/sdl/screenshot.h"
#include "setting/facebook.h"
#include "support/startupfixture.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using support::StartupFixture;

// The connect and logout dialogs through the running game, against the social network's stand-in and the
// loopback game server.
struct FacebookTest : ::testing::Test {
    StartupFixture f;
    // Empty until the callback runs, which keeps "no answer yet" apart from an answer of false.
    std::optional<bool> answer;

    void SetUp() override { ASSERT_TRUE(f.untilScene("scene_title")); }
    game::Player& player() { return f.game->model().player(); }
    auto callback() {
        return [this](bool ok) { answer = ok; };
    }
    // The centre of the shown text, once the box has opened.
    std::optional<platform::Point> textAt(std::string_view part) {
        f.frames(15);
        auto found = support::findTexts(f.platform().display(), part);
        // No match gives nullopt, and of several matches the first is used.
        if (found.empty()) return std::nullopt;
        return StartupFixture::centreOf(*found.front());
    }
};

TEST_F(FacebookTest, LoginClosesTheBoxAndThenLinksThePlayer) {
    auto box = setting::facebook::login(f.gg(), player(), callback());
    const auto login = textAt("Login");
    ASSERT_TRUE(login);
    EXPECT_FALSE(support::findTexts(f.platform().display(), "friends").empty());
    platform::sdl::Screenshotter shots(f.platform().dirs());
    auto picture = shots.capture(f.platform().display());
    ASSERT_TRUE(picture);
    EXPECT_TRUE(platform::sdl::writePng(*picture, std::filesystem::current_path() / "facebook_connect.png"));

    f.tap(*login);
    // Waits for the callback and not for a fixed number of frames. When it has run, the box must
    // be gone and the player linked.
    ASSERT_TRUE(f.framesUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    EXPECT_TRUE(box->isGone());
    EXPECT_TRUE(player().isFBConnected());
}

TEST_F(FacebookTest, TheCloseButtonAnswersFalse) {
    auto box = setting::facebook::login(f.gg(), player(), callback());
    f.frames(15);
    ASSERT_TRUE(box->closeButton);
    f.tap(StartupFixture::centreOf(*box->closeButton));
    ASSERT_TRUE(f.framesUntil([&] { return answer.has_value(); }, 5));
    EXPECT_FALSE(*answer);
    EXPECT_FALSE(player().isFBConnected());
}

TEST_F(FacebookTest, LogoutUnlinksThePlayerAndThenCloses) {
    setting::facebook::login(f.gg(), player(), callback());
    f.tap(*textAt("Login"));
    ASSERT_TRUE(f.framesUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(player().isFBConnected());
    // The login left true in here. Without the reset the next wait would end at once on that old
    // answer, before the logout had finished.
    answer.reset();
    auto box = setting::facebook::logout(f.gg(), player(), callback());
    const auto logout = textAt("Logout");
    ASSERT_TRUE(logout);
    f.tap(*logout);
    ASSERT_TRUE(f.framesUntil([&] { return answer.has_value(); }, 5));
    EXPECT_TRUE(*answer);
    EXPECT_TRUE(box->isGone());
    EXPECT_FALSE(player().isFBConnected());
}

} // namespace
