/*
 * Tests the quest mode on two levels: the plain functions that decide what the views show, and
 * whole journeys through the running App. A journey prepares the player through QuestApp, opens a
 * scene, taps objects by name or text, ends fights with a given result and then checks scene,
 * progress and purse. Scenes are built from the state at the moment they open, so progress, points
 * and seen tutorial steps are set before that. Taps and scene changes take effect over frames,
 * which is why checks follow a run of them.
 */
#include "profile/opponent.h"
#include "quest/questlog.h"
#include "quest/questscreens.h"
#include "quest/questview.h"
#include "quest/randomencounter.h"
#include "quest/scene_mission.h"
#include "quest/scene_tournament.h"
#include "quest/tutorial.h"
#include "support/endoffight.h"
#include "support/scriptedshop.h"
#include "support/stagewatch.h"
#include "support/streetapp.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// ---- what the views show ----

TEST(QuestViews, TheBarWritesTheWholePercentCappedAtTheMaximum) {
    struct Case {
        double value, max;
        const char* text;
    };
    // The percentage is cut, not rounded (2/3 gives 66%), and padded to two places. 29/100 is the
    // delicate case: 0.29 * 100 is slightly below 29 in floating point, so a bare cut would write
    // 28%.
    for (const Case& c : {Case{3, 5, "60%"}, Case{2, 3, "66%"}, Case{1, 20, " 5%"}, Case{29, 100, "29%"},
                          Case{7, 5, "100%"}}) {
        EXPECT_EQ(quest::percentText(quest::progressFraction(c.value, c.max)), c.text)
            << c.value << "/" << c.max;
    }
    EXPECT_EQ(quest::progressFraction(0, 5), 0);
    EXPECT_EQ(quest::progressFraction(-1, 5), 0);
}

TEST(QuestViews, RowsAreTheFinishedQuestsAndTheFirstOpenOne) {
    // q2 has no num_to_finish, only a boss, so a single win finishes it.
    const json quests = json::array({{{"id", "q1"}, {"num_to_finish", 5}},
                                     {{"id", "q2"}, {"miniBossID", "boss"}},
                                     {{"id", "q3"}, {"num_to_finish", 2}}});
    struct Case {
        const char* name;
        json stats;
        std::size_t rows;
        int done;
        bool allDone;
    };
    // Rows are the finished quests plus one open quest, if there is one: with q1 and q2 done that
    // is 2 + 1 = 3. A count above the target, 6 of 5, still counts as finished.
    const Case cases[] = {
        {"a new area", json::object(), 1, 0, false},
        {"3 of 5 done", {{"q1", 3}}, 1, 0, false},
        {"the boss beaten, the last open", {{"q1", 5}, {"q2", 1}}, 3, 2, false},
        {"all done", {{"q1", 6}, {"q2", 1}, {"q3", 2}}, 3, 3, true},
    };
    for (const auto& c : cases) {
        const auto got = quest::questRowData("a1", quests, c.stats);
        EXPECT_EQ(got.rows.size(), c.rows) << c.name;
        EXPECT_EQ(got.done, c.done) << c.name;
        EXPECT_EQ(got.allDone, c.allDone) << c.name;
    }
    const auto two = quest::questRowData("a1", quests, {{"q1", 5}});
    // The open quest follows the finished one, and its boss id travels in the row under the key
    // middleboss.
    EXPECT_EQ(two.rows[1], json({{"area_id", "a1"}, {"quest_id", "q2"}, {"middleboss", "boss"}}));
}

TEST(QuestViews, ThePathLightsWhatIsDoneAndPulsesWhatIsNext) {
    // The second argument counts what is done, while pulsingDot counts from 1: with nothing done,
    // dot 1 is next.
    const auto none = quest::pathLook(3, 0);
    EXPECT_EQ(none.doneDots, std::vector<bool>({false, false, false}));
    EXPECT_EQ(none.lightSegments, std::vector<bool>({false, false, false}));
    EXPECT_EQ(none.pulsingDot, 1);
    EXPECT_FALSE(none.pulsingBoss);

    const auto all = quest::pathLook(3, 3);
    EXPECT_EQ(all.doneDots, std::vector<bool>({true, true, true}));
    EXPECT_EQ(all.lightSegments, std::vector<bool>({true, true, true}));
    EXPECT_EQ(all.pulsingDot, std::nullopt);
    EXPECT_TRUE(all.pulsingBoss) << "the tournament is next";

    // One more than the number of quests means the tournament is won too, so everything is lit and
    // nothing pulses.
    const auto won = quest::pathLook(3, 4);
    EXPECT_EQ(won.lightSegments, std::vector<bool>({true, true, true}));
    EXPECT_EQ(won.pulsingDot, std::nullopt);
    EXPECT_FALSE(won.pulsingBoss);
}

TEST(QuestViews, TheAreaListSkipsHiddenAreasAndEndsAtOneWithoutStats) {
    const json areas =
        json::array({{{"id", "a"}}, {{"id", "b"}}, {{"id", "c"}}, {{"id", "d"}}, {{"id", "e"}}});
    // a and d have no stats on purpose. The first area needs none, but at d the list stops, so e
    // stays out although it has progress.
    const json stats = {
        {"b", {{"areaProgress", -1}}}, {"c", {{"areaProgress", 0}}}, {"e", {{"areaProgress", 2}}}};
    const auto shown = quest::shownAreas(areas, stats);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]["id"], "a") << "the first area always";
    EXPECT_EQ(shown[1]["id"], "c") << "b hidden, d without stats ends the list before e";
    EXPECT_EQ(quest::shownAreas(areas, json::object()).size(), 1u);
    EXPECT_EQ(quest::Array_ReverseOrder(json::array({1, 2, 3})), json::array({3, 2, 1}));
}

TEST(QuestViews, TheRoundIndicatorStacksThreeIconsPastFour) {
    EXPECT_EQ(quest::roundLook(0).icons, 0);
    EXPECT_EQ(quest::roundLook(2).icons, 2);
    EXPECT_FALSE(quest::roundLook(4).stacked);
    // Up to four rounds get an icon apiece; from five on, three stacked icons stand for the total
    // and the text carries the number.
    const auto five = quest::roundLook(5);
    EXPECT_TRUE(five.stacked);
    EXPECT_EQ(five.icons, 3);
    EXPECT_EQ(five.countText, ":5");
}

TEST(AreaTournament, RoundTitlesEndInSemiFinalAndFinal) {
    auto titles = [](int n) {
        std::vector<std::string> out;
        for (int r = 1; r <= n; ++r)
            out.push_back(quest::roundTitle(r, n));
        return out;
    };
    using V = std::vector<std::string>;
    // The final takes precedence over the other titles, so a single round is no semi-final, and
    // numbered rounds appear only from three rounds on.
    EXPECT_EQ(titles(1), V({"Final"}));
    EXPECT_EQ(titles(2), V({"Semi-Final", "Final"}));
    EXPECT_EQ(titles(3), V({"Round 1", "Semi-Final", "Final"}));
    EXPECT_EQ(titles(5), V({"Round 1", "Round 2", "Round 3", "Semi-Final", "Final"}));
}

TEST(FlyingIcons, OneIconPerAmountInOrderAndNoneWithoutTheMainKeys) {
    using quest::rewardIcons;
    auto names = [](const json& reward) {
        std::vector<std::string> out;
        // value_or turns "no result" into an empty list, so this helper can't tell the two apart;
        // the energyDrink check below asks rewardIcons directly for that reason.
        const auto icons = rewardIcons(reward);
        for (const auto& i : icons.value_or(std::vector<quest::RewardIcon>{}))
            out.push_back(i.icon);
        return out;
    };
    using V = std::vector<std::string>;
    // An amount gives one icon whatever its size, so 10 dollars are one Money icon, and the order
    // is fixed by the function. energyDrink appears under the icon name StaminaDrink.
    EXPECT_EQ(names({{"dollar", 10}, {"expForPlayer", 2}, {"rageDrink", 1}, {"energyDrink", 1}}),
              V({"Exp", "Money", "StaminaDrink", "RageDrink"}));
    EXPECT_EQ(names({{"dollar", 0}, {"expForPlayer", 0}}), V{}) << "present keys: no icon, but the sound";
    EXPECT_EQ(rewardIcons({{"energyDrink", 1}}), std::nullopt);

    // The fixed seed repeats the same 50 draws on each run. The range of g hangs on the u drawn
    // with it: for u = 10 it is 16 to 21.
    lib::Rng random(7);
    for (int i = 0; i < 50; ++i) {
        const auto f = quest::drawFlight(random);
        EXPECT_GE(f.u, 6);
        EXPECT_LE(f.u, 10);
        EXPECT_GE(f.g, f.u * 1.6);
        EXPECT_LE(f.g, f.u * 2.1);
        EXPECT_GE(f.d, -200);
        EXPECT_LE(f.d, 120);
        EXPECT_GE(f.delayMs, 0);
        EXPECT_LE(f.delayMs, 300);
    }
}

// ---- the quest mode through the App ----

// The App with the shipped quest data, the tutorial engine of its user and the scripted shop.
struct QuestApp : support::StreetApp {
    // Borrowed: the game global owns the shop, so this pointer is good only while that shop stays
    // installed.
    support::ScriptedShop* shop = nullptr;

    QuestApp() {
        platform().events().dispatch("rightAfterUIDLoaded");
        game().InitCharacterData();
        // The raw pointer is taken before the move, since the unique_ptr is empty afterwards.
        auto scripted = std::make_unique<support::ScriptedShop>(gg(), player());
        shop = scripted.get();
        gg().shop = std::move(scripted);
        gg().SetHeaderMode(true);
        frames(1);
    }
    game::Player& player() { return app.game->model().player(); }
    quest::Context ctx() {
        return {gg(), game(), app.game->opponentCards(), app.game->header().popUps().level_upEffect.get()};
    }
    // The one-time steps count as seen, their messages closed.
    void spend(std::initializer_list<const char*> steps) {
        // Asking for a step makes it fire; closing its message at once keeps it from covering the
        // next one and from taking taps meant for the scene.
        for (const char* step : steps) {
            gg().Tutorial->is(step);
            gg().Tutorial->forceCloseDialogBox();
        }
        frames(2);
    }
    // Leaves out the first energy shortage and 1stQuestAreaFinished, so those can still fire after
    // this call. Tests about an introduction spend their steps one by one instead.
    void spendIntroductions() {
        spend({"1stQuestHome", "1stTournamentFinished", "area_tut_opening", "area_chi_opening",
               "1stMissionScreen", "1stQuestPerformance", "1stTournament"});
    }
    // Closes the boxes on top, one by one, or taps a waiting effect away (on the title, which swallows
    // the touch), until a text with the part shows.
    bool untilText(std::string_view part) {
        // The text is looked for before anything is closed, so the box that shows it stays up. The
        // bound of 20 turns a text that never comes into a failed check instead of an endless
        // loop.
        for (int i = 0; i < 20; ++i) {
            if (text(part)) return true;
            if (tapOk()) continue;
            tap({320, 160});
            frames(60);
        }
        return text(part) != nullptr;
    }
    // Every message and dialog with an OK, closed by it.
    void closeAll() {
        // Ends when no OK picture is left on the stage, so it relies on a tapped OK taking its box
        // away.
        while (tapOk()) {}
    }
    // Writes progress straight to the player, without going through the mission screen, and so
    // must come before the scene is opened.
    void done(const std::string& quest, int times, const std::string& area = "area_tut") {
        for (int i = 0; i < times; ++i)
            player().IncrementQuestProgress(area, quest);
    }
    // The first area with every quest done, its tournament on top, and battle points to enter it.
    void openTournamentRow() {
        spendIntroductions();
        // Progress 1 stands for an area whose tournament is still to be won; winning it raises the
        // number to 2.
        player().UpdateAreaProgress("area_tut", 1);
        for (const char* q : {"que_tut_01", "que_tut_02", "que_tut_04"})
            done(q, 5);
        // Boss quests need one win where the others are counted in steps.
        done("que_tut_03", 1);
        done("que_tut_05", 1);
        player().UpdateBattlePoint(10);
        openMission();
    }
    void openMission(const std::string& area = "area_tut") {
        // The area is set before the change of scene because the mission scene is given no area
        // with the call.
        gg().currentQuestArea = area;
        platform().scenes().gotoScene("quest.scene_mission");
        frames(40);
    }
    platform::DisplayObject* named(std::string_view name) {
        return support::findByName(platform().display(), name);
    }
    // True means only that the object was there and was tapped. Whether the tap had an effect has
    // to be checked separately, as the test of the locked screen does.
    bool tapNamed(std::string_view name) {
        auto* o = named(name);
        if (!o) return false;
        tapObject(*o);
        return true;
    }
    // The OK of the box on top.
    bool tapOk() {
        const auto oks = support::findImages(platform().display().stage(), "data/ui/ok.png");
        if (oks.empty()) return false;
        // The last picture found is taken as the one on top. The frames after the tap let the box
        // go, so a caller that loops doesn't find the same OK again.
        tapObject(*oks.back());
        frames(20);
        return true;
    }
    int arrows() {
        int n = 0;
        // A std::function because the walk has to call itself for children. Hidden arrows are not
        // counted, and the kind is checked before the cast to Group.
        std::function<void(const platform::DisplayObject&)> walk = [&](const platform::DisplayObject& o) {
            if (o.name() == "tutorialArrow" && o.isVisibleOnStage()) ++n;
            if (o.kind() == platform::DisplayObject::Kind::Group)
                for (const auto& c : static_cast<const platform::Group&>(o).children())
                    walk(*c);
        };
        walk(platform().display().stage());
        return n;
    }
    // A snapshot to compare before and after. The four drinks are added up, so a trade of one kind
    // for another would not show.
    struct Purse {
        double dollar, exp, battlePoint, stamina;
        std::int64_t drinks;
        bool operator==(const Purse&) const = default;
    };
    Purse purse() {
        const auto& r = record();
        return {static_cast<double>(r.dollar), static_cast<double>(r.exp), r.battlePoint.val, r.stamina.val,
                r.staminaDrink + r.spiritDrink + r.HPDrink + r.RageDrink};
    }
};

TEST(QuestArea, AFirstVisitLeadsThroughBothPagesToAFreePracticeAndBack) {
    QuestApp s;
    // Taking away exactly what is there leaves 0 points, so the practice fight can start only if
    // it asks for none.
    s.player().UpdateBattlePoint(-static_cast<std::int64_t>(s.record().battlePoint.val));
    ASSERT_EQ(s.record().battlePoint.val, 0);
    // Kept to show later that the free price was put on the opponent of this fight and not on the
    // stored fighter.
    const auto practiceNpc = s.game().Quest_GetNpcInfo("pra_01");
    ASSERT_TRUE(practiceNpc);
    const auto before = s.purse();

    s.platform().scenes().gotoScene("quest.scene_questarea");
    s.frames(40);
    ASSERT_EQ(s.scene(), "quest.scene_questarea");
    ASSERT_NE(s.named("quest.intro.1stQuestHome1"), nullptr);
    EXPECT_NE(s.named("quest.area.area_tut"), nullptr) << "the list is built under the introduction";
    EXPECT_TRUE(s.shot("questintro.png"));
    ASSERT_TRUE(s.tapOk());
    EXPECT_EQ(s.scene(), "quest.scene_questarea") << "page 1 leads to page 2, not to the battle";
    ASSERT_NE(s.named("quest.intro.1stQuestHome2"), nullptr);
    ASSERT_TRUE(s.tapOk());
    s.frames(30);
    ASSERT_EQ(s.scene(), "battle.scene_battle4");
    EXPECT_EQ(s.gg().matchmaking["type"], "Tutorial");
    const json& setting = *s.gg().battleSetting;
    // value() with a default treats a missing key as off, so these checks need the switch to be
    // present and true, while allowContinue may simply be absent.
    EXPECT_EQ(setting.value("noSkip", false), true);
    EXPECT_EQ(setting.value("disableStaminaDrink", false), true);
    EXPECT_EQ(setting.value("disableRageDrink", false), true);
    EXPECT_FALSE(setting.value("allowContinue", false));
    EXPECT_EQ(setting.value("location", ""), "/gym/gold_gym.jpg");
    EXPECT_EQ(s.gg().opponent["cost"]["battlePoint"], 0);

    // Even a loss brings the player back to the area list with the purse as it was before the
    // introduction.
    support::endFight(s.gg(), {{"win", false}});
    s.frames(40);
    EXPECT_EQ(s.scene(), "quest.scene_questarea");
    EXPECT_EQ(s.arrows(), 1) << "the first area's row, now that the introduction is spent";
    EXPECT_EQ(s.purse(), before);
    EXPECT_EQ(s.game().Quest_GetNpcInfo("pra_01"), practiceNpc) << "the stored fighter keeps its price";
    EXPECT_EQ(s.named("quest.intro.1stQuestHome1"), nullptr) << "the introduction shows once";
}

TEST(QuestArea, TheOptionMenuPracticeReturnsThereWithNothingPaid) {
    QuestApp s;
    s.platform().scenes().gotoScene("setting.scene_option");
    s.frames(40);
    // Boxes over the options would take the tap. They are closed before the snapshot, so whatever
    // closing them changes is not counted against the practice.
    s.closeAll();
    const auto before = s.purse();
    ASSERT_TRUE(s.tapNamed("Battle Tutorial"));
    s.frames(30);
    ASSERT_EQ(s.scene(), "battle.scene_battle4");
    // The other ending from the first-visit test: a win pays nothing either.
    support::endFight(s.gg(), {{"win", true}});
    s.frames(40);
    EXPECT_EQ(s.scene(), "setting.scene_option");
    EXPECT_EQ(s.purse(), before);
}

TEST(QuestArea, ListsOpenAreasNewestFirstWithTheRoundsCompleted) {
    QuestApp s;
    s.spendIntroductions();
    // Five rounds are the first number that shows as stacked icons with a count, which is the ":5"
    // looked for below.
    for (int i = 0; i < 5; ++i)
        s.player().IncrementQuestRound();
    // Progress 0 means open but not begun, enough for the area to be listed.
    s.player().UpdateAreaProgress("area_chi", 0);
    s.platform().scenes().gotoScene("quest.scene_questarea");
    s.frames(40);
    auto* tut = s.named("quest.area.area_tut");
    auto* chi = s.named("quest.area.area_chi");
    ASSERT_TRUE(tut && chi);
    // y grows downwards here, so the smaller yMin is the upper row.
    EXPECT_LT(chi->contentBounds().yMin, tut->contentBounds().yMin) << "newest first";
    EXPECT_NE(s.text(":5"), nullptr);
    EXPECT_TRUE(s.shot("questarea.png"));

    ASSERT_TRUE(s.tapNamed("quest.area.area_chi"));
    s.frames(30);
    EXPECT_EQ(s.scene(), "quest.scene_mission");
    EXPECT_EQ(s.gg().currentQuestArea, "area_chi");
}

TEST(QuestArea, AfterTheFirstTournamentOnlyHomeLeadsOn) {
    QuestApp s;
    // spendIntroductions would also use up 1stTournamentFinished, the very step this test needs to
    // fire.
    s.spend({"1stQuestHome", "1stQuestAreaFinished"});
    s.platform().scenes().gotoScene("quest.scene_questarea");
    s.frames(40);
    // The step's message first; its OK locks the screen.
    ASSERT_TRUE(s.tapOk());
    s.frames(10);
    EXPECT_EQ(s.arrows(), 1) << "on HOME";
    // The tap itself succeeds because BACK is on the stage; the unchanged scene, after frames
    // enough for a change, is what shows the lock.
    ASSERT_TRUE(s.tapNamed("BACK"));
    s.frames(30);
    EXPECT_EQ(s.scene(), "quest.scene_questarea") << "BACK is locked";
    ASSERT_TRUE(s.tapNamed("quest.area.area_tut"));
    s.frames(30);
    EXPECT_EQ(s.scene(), "quest.scene_questarea") << "the rows are under the mask";
    ASSERT_TRUE(s.tapNamed("HOME"));
    s.frames(40);
    EXPECT_EQ(s.scene(), "scene_home");
}

TEST(Mission, AStepPaysFliesItsIconsAndTheLastStepRunsTheCompletionChain) {
    QuestApp s;
    s.spendIntroductions();
    // 3 of 5 leaves two steps: the first stays a plain one, the second completes the quest.
    s.done("que_tut_01", 3);
    s.openMission();
    ASSERT_EQ(s.scene(), "quest.scene_mission");
    EXPECT_NE(s.text("60%"), nullptr);

    // A plain step: dollars and experience only, so no pop-up; the icons fly at once.
    const auto before = s.purse();
    ASSERT_TRUE(s.tapNamed("quest.perform"));
    EXPECT_NE(s.named("quest.flying"), nullptr);
    // Paid at the tap, while the icons have only begun to fly; no frames are run in between. The
    // animation shows the reward and does not bring it.
    EXPECT_GT(s.record().dollar, before.dollar);
    EXPECT_EQ(s.record().stamina.val, before.stamina - 1);
    s.frames(12);
    EXPECT_NE(s.text("80%"), nullptr) << "the bar glides to the new value";
    s.frames(80);
    EXPECT_EQ(s.named("quest.flying"), nullptr) << "the icons are gone after their flight";

    // The fifth go completes the quest: "complete", then the finish text, then the next quest's row.
    ASSERT_TRUE(s.tapNamed("quest.perform"));
    // Progress too is stored at once, before the completion chain has played, so leaving during
    // the chain would not lose the step.
    EXPECT_EQ(s.game().Player_GetQuestStats("area_tut", "que_tut_01"), 5);
    s.frames(120);
    ASSERT_TRUE(s.untilText("locals")) << "the finish text, after any level-up";
    s.closeAll();
    s.frames(30);
    EXPECT_NE(s.text("100%"), nullptr);
    EXPECT_NE(s.text("gym"), nullptr) << "the next quest's row";
}

// The app may end while the completion plays: nothing of it stays behind.
TEST(Mission, TheAppEndingDuringTheCompletionLeavesNothingBehind) {
    // A weak pointer watches the object without keeping it alive, so expiry at the end proves that
    // nobody else holds it.
    std::weak_ptr<platform::DisplayObject> completion;
    {
        QuestApp s;
        s.spendIntroductions();
        s.done("que_tut_01", 4);
        s.openMission();
        ASSERT_TRUE(s.tapNamed("quest.perform"));
        s.frames(5);
        auto* sprite = s.named("quest.completion");
        ASSERT_TRUE(sprite && sprite->parent());
        // named() gives a plain pointer, and the weak one needs the shared owner, which sits in
        // the parent's list of children.
        for (const auto& child : sprite->parent()->children())
            if (child.get() == sprite) completion = child;
        // Without this the final check would also pass if the sprite had never been found.
        ASSERT_FALSE(completion.expired());
    }
    EXPECT_TRUE(completion.expired());
}

TEST(Mission, ShortOfEnergyTheGiftAndTheDrinkBarRepeatTheStep) {
    QuestApp s;
    s.spendIntroductions();
    s.openMission();
    // The cast drops a fraction, so less than one point can remain, below the 1 that a step costs.
    s.player().UpdateStamina(-static_cast<std::int64_t>(s.record().stamina.val));
    const auto dollars = s.record().dollar;
    // The shop's reply is scripted before the tap, since the drink bar is answered while the step
    // is still waiting for it.
    s.shop->answers = {support::ScriptedShop::Answer::Purchase};
    const auto drinks = s.record().staminaDrink;
    ASSERT_TRUE(s.tapNamed("quest.perform"));
    s.frames(10);
    // The first shortage: the tutorial's message, then the gift, then the bar.
    s.closeAll();
    EXPECT_GT(s.record().staminaDrink, drinks) << "the tutorial's gift";
    // Exactly one call: closing the message led to the bar without a second tap on the quest, and
    // the purchase then repeated the step, which is why progress stands at 1.
    ASSERT_EQ(s.shop->calls, std::vector<std::string>({"Open_StaminaDrinkBar"}));
    s.frames(10);
    EXPECT_EQ(s.game().Player_GetQuestStats("area_tut", "que_tut_01"), 1) << "the step ran again";
    EXPECT_GT(s.record().dollar, dollars);

    // Spent step: the bar at once; closed without a drink, nothing moves.
    s.player().UpdateStamina(-static_cast<std::int64_t>(s.record().stamina.val));
    // The calls add up over the test, so the second opening makes the size 2. Cancelling leaves
    // progress at the 1 from before.
    s.shop->answers = {support::ScriptedShop::Answer::Cancel};
    ASSERT_TRUE(s.tapNamed("quest.perform"));
    s.frames(10);
    EXPECT_EQ(s.shop->calls.size(), 2u);
    EXPECT_EQ(s.game().Player_GetQuestStats("area_tut", "que_tut_01"), 1);
}

TEST(Mission, AWonMiniBossCompletesItsQuestOnReturnAndALossLeavesItOpen) {
    // A fresh App for each result keeps the loss from leaving anything behind for the win.
    for (const bool win : {false, true}) {
        SCOPED_TRACE(win ? "won" : "lost");
        QuestApp s;
        s.spendIntroductions();
        // The first two quests must be finished for the third, the mini boss, to be the open row
        // with its button.
        s.done("que_tut_01", 5);
        s.done("que_tut_02", 5);
        s.openMission();
        s.player().UpdateBattlePoint(10);
        ASSERT_TRUE(s.tapNamed("quest.miniboss"));
        s.frames(30);
        ASSERT_EQ(s.scene(), "battle.scene_battle4");
        EXPECT_EQ(s.gg().matchmaking["type"], "Mini Boss");
        EXPECT_EQ(s.gg().battleSetting->value("location", ""), "/street/paradise.jpg");
        const auto end = support::endFight(s.gg(), {{"win", win}, {"match", 1}, {"critical", 0}});
        EXPECT_EQ(end.rewards.is_null(), !win) << "a loss shows no result";
        s.frames(240);
        EXPECT_EQ(s.scene(), "quest.scene_mission");
        // A quest never finished may have no stored number at all, hence the fallback to 0.
        EXPECT_EQ(s.game().Player_GetQuestStats("area_tut", "que_tut_03").value_or(0), win ? 1 : 0);
        s.closeAll();
        s.frames(30);
    }
}

TEST(Mission, AllQuestsDoneShowTheTournamentOnTopAndTheLogTellsTheWholeArea) {
    QuestApp s;
    s.openTournamentRow();
    auto* tournament = s.named("quest.tournament");
    ASSERT_NE(tournament, nullptr);
    EXPECT_NE(s.text("Not Finished"), nullptr);
    EXPECT_NE(s.named("quest.dot.boss"), nullptr);
    EXPECT_TRUE(s.shot("mission.png"));
    // The beaten bosses' rows show no reward, and nothing of one is left on the stage.
    EXPECT_EQ(support::screenOverlaysOutline(s.gg()), "");

    using quest::questlog::Entry;
    const auto log = quest::questlog::entries(s.game(), "area_tut");
    // Name and opening of the area, then a title and a finish text for each of the five quests,
    // then the tournament's title and the closing: 2 + 10 + 2 = 14.
    ASSERT_EQ(log.size(), 2u + 2 * 5 + 2);
    EXPECT_EQ(log.back(), (Entry{Entry::Kind::Paged, "area_tut_closing", ""}));
    ASSERT_TRUE(s.tapNamed("quest.log"));
    s.frames(30);
    EXPECT_NE(s.named("quest.questlog"), nullptr);
    EXPECT_TRUE(s.shot("questlog.png"));
}

TEST(QuestLog, ListsTheFinishedQuestsAndTheTournamentOnceAllAreDone) {
    QuestApp s;
    using quest::questlog::Entry;
    using K = Entry::Kind;
    auto kinds = [&] {
        std::vector<std::string> out;
        for (const auto& e : quest::questlog::entries(s.game(), "area_tut"))
            out.push_back(e.key);
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(kinds(), V({"area_tut_name", "area_tut_opening"}));
    s.done("que_tut_01", 5);
    s.done("que_tut_02", 5);
    // Finished out of order on purpose: que_tut_03 is still open, and the log stops there instead
    // of picking up later quests.
    s.done("que_tut_04", 2);
    EXPECT_EQ(kinds(), V({"area_tut_name", "area_tut_opening", "que_tut_nam_01", "que_tut_fin_01",
                          "que_tut_nam_02", "que_tut_fin_02"}))
        << "the third, not beaten, and what follows it are left out";
    // The area's own progress is enough to bring in the tournament and closing, although the test
    // records no win for que_tut_03.
    s.player().UpdateAreaProgress("area_tut", 1);
    const auto all = quest::questlog::entries(s.game(), "area_tut");
    EXPECT_EQ(all.back().key, "area_tut_closing");
    EXPECT_EQ(all[all.size() - 2].kind, K::Title);
    EXPECT_EQ(all[all.size() - 2].key, "area_tut_tournament");
}

TEST(RandomEncounter, ALostEncounterShowsItsResultAndReturnsWithoutParameters) {
    QuestApp s;
    s.spendIntroductions();
    // One area whose every plain step meets a challenger, and whose steps pay no experience (no level-up).
    const json world = {{"que_xx",
                         {{{"id", "que_xx_01"},
                           {"num_to_finish", 50},
                           {"stamina", 1},
                           {"dollar_min", 1},
                           {"dollar_max", 1}}}},
                        {"area",
                         {{{"id", "area_xx"},
                           {"quest_id", "que_xx"},
                           {"area_name", "area_tut_name"},
                           {"area_pic0", "area_tut.jpg"},
                           {"random_encounter_01", {{"enc_00000001", 1}}}}}},
                        {"tournament", json::array()}};
    // Hands the data to the handler of the server message, as if the server had sent it. This
    // comes before the mission opens, so the scene is built from the new area.
    s.app.game->model().quest().serverMessages().at("questUpdateInfo")(world);
    s.openMission("area_xx");
    ASSERT_TRUE(s.tapNamed("quest.perform"));
    s.frames(3);
    ASSERT_NE(s.named("quest.challenger"), nullptr);
    // Read after the step that met the challenger, so that this step is included and only an extra
    // one on return would make a difference.
    const auto done = s.game().Player_GetQuestStats("area_xx", "que_xx_01");
    s.player().UpdateBattlePoint(10);
    s.frames(200);
    EXPECT_EQ(s.named("quest.challenger"), nullptr);
    s.closeAll();
    ASSERT_TRUE(s.tapText("Fight"));
    s.frames(30);
    ASSERT_EQ(s.scene(), "battle.scene_battle4");
    EXPECT_EQ(s.gg().matchmaking["type"], "Random Encounter");
    // Unlike a lost mini boss or tournament round, a lost encounter does produce a result, with
    // its entry under "lose".
    const auto end = support::endFight(s.gg(), {{"win", false}, {"match", 1}, {"critical", 0}});
    EXPECT_TRUE(end.rewards.is_object()) << "the result dialog shows a loss too";
    EXPECT_TRUE(end.rewards.contains("lose"));
    s.frames(40);
    EXPECT_EQ(s.scene(), "quest.scene_mission");
    EXPECT_EQ(s.game().Player_GetQuestStats("area_xx", "que_xx_01"), done) << "no progress step on return";
}

TEST(AreaTournament, WonRoundByRoundToTheClosingTextAndTheNextArea) {
    QuestApp s;
    s.openTournamentRow();
    const double points = s.record().battlePoint.val;
    ASSERT_TRUE(s.tapNamed("quest.tournament"));
    s.frames(30);
    ASSERT_EQ(s.scene(), "quest.scene_tournament");
    EXPECT_LT(s.record().battlePoint.val, points) << "paid once, at the entry";
    // The number of opponents is the number of rounds; at least two are needed to see both a round
    // that shows no result and the final.
    const int n = static_cast<int>(s.gg().tournament["info"]["opponents"].size());
    ASSERT_GE(n, 2);
    s.closeAll();
    EXPECT_TRUE(s.shot("tournamentcard.png"));
    // The base for the last comparison, taken after the entry fee is gone, so any charge for a
    // round would show.
    const double paid = s.record().battlePoint.val;
    for (int r = 1; r <= n; ++r) {
        SCOPED_TRACE(r);
        ASSERT_EQ(s.gg().tournament["currentRound"], r);
        // Messages that wait before a round would take the tap on Fight.
        s.closeAll();
        EXPECT_NE(s.text(r == n ? "Final" : r == n - 1 ? "Semi-Final" : "Round"), nullptr);
        ASSERT_TRUE(s.tapText("Fight"));
        s.frames(30);
        ASSERT_EQ(s.scene(), "battle.scene_battle4");
        EXPECT_EQ(s.gg().battleSetting->value("noSkip", false), true);
        const auto end = support::endFight(s.gg(), {{"win", true}, {"match", 1}, {"critical", 0}});
        // Earlier rounds end without rewards and lead straight on to the next card.
        EXPECT_EQ(end.rewards.is_object(), r == n) << "only the final shows its result";
        s.frames(40);
    }
    EXPECT_EQ(s.record().battlePoint.val, paid) << "the rounds cost nothing more";
    // From 1 to 2: the area now counts as won, and its closing text comes up before the way leads
    // back to the list.
    EXPECT_EQ(s.game().Player_GetAreaStats("area_tut"), 2);
    ASSERT_TRUE(s.text("mark")) << "the closing text";
    s.closeAll();
    s.frames(40);
    EXPECT_EQ(s.scene(), "quest.scene_questarea");
    EXPECT_EQ(s.game().Player_GetAreaStats("area_chi"), 0) << "the next area is open";
}

TEST(AreaTournament, ALostRoundEndsItOnTheMissionScreen) {
    QuestApp s;
    s.openTournamentRow();
    ASSERT_TRUE(s.tapNamed("quest.tournament"));
    s.frames(30);
    s.closeAll();
    ASSERT_TRUE(s.tapText("Fight"));
    s.frames(30);
    const auto end = support::endFight(s.gg(), {{"win", false}, {"match", 1}, {"critical", 0}});
    // No result is shown, and the area stays at 1 rather than 2, so the tournament remains unwon.
    EXPECT_TRUE(end.rewards.is_null());
    s.frames(40);
    EXPECT_EQ(s.scene(), "quest.scene_mission");
    EXPECT_EQ(s.game().Player_GetAreaStats("area_tut"), 1);
}

} // namespace
