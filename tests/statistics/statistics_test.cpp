/*
 * Checks the statistics screen and the text helpers behind it. The fixture loads a player, opens
 * the screen and reads back what its tabs show; the clock is advanced by hand, and a frame has to
 * run after it before the training timer can update its row. The last test also opens the
 * achievements screen, for the header both share.
 */
#include "achievements/progressfixture.h"
#include "statistics/scene_statistics.h"

namespace {

using achievements::MoveProgressText;
using game::ClauseProgress;
using nlohmann::json;
using statistics::HistoryTab;
using statistics::SceneStatistics;

TEST(TrainingTime, HoursKeepCountingPastADay) {
    // 3725 is 3600 + 2 * 60 + 5, so 1:02:05. 90000 is 25 hours, which stay hours and do not turn
    // into a day.
    for (auto [seconds, text] : std::initializer_list<std::pair<std::int64_t, const char*>>{
             {0, "0:00:00"}, {59, "0:00:59"}, {3600, "1:00:00"}, {3725, "1:02:05"}, {90000, "25:00:00"}})
        EXPECT_EQ(statistics::formatTrainingTime(seconds), text) << seconds;
}

TEST(MoveProgressText, TheLastClauseDecides) {
    const ClauseProgress level{"level", ">=", 10, 4.0, 10.0};
    const ClauseProgress rank{"rank", ">=", 5, 2.0, 5.0};
    const std::string pattern = "Reach {2} (now {1}).";
    using Kind = MoveProgressText::Kind;
    // The three numbers are the fraction, the current value and the target: 4 of 10 gives 0.4. A
    // fraction of 1 means achieved, whatever the clause says.
    EXPECT_EQ(achievements::moveProgressText({{level}}, {1, 0, 1}, pattern).kind, Kind::Achieved);
    const auto text = achievements::moveProgressText({{level}}, {0.4, 4, 10}, pattern);
    EXPECT_EQ(text.kind, Kind::Text);
    EXPECT_EQ(text.text, "Reach 10 (now 4).");
    // With rank as the last clause the result carries the required rank, 5, although the level
    // clause before it would have given a text.
    const auto needsRank = achievements::moveProgressText({{level}, {rank}}, {0.4, 2, 5}, pattern);
    EXPECT_EQ(needsRank.kind, Kind::Rank);
    EXPECT_EQ(needsRank.rank, 5);
    EXPECT_EQ(achievements::moveProgressText({}, {0, 0, 1}, pattern).kind, Kind::None);
}

struct StatisticsTest : progresstest::ProgressTest {
    SceneStatistics& screen() { return current<SceneStatistics>(); }
    HistoryTab& history() { return screen().history(); }
    std::string value(std::size_t row) { return history().values.at(row)->text(); }
    std::vector<std::string> figures() {
        std::vector<std::string> out;
        // Rows 0, 5, 8 and 10 are skipped, so a position in the result is not its row: the seventh
        // figure is row 9 and the last, the training time, row 11.
        for (std::size_t i : {1, 2, 3, 4, 6, 7, 9, 11})
            out.push_back(value(i));
        return out;
    }
    // Tabs are pressed where the player presses them.
    void pressTab(int index) { tap(*screen().tabBar().tabs.at(index - 1).group); }
};

TEST_F(StatisticsTest, ANewPlayersFiguresAndTheTrainingTimeAfterItsFirstSecond) {
    load(json::object());
    open(statistics::kSceneName);
    EXPECT_EQ(screen().currentTab(), 1);
    EXPECT_EQ(figures(),
              (std::vector<std::string>{"0 W / 0 L", "0 W / 0 L", "0 W / 0 L", "0", "0", "0", "0/40", "-"}));
    // The training time shows "-" until the timer's first tick, even for a player with none.
    f.clock->advanceMs(1000);
    f.frames(1);
    EXPECT_EQ(value(11), "0:00:00");
}

TEST_F(StatisticsTest, AMidGamePlayersFiguresCountStreetFightsAndChampionshipsOnly) {
    useRealFonts();
    load(midGamePlayer(), 3725);
    open(statistics::kSceneName);
    f.clock->advanceMs(1000);
    f.frames(1);
    // The third figure is the sum of the first two: 12 + 3 wins and 5 + 2 losses.
    EXPECT_EQ(figures(), (std::vector<std::string>{"12 W / 5 L", "3 W / 2 L", "15 W / 7 L", "0", "1", "0",
                                                   "5/40", "1:02:05"}));
    shot("statistics_history");
}

TEST_F(StatisticsTest, TheTrainingTimerRunsOnlyWhileItsTabIsShown) {
    load(json::object(), 90000);
    open(statistics::kSceneName);
    EXPECT_TRUE(history().hTimer.active());
    pressTab(2);
    EXPECT_EQ(screen().currentTab(), 2);
    EXPECT_FALSE(history().hTimer.active());
    EXPECT_TRUE(screen().skills().isActive());
    // Coming back recomputes the other rows at once.
    load(midGamePlayer(), 90000);
    pressTab(1);
    EXPECT_TRUE(history().hTimer.active());
    EXPECT_FALSE(screen().skills().isActive());
    // Read before the clock moves, so the new figures come from the tab change and not from a
    // timer tick.
    EXPECT_EQ(value(1), "12 W / 5 L");
    f.clock->advanceMs(1000);
    f.frames(1);
    EXPECT_EQ(value(11), "25:00:00");
}

TEST_F(StatisticsTest, ALearnedMoveTurnsFromItsCardIntoItsPlateAndTheRowsCloseUp) {
    useRealFonts();
    load(midGamePlayer());
    open(statistics::kSceneName);
    pressTab(2);
    auto& skills = screen().skills();
    auto& learned = *skills.rows.at(0); // box_01, received
    EXPECT_EQ(learned.received, true);
    auto& next = *skills.rows.at(1); // box_02: Boxing 30
    EXPECT_EQ(next.received, false);
    ASSERT_TRUE(next.progress);
    EXPECT_TRUE(progresstest::holdsText(*next.progress, "Reach")) << "the move's hint, as markup";
    const double cardHeight = next.group->contentBounds().height();
    // The positions and heights before the change are needed for the shift checked at the end.
    const auto& below = *skills.listView->rows().at(2);
    const double belowBefore = below.group->y();
    shot("statistics_skills");

    // The fighter trains Boxing past 30: the model receives the move; the pass follows within its cycle.
    game.Player_SetCharacter(
        json{{"team", {{{"id", "pc_box"}}}}, {"fightingSkills", {{"self", {{"Boxing", 35}}}}}});
    // Adds no dollars; it is called for the update of the player that comes with it, after which
    // the model holds box_02 as received.
    player.UpdateDollar(0, 0);
    ASSERT_EQ(game.Player_GetAchievementStatus("box_02")->at("received"), true);
    // One frame more than there are rows, enough for the pass to come round to each of them.
    f.frames(static_cast<int>(skills.rows.size()) + 1);
    EXPECT_EQ(next.received, true);
    const double plateHeight = next.group->contentBounds().height();
    EXPECT_NE(plateHeight, cardHeight);
    // The row below moves by exactly the difference in height between plate and card, so neither a
    // gap nor an overlap is left.
    EXPECT_DOUBLE_EQ(below.group->y(), belowBefore + plateHeight - cardHeight);
}

TEST_F(StatisticsTest, ALockedAccountShowsTheNameInPurple) {
    load(midGamePlayer());
    // Set after load() and before the screen opens, so that the name is built with the account
    // already locked.
    gg.gameValues["_playerAccoutStatus"] = 1;
    open(statistics::kSceneName);
    ASSERT_TRUE(screen().myselfView->name);
    EXPECT_EQ(screen().myselfView->name->text(), "Ken");
    EXPECT_EQ(screen().myselfView->name->color(), statistics::PlayerBand::kLockedName);
}

} // namespace

namespace {

// Opened straight, as the debug menu and the command line open them, both progress screens show the header.
TEST_F(StatisticsTest, BothProgressScreensSwitchTheHeaderOnWhenOpenedStraight) {
    load(json::object());
    for (const char* scene : {statistics::kSceneName, "achievements.scene_achievements"}) {
        // Switched off before each scene, or the second would pass merely because the first had
        // left the header on.
        gg.SetHeaderMode(false);
        open(scene);
        ASSERT_TRUE(gg.playerStatsView);
        EXPECT_TRUE(gg.playerStatsView->isVisible()) << scene;
    }
}

} // namespace
