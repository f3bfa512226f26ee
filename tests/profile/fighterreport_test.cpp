#include "game/gamefixture.h"
#include "platform/sdl/screenshot.h"
#include "profile/fighterreport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

constexpr std::int64_t kPeriod = 600;
constexpr platform::Color kWhite{255, 255, 255, 255}, kRed{255, 0, 0, 255};

// The running game with its timers, a fighter and the user's services, against the loopback game server,
// whose clock (which the return's clock check reads) follows the game's.
struct AwayReport : ::testing::Test {
    gametest::FacadeFixture f;
    void SetUp() override {
        f.net.app.game->platform().events().dispatch("rightAfterUIDLoaded");
        f.model().startTimers();
        f.values()["FighterReportPeriod"] = kPeriod;
        ASSERT_TRUE(f.settle());
    }
    platform::Platform& platform() { return f.net.app.game->platform(); }
    int openBoxes() { return f.gg().toolkit.ui.bModalDialogBoxOpend; }
    // The app goes to the background for that long and comes back; what the businesses book from the return
    // on is what the money report counts.
    void away(std::int64_t seconds, std::int64_t income, std::int64_t expense) {
        f.net.app.system(platform::SystemEvent::Suspend);
        f.net.advanceSeconds(static_cast<double>(seconds));
        f.net.app.system(platform::SystemEvent::Resume);
        f.player().UpdateDollar(income, expense);
        ASSERT_TRUE(f.settle());     // the clock check is answered
        for (int i = 0; i < 90; ++i) // a player update; a report that closes has gone, one that opens is up
            f.net.advanceSeconds(1.0 / 60);
    }
    platform::Text* text(std::string_view part) {
        auto found = support::findTexts(platform().display(), part);
        return found.empty() ? nullptr : found.front();
    }
};

// The threshold and the signs of the net amount. Each return closes the report the one before opened.
TEST_F(AwayReport, AnAbsenceOfThePeriodOpensTheReportWithTheNetAmount) {
    const struct {
        const char* what;
        std::int64_t seconds, income, expense;
        const char* net; // none: nothing opens
        platform::Color color;
    } cases[] = {
        // The check runs at the first player update after the return, up to a second later.
        {"short of the period", kPeriod - 3, 500, 200, nullptr, kWhite},
        {"a gain", kPeriod, 500, 200, "+300", kWhite},
        {"a loss", kPeriod, 100, 300, "-200", kRed},
        {"nothing to report", kPeriod + 50, 200, 200, nullptr, kWhite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        away(c.seconds, c.income, c.expense);
        EXPECT_EQ(openBoxes(), c.net ? 1 : 0);
        if (!c.net) continue;
        auto* net = text(c.net);
        ASSERT_TRUE(net);
        EXPECT_EQ(net->color(), c.color);
        if (std::string_view(c.net) == "+300") {
            platform::sdl::Screenshotter shots(platform().dirs());
            auto picture = shots.capture(platform().display());
            ASSERT_TRUE(picture);
            const auto dir = std::filesystem::current_path() / "shots";
            std::filesystem::create_directories(dir);
            EXPECT_TRUE(platform::sdl::writePng(*picture, dir / "away_report.png"));
        }
    }
}

// A resume arms the check and the title arms it once more: one report opens, and it follows the money each
// second while it is open.
TEST_F(AwayReport, AResumeAndTheTitleOpenOneReportThatRefreshes) {
    f.net.app.system(platform::SystemEvent::Suspend);
    f.net.advanceSeconds(kPeriod);
    f.net.app.system(platform::SystemEvent::Resume);
    f.player().UpdateDollar(500, 200);
    platform().scenes().gotoScene("scene_title", platform::SceneOptions{});
    ASSERT_TRUE(f.settle());
    for (int i = 0; i < 180; ++i)
        f.net.advanceSeconds(1.0 / 60);
    EXPECT_EQ(openBoxes(), 1);
    EXPECT_TRUE(text("+300"));
    f.player().UpdateDollar(100, 0);
    for (int i = 0; i < 61; ++i)
        f.net.advanceSeconds(1.0 / 60);
    EXPECT_TRUE(text("+400"));
}

TEST(AwayReportRules, ThresholdAndSigns) {
    EXPECT_FALSE(profile::reportDue(std::nullopt, 1000, 10)) << "no end time recorded";
    EXPECT_FALSE(profile::reportDue(100, 109, 10));
    EXPECT_TRUE(profile::reportDue(100, 110, 10));
    EXPECT_EQ(profile::signedText(0, "0"), (profile::SignedText{"0", kWhite}));
    EXPECT_EQ(profile::signedText(-5, "-5"), (profile::SignedText{"-5", kRed}));
}

} // namespace
