#include "platform/sdl/screenshot.h"
#include "profile/fighterreport.h"
#include "scene_title.h"
#include "support/startupfixture.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

constexpr std::int64_t kPeriod = 600;
constexpr platform::Color kWhite{255, 255, 255, 255}, kRed{255, 0, 0, 255};

// The game as it starts, at the title, on the loopback servers, which answer the clock check of a return.
struct AwayReport : ::testing::Test {
    support::StartupFixture f;
    void SetUp() override {
        ASSERT_TRUE(f.untilScene("scene_title"));
        f.gg().gameValues["FighterReportPeriod"] = kPeriod;
        f.platform().scenes().gotoScene(app::kNewsScene, platform::SceneOptions{});
        f.frames(2);
    }
    int openBoxes() { return f.gg().toolkit.ui.bModalDialogBoxOpend; }
    game::Player& player() { return f.game->model().player(); }
    void system(platform::SystemEvent e) {
        f.platform().input().queueSystem(e);
        f.frames(1);
    }
    // The app goes to the background for that long and comes back; what the businesses book from the return
    // on is what the money report counts.
    void away(std::int64_t seconds, std::int64_t income, std::int64_t expense) {
        system(platform::SystemEvent::Suspend);
        f.clock->advanceMs(static_cast<double>(seconds) * 1000);
        system(platform::SystemEvent::Resume);
        player().UpdateDollar(income, expense);
    }
    // Until the report with that net amount is up; without one, whether any report is up after a while.
    bool reportOpens(const char* net) {
        if (net) return f.framesUntil([&] { return text(net) != nullptr; }, 3);
        f.framesUntil([] { return false; }, 1.5);
        return openBoxes() != 0;
    }
    platform::Text* text(std::string_view part) {
        auto found = support::findTexts(f.platform().display(), part);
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
        {"a second short", kPeriod - 1, 500, 200, nullptr, kWhite},
        {"a gain", kPeriod, 500, 200, "+300", kWhite},
        {"a loss", kPeriod, 100, 300, "-200", kRed},
        {"nothing to report", kPeriod + 50, 200, 200, nullptr, kWhite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        away(c.seconds, c.income, c.expense);
        EXPECT_EQ(reportOpens(c.net), c.net != nullptr);
        if (!c.net) continue;
        auto* net = text(c.net);
        ASSERT_TRUE(net);
        EXPECT_EQ(net->color(), c.color);
        if (std::string_view(c.net) == "+300") {
            platform::sdl::Screenshotter shots(f.platform().dirs());
            auto picture = shots.capture(f.platform().display());
            ASSERT_TRUE(picture);
            std::filesystem::create_directories(std::filesystem::current_path() / "shots");
            EXPECT_TRUE(
                platform::sdl::writePng(*picture, std::filesystem::current_path() / "shots/away_report.png"));
        }
    }
}

// A resume arms the check and the title, entered again, arms it once more: one report opens, and it
// follows the money each second while it is open.
TEST_F(AwayReport, AResumeAndTheTitleOpenOneReportThatRefreshes) {
    away(kPeriod, 500, 200);
    f.platform().scenes().gotoScene("scene_title", platform::SceneOptions{});
    ASSERT_TRUE(reportOpens("+300"));
    f.frames(120);
    EXPECT_EQ(openBoxes(), 1);
    EXPECT_TRUE(text("+300"));
    player().UpdateDollar(100, 0);
    f.frames(61);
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
