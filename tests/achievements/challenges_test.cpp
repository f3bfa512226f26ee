/*
 * Checks the trophy screen from the fraction arithmetic up to what the player sees and taps:
 * tints, icons, progress bars, tab counters, notices, rewards and tutorial dialogs. A fixture test
 * loads a player record first, starts the tutorial if it needs one, and then opens the scene,
 * because the rows show the loaded player. The virtual clock then has to be advanced by hand,
 * since rows refresh over several frames and boxes take time to zoom. The last tests start their
 * own app and also cover entering and leaving the statistics screen.
 */
#include "achievements/progressfixture.h"
#include "achievements/scene_achievements.h"
#include "game/game.h"
#include "lib/sceneex.h"
#include "lib/tableView.h"
#include "statistics/scene_statistics.h"
#include "tutorial/tutorial.h"

namespace {

using achievements::Progress;
using achievements::SceneAchievements;
using achievements::TrophyTableView;
using achievements::TrophyTableViewItem;
using game::ClauseProgress;
using nlohmann::json;
using progresstest::images;

// The current value goes in first and the target second; the "x" and the 0 are fixed because no
// case here varies them.
ClauseProgress clause(const char* op, game::ConditionValue a, game::ConditionValue b) {
    return {"x", op, 0, a, b};
}

// An expected Progress lists the fraction, the value shown and the target shown. Clause fractions
// multiply while the numbers come from the last clause: 5 of 10 and 20 of 40 give 0.5 * 0.5 =
// 0.25, shown as 20 and 40. The fraction is not capped, so 12 of 10 gives 1.2, and a target of 0
// counts as met.
TEST(ProgressRule, MultipliesTheTargetsAndShowsTheLastClause) {
    struct Case {
        const char* what;
        std::vector<std::vector<ClauseProgress>> groups;
        // With clauses present, true overrides them: 1 of 10 then yields a fraction of 1, and the
        // numbers fall back to 0 and 1.
        bool achieved;
        Progress expected;
    };
    const Case cases[] = {
        {"no clause, not achieved", {}, false, {0, 0, 1}},
        {"no clause, achieved", {}, true, {1, 1, 1}},
        {"a quarter of the money", {{clause(">=", 25000.0, 100000.0)}}, false, {0.25, 25000, 100000}},
        {"two halves multiply, the second's numbers",
         {{clause(">=", 5.0, 10.0), clause(">=", 20.0, 40.0)}},
         false,
         {0.25, 20, 40}},
        {"past the target before the model noticed", {{clause(">=", 12.0, 10.0)}}, false, {1.2, 12, 10}},
        {"another operator shows numbers only", {{clause("<", 3.0, 10.0)}}, false, {1, 3, 10}},
        {"a trophy not yet cleared", {{clause("==", false, true)}}, false, {0, 0, 1}},
        {"a trophy cleared", {{clause("==", true, true)}}, false, {1, 1, 1}},
        {"receivable counts as achieved, numbers reset", {{clause(">=", 1.0, 10.0)}}, true, {1, 0, 1}},
        {"mixed values leave the fraction", {{clause(">=", 1.0, true)}}, false, {1, 0, 1}},
        {"a target of nothing is met", {{clause(">=", 0.0, 0.0)}}, false, {1, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(achievements::progressOf(c.groups, c.achieved), c.expected) << c.what;
}

struct ChallengesTest : progresstest::ProgressTest {
    // Looks the scene up on each call, so this and the helpers built on it work only while the
    // trophy screen is the current scene.
    SceneAchievements& screen() { return current<SceneAchievements>(); }
    TrophyTableView& view() { return screen().trophies(); }
    TrophyTableViewItem& row(const char* id) {
        auto* r = view().row(id);
        EXPECT_TRUE(r) << id;
        return *r;
    }
    // Every row refreshed once by the pass, and a little more.
    void passOnce() { f.frames(static_cast<int>(view().rows.size()) + 2); }
    std::vector<std::string> counters() {
        std::vector<std::string> out;
        for (const auto& t : view().tabItems)
            out.push_back(t.counter->text());
        return out;
    }
    // A row below the screen, where the list hides its rows, moved up into sight as a drag would.
    void bringUp(const platform::DisplayObject& part) {
        auto list = lib::tableView::currentTarget(gg);
        ASSERT_TRUE(list);
        // Moves the list by the distance from the part's centre to y = 600: a centre at 900 lifts
        // the list by 300.
        list->group->setY(list->group->y() - (part.contentBounds().center().y - 600));
        f.frames(2);
    }
    platform::Color tint(TrophyTableViewItem& r) {
        // The frame's centre piece carries the tint.
        const auto& pieces = r.frame->children();
        // The centre is the fifth child. at() throws if the frame has fewer pieces, but the cast
        // is unchecked, so that piece has to be an Image.
        return static_cast<const platform::Image&>(*pieces.at(4)).tint();
    }
};

TEST_F(ChallengesTest, ANewPlayerSeesEveryTrophyLockedUnderItsTab) {
    load(json::object());
    open(achievements::kSceneName);
    EXPECT_TRUE(view().isActive());
    passOnce();
    // The totals add up to the 40 rows expected below: 8 + 8 + 11 + 3 + 6 + 4.
    EXPECT_EQ(counters(), (std::vector<std::string>{"0/8", "0/8", "0/11", "0/3", "0/6", "0/4"}));
    // Tabs are numbered from 1 here and in filter(), while tabItems counts from 0, so the counter
    // of tab 5 is in tabItems[4].
    for (int t = 1; t <= 6; ++t)
        EXPECT_FALSE(view().noticeShown(t)) << t;
    EXPECT_EQ(view().rows.size(), 40u);
    for (auto& r : view().rows) {
        EXPECT_EQ(r->received, false) << r->id;
        EXPECT_FALSE(r->button) << r->id;
        EXPECT_EQ(tint(*r), TrophyTableViewItem::kLocked) << r->id;
        EXPECT_NE(r->icon->path().find("question.png"), std::string::npos) << r->id;
    }
    // Only the first tab's rows are shown; a secret row says "?" and has no progress.
    EXPECT_TRUE(row("tro_02").group->isVisibleOnStage());
    EXPECT_FALSE(row("tro_07").group->isVisibleOnStage());
    EXPECT_EQ(row("tro_06").descriptionText, "?");
    EXPECT_FALSE(row("tro_06").progress);
    EXPECT_TRUE(row("tro_02").progress);
    // Leaving the screen stops the pass; coming back starts it again.
    auto& trophies = view();
    // The reference had to be taken before this switch: view() looks for the trophy screen in the
    // current scene and would fail while the statistics are shown.
    open(statistics::kSceneName);
    EXPECT_FALSE(trophies.isActive());
    open(achievements::kSceneName);
    EXPECT_TRUE(trophies.isActive());
}

TEST_F(ChallengesTest, RowsShowTheirStateByTintPictureProgressAndButton) {
    load(progresstest::ProgressTest::midGamePlayer());
    // Both amounts are 0, so the balance stays at the record's 25,000, which the progress bar
    // below depends on.
    player.UpdateDollar(0, 0); // the trophy check of a money change
    open(achievements::kSceneName);
    passOnce();
    view().filter(1);
    auto& received = row("tro_02");
    EXPECT_EQ(tint(received), TrophyTableViewItem::kReceived);
    EXPECT_NE(received.icon->path().find("trophies/money_medal_blue.png"), std::string::npos);
    EXPECT_FALSE(received.button);
    EXPECT_EQ(received.percent, 1);

    // 25,000 of 100,000 dollars: the numbers with the separator over a bar one quarter green.
    auto& locked = row("tro_03");
    EXPECT_EQ(tint(locked), TrophyTableViewItem::kLocked);
    // 25,000 / 100,000 is exactly 0.25 in binary, so a plain comparison is enough.
    EXPECT_EQ(locked.percent, 0.25);
    ASSERT_TRUE(locked.progress);
    EXPECT_FALSE(support::findTexts(gg.engine.display(), "25,000/100,000").empty());
    const auto& bar = static_cast<const platform::Group&>(*locked.progress->children().at(0));
    ASSERT_EQ(bar.numChildren(), 2u);
    // The green part is the first child, and the whole bar is the content width less 190. At a
    // content width of 640, for example, a quarter would be 0.25 * 450 = 112.5.
    EXPECT_DOUBLE_EQ(bar.child(0)->width(), 0.25 * gg.engine.display().actualContentWidth() - 0.25 * 190);

    // Receivable rows: blue, the question mark, "Achieved" and the Accept button; their tabs show the notice.
    auto& waiting = row("tro_21");
    EXPECT_EQ(tint(waiting), TrophyTableViewItem::kReceivable);
    EXPECT_NE(waiting.icon->path().find("question.png"), std::string::npos);
    ASSERT_TRUE(waiting.button);
    // The record has tro_21 of tab 1 and tro_14 of tab 5 waiting to be accepted.
    EXPECT_TRUE(view().noticeShown(1));
    EXPECT_TRUE(view().noticeShown(5));
    EXPECT_FALSE(view().noticeShown(3));
    // The record's five "d" trophies make up 1 + 3 + 1. Waiting trophies do not count, so tab 5
    // still reads 0/6.
    EXPECT_EQ(counters(), (std::vector<std::string>{"1/8", "0/8", "3/11", "0/3", "0/6", "1/4"}));
}

TEST_F(ChallengesTest, AWaitingApprenticeTrophyBringsItsTabForwardWithTheArrowOnItsButton) {
    useRealFonts();
    load(progresstest::ProgressTest::midGamePlayer());
    // Has to come before open(), because the tab and the arrow are expected as soon as the screen
    // is entered.
    startTutorial();
    open(achievements::kSceneName);
    EXPECT_EQ(view().currentIndex, TrophyTableView::kTutorialTab);
    EXPECT_TRUE(view().listView[4]->group->isVisible());
    EXPECT_FALSE(view().listView[0]->group->isVisible());
    // gg.Tutorial is reached through its base class; the cast gives access to arrows() and yields
    // null if another engine is installed.
    auto* tutorial = dynamic_cast<tutorial::Tutorial*>(gg.Tutorial.get());
    ASSERT_TRUE(tutorial);
    ASSERT_EQ(tutorial->arrows().size(), 1u);
    // The arrow shares the parent of the button's group, so it moves along when the row is
    // scrolled.
    EXPECT_EQ(tutorial->arrows().front()->parent(), row("tro_14").button->group->parent());
    shot("challenges_midgame_tutorial");

    // Whatever tab was shown before, entering again while it waits shows the Charisma tab.
    view().filter(2);
    // Going through deactivate() and activate() repeats the entry logic without opening another
    // scene.
    view().deactivate();
    view().activate();
    EXPECT_EQ(view().currentIndex, TrophyTableView::kTutorialTab);
}

TEST_F(ChallengesTest, AcceptPaysOnceOpensTheRewardBoxAndTurnsTheRowGreen) {
    useRealFonts();
    load(progresstest::ProgressTest::midGamePlayer());
    open(achievements::kSceneName);
    view().filter(5);
    auto& r = row("tro_14");
    ASSERT_TRUE(r.button);
    const auto before = player.record().spiritDrink;
    // A double tap: the second press asks nothing.
    tap(*r.button->group);
    // The tutorial was not started here, so the reward is paid right after the tap; with the
    // tutorial running it waits for a message.
    EXPECT_EQ(player.record().spiritDrink, before + 1);
    EXPECT_EQ(r.received, true);
    EXPECT_FALSE(r.button);
    EXPECT_EQ(tint(r), TrophyTableViewItem::kReceived);
    settle();
    EXPECT_TRUE(shows("You Got"));
    shot("challenges_reward_box");
    // A retry on a trophy received already is no error, and pays nothing.
    EXPECT_TRUE(game.Player_ReceiveAchievement("tro_14"));
    EXPECT_EQ(player.record().spiritDrink, before + 1);
    // The row itself changed at once, but the tab's notice and counter are checked only after
    // another refresh pass.
    passOnce();
    EXPECT_FALSE(view().noticeShown(5));
    EXPECT_EQ(view().tabItems[4].counter->text(), "1/6");
}

TEST_F(ChallengesTest, ADoubleTapAcceptsOnceWhileTheTutorialMessageIsOpen) {
    load(progresstest::ProgressTest::midGamePlayer());
    startTutorial();
    open(achievements::kSceneName);
    settle();
    // The screen's own first message.
    if (auto* t = dynamic_cast<tutorial::Tutorial*>(gg.Tutorial.get()); t && t->currentDialog())
        t->forceCloseDialogBox();
    settle();
    auto& r = row("tro_14");
    const auto drinks = player.record().spiritDrink;
    // One pointer serves both taps: the button goes away when the trophy is received, and here
    // that waits until the message is answered.
    auto* button = r.button.get();
    ASSERT_TRUE(button);
    tap(*button->group);
    tap(*button->group);
    settle();
    auto* t = dynamic_cast<tutorial::Tutorial*>(gg.Tutorial.get());
    ASSERT_TRUE(t && t->currentDialog()) << "the step's message";
    EXPECT_EQ(player.record().spiritDrink, drinks) << "paid after the message";
    pressOk();
    // One drink, not two: the second tap must not have queued another payment behind the message.
    EXPECT_EQ(player.record().spiritDrink, drinks + 1);
    EXPECT_FALSE(t->currentDialog());
}

TEST_F(ChallengesTest, ADollarRewardOpensNoBoxAndTheTutorialEndsWithItsThreeDialogs) {
    useRealFonts();
    load(progresstest::ProgressTest::midGamePlayer());
    startTutorial();
    open(achievements::kSceneName);
    settle();
    auto* t = dynamic_cast<tutorial::Tutorial*>(gg.Tutorial.get());
    ASSERT_TRUE(t);
    // Closes the screen's opening message, so that the dialog found after the tap belongs to the
    // accept step.
    t->forceCloseDialogBox();
    settle();
    // The tutorial brought another tab forward, and the button can only be tapped on a shown tab.
    view().filter(1);
    auto& r = row("tro_21"); // dollars only
    const auto dollars = player.record().dollar;
    ASSERT_TRUE(r.button);
    bringUp(*r.button->group);
    tap(*r.button->group);
    settle();
    ASSERT_TRUE(t->currentDialog()); // "1stReceiveTrophy"
    pressOk();
    // Only a rise is checked, so the test does not depend on the amount in the trophy table.
    EXPECT_GT(player.record().dollar, dollars);
    EXPECT_FALSE(shows("You Got"));
    // A word of each dialog's text (markup shows a text word by word).
    const std::pair<const char*, const char*> steps[] = {{"Endof1stTutorial1", "lessons"},
                                                         {"Endof1stTutorial2", "screens"},
                                                         {"Endof1stTutorial3", "opponents"}};
    // The dialogs form a chain: the OK above opened the first, and each OK at the end of a round
    // must bring up the next before the loop comes back here.
    for (const auto& [step, first] : steps) {
        ASSERT_TRUE(shows(first)) << step;
        // The string_view makes this compare characters; == on two const char* would compare
        // addresses.
        if (std::string_view(step) == "Endof1stTutorial2") {
            EXPECT_TRUE(shows("Lv.4")) << "the training screen's level";
            EXPECT_TRUE(shows("Lv.6"));
            EXPECT_TRUE(shows("Lv.8"));
            shot("challenges_end_of_tutorial_2");
        }
        pressOk();
        EXPECT_FALSE(shows(first)) << step;
    }
}

TEST_F(ChallengesTest, RewardEntriesWrapPast250PixelsAndUnknownKeysAreLeftOut) {
    load(json::object());
    gg.Localizer.updateLocalizedText({{"reward", {{"US", ""}}}});
    const json moves =
        json::array({{{"id", "box_01"}, {"name", "box_01_name"}, {"icon", "Boxing_icon.png"}}});
    // A row made by hand, outside the view, with a moves table that knows only box_01.
    auto r = TrophyTableViewItem::New(gg, game, {{"id", "tro_nowhere"}, {"filter", "Carrier"}}, moves, {});
    EXPECT_FALSE(r->rewardLine) << "no information, no line";
    auto reward = [](const char* key, json value) {
        return json{{"operator", "="}, {"operand", {key, value}}};
    };
    // Seven entries go in. The exp, the accessory and box_99, which the moves table lacks, drop
    // out in between, so four units remain and the third is the drink.
    r->Update(json{{"reward",
                    {reward("gold", 1), reward("expForPlayer", 2), reward("exp", 9), reward("accessory", "x"),
                     reward("move", "box_99"), reward("spiritDrink", 3), reward("move", "box_01")}}});
    ASSERT_TRUE(r->rewardLine);
    // The strip that keeps the height, then one unit per shown entry.
    std::vector<platform::Bounds> units;
    for (std::size_t i = 1; i < r->rewardLine->numChildren(); ++i)
        units.push_back(r->rewardLine->child(i)->contentBounds());
    ASSERT_EQ(units.size(), 4u) << "gold, experience, the drink and the known move";
    // Each ": [icon] +n" is 15 + 4 + 45 + 45 wide at size 30: two fit in 250, a third starts a line.
    EXPECT_DOUBLE_EQ(units[0].yMin, units[1].yMin);
    // Two units and their gap take 109 + 10 + 109 = 228 of the 250; a third would reach 347 and
    // has to wrap.
    EXPECT_NEAR(units[1].xMin - units[0].xMax, 10, 0.01);
    // The 1 tolerates lines that touch or overlap by less than a pixel.
    EXPECT_GT(units[2].yMin, units[0].yMax - 1);
    EXPECT_DOUBLE_EQ(units[2].xMin, units[0].xMin);
    EXPECT_FALSE(support::findTexts(gg.engine.display(), " +9").size()) << "exp is not paid, so not shown";
    EXPECT_FALSE(support::findTexts(gg.engine.display(), " +2").empty());
    EXPECT_FALSE(support::findTexts(gg.engine.display(), gg.Localizer.localize("box_01_name")).empty());
}

TEST_F(ChallengesTest, AnUnknownTrophyAtAcceptShowsTheErrorAndChangesNothing) {
    load(json::object());
    open(achievements::kSceneName);
    auto r = TrophyTableViewItem::New(gg, game, {{"id", "tro_nowhere"}}, json::array(), {});
    // Called directly, because this row is not in the list and has no place to tap.
    view().accept(*r);
    settle();
    EXPECT_TRUE(shows("Unknown Achievement"));
    EXPECT_TRUE(shows("Error"));
    // The flag must not stay set after a failed accept.
    EXPECT_FALSE(r->accepting);
}

TEST_F(ChallengesTest, ScreenshotsOfEveryTabWithAMidGamePlayer) {
    useRealFonts();
    // 3725 seconds are 3600 + 120 + 5, the 1:02:05 of training that goes with this player.
    load(progresstest::ProgressTest::midGamePlayer(), 3725);
    open(achievements::kSceneName);
    passOnce();
    for (int t = 1; t <= 6; ++t) {
        view().filter(t);
        // Sets the tab bar along with the list, so that the picture shows the listed tab as the
        // active one.
        view().tab->SetActiveItem(t);
        f.frames(1);
        shot("challenges_tab" + std::to_string(t));
    }
}

} // namespace

namespace {

TEST(ProgressScenes, TheSimulatorsSceneSwitchOpensBothScreens) {
    for (const char* name : {achievements::kSceneName, statistics::kSceneName}) {
        // Each scene gets an app of its own, so the second switch does not start from the first
        // one's screen.
        support::AppFixture f(nullptr, {.simulator = true});
        f.game->model().player().LoadPlayerFromHDD();
        EXPECT_TRUE(app::gotoSceneForDebugging(*f.game, name)) << name;
        f.frames(2);
        EXPECT_EQ(f.game->platform().scenes().currentSceneName(), name);
    }
}

// Both screens hang their title bar under the header, with the footer over it: BACK and HOME lead home,
// enabled while the screen is shown.
TEST(ProgressScenes, TheTitleBarSitsUnderTheHeaderAndTheFooterLeadsHome) {
    for (auto [name, title] : {std::pair{achievements::kSceneName, "Challenges"},
                               std::pair{statistics::kSceneName, "Statistics"}}) {
        support::AppFixture f;
        auto& gg = f.game->gameGlobal();
        f.game->model().player().LoadPlayerFromHDD();
        ASSERT_TRUE(gg.engine.scenes().gotoScene(name));
        f.frames(2);
        auto* scene = dynamic_cast<lib::SceneEx*>(gg.engine.scenes().currentScene());
        ASSERT_TRUE(scene && scene->footer && scene->BACK && scene->HOME) << name;
        EXPECT_EQ(scene->BACK->scene, "scene_home") << name;
        EXPECT_EQ(scene->HOME->scene, "scene_home") << name;
        EXPECT_TRUE(scene->footer->getButton("BACK")->isListening()) << name;
        ASSERT_TRUE(gg.playerStatsView);
        // The header's y is taken as its top edge, so adding the frame height gives the line the
        // title must stay below.
        const double headerBottom = gg.playerStatsView->y() + gg.playerStatsView->getFrameHeight();
        const auto found = support::findTexts(gg.engine.display(), title);
        ASSERT_FALSE(found.empty()) << name;
        const auto box = found.front()->contentBounds();
        EXPECT_GT(box.yMin, headerBottom) << name;
        // Together with the check above, this keeps the title inside a band 100 high right under
        // the header.
        EXPECT_LT(box.yMax, headerBottom + 100) << name;
        // Kept before the scene changes, because afterwards the current scene no longer leads to
        // this footer.
        const auto footer = scene->footer;
        ASSERT_TRUE(gg.engine.scenes().gotoScene("news.scene_news"));
        f.frames(2);
        // Leaving the scene must switch its buttons off, otherwise they could still take touches
        // meant for the next screen.
        EXPECT_FALSE(footer->getButton("BACK")->isListening()) << name << " left";
    }
}

} // namespace
