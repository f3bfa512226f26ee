/*
 * Tests training from its plain rules up to its screens. The first tests call the rule functions
 * with fixed numbers: bonus cycle, limit overlay, catalogue order and time texts. The others run
 * the real app with a scripted shop and a fake tutorial, tap by name or text, pump frames, and
 * then compare the model, the tutorial steps fired and what is on screen. Most of them depend on
 * that order, because scenes, dialogs and bars follow a tap or an event only after some frames.
 */
#include "gym.h"
#include "pane/hudfixture.h"
#include "support/scriptedshop.h"
#include "support/streetapp.h"
#include "training/gym.h"
#include "training/limitbreak.h"
#include "training/physicaldatadetail.h"
#include "training/scene_training.h"
#include "training/scene_trainingmenu.h"
#include "training/starttraining.h"
#include "training/trainingtableview.h"
#include "tutorial/tutorial.h"

#include <gtest/gtest.h>
#include <set>

namespace {

using nlohmann::json;
using support::ScriptedShop;
using support::StreetApp;

// ---- the rules ----

TEST(BonusCycle, NeedsASecondAndKeepsTheWindowInside) {
    struct Case {
        json values;
        double r;
        std::optional<training::BonusCycle> expected;
    };
    // The draw r places the window in the time left over: a 60 s cycle with a 10 s window and r
    // 0.5 waits (60 - 10) * 0.5 = 25 s. A window of 90 s is cut to the cycle's 60, which leaves no
    // delay whatever r is, and one of -5 is raised to 0, so the delay is 20 * 0.5 = 10 s. A cycle
    // under one second gives none at all.
    const Case cases[] = {
        {json::object(), 0.5, std::nullopt},
        {{{"InteractiveTraining_Cycle", 0}, {"InteractiveTraining_Window", 10}}, 0.5, std::nullopt},
        {{{"InteractiveTraining_Cycle", -3}, {"InteractiveTraining_Window", 1}}, 0.5, std::nullopt},
        {{{"InteractiveTraining_Cycle", 0.5}, {"InteractiveTraining_Window", 0.1}}, 0.5, std::nullopt},
        {{{"InteractiveTraining_Cycle", 60}, {"InteractiveTraining_Window", 10}},
         0.5,
         training::BonusCycle{60000, 25000, 10000}},
        {{{"InteractiveTraining_Cycle", 60}, {"InteractiveTraining_Window", 90}},
         0.9,
         training::BonusCycle{60000, 0, 60000}},
        {{{"InteractiveTraining_Cycle", 20}, {"InteractiveTraining_Window", -5}},
         0.5,
         training::BonusCycle{20000, 10000, 0}},
    };
    for (const auto& c : cases) {
        const auto got = training::bonusCycleOf(c.values, c.r);
        // Past this check both sides hold a cycle or neither does, so the fields are compared only
        // where both exist.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.values;
        if (!got) continue;
        EXPECT_EQ(got->cycleMs, c.expected->cycleMs) << c.values;
        EXPECT_EQ(got->delayMs, c.expected->delayMs) << c.values;
        EXPECT_EQ(got->windowMs, c.expected->windowMs) << c.values;
    }
}

TEST(LimitOverlay, ShowsAtTheLimitWithTheNextStepOpen) {
    // The first step opens at level 1 and the second at level 5; the last argument of the calls
    // below is the player's level.
    game::LimitBreakStep open{.unlockLevel = 1}, later{.unlockLevel = 5};
    EXPECT_TRUE(training::limitBreakOpen(100, 100, open, 1));
    EXPECT_FALSE(training::limitBreakOpen(99, 100, open, 1)) << "below the limit";
    EXPECT_FALSE(training::limitBreakOpen(100, 100, later, 4)) << "locked by level";
    EXPECT_TRUE(training::limitBreakOpen(100, 100, later, 5));
    EXPECT_FALSE(training::limitBreakOpen(100, 100, std::nullopt, 200)) << "none left";
    // The four points fit a sine of 2000 ms around 0.3: 0.6 at a quarter, 0 at three quarters. The
    // zero is compared with a tolerance because of rounding.
    EXPECT_DOUBLE_EQ(training::blinkAlpha(0), 0.3);
    EXPECT_DOUBLE_EQ(training::blinkAlpha(500), 0.6);
    EXPECT_NEAR(training::blinkAlpha(1500), 0, 1e-12);
    EXPECT_DOUBLE_EQ(training::blinkAlpha(2000), 0.3) << "each cycle starts again";
}

TEST(CatalogueSort, UnlockedFirstThenByLevelThenDearest) {
    using training::CatalogueItem;
    // The input is shuffled on purpose. At level 1 the four unlocked items come first, gold before
    // dollars and then 1100, 200, free; the locked ones follow by level, 8 before 20. At level 8
    // the three items of that level join the unlocked group, which is ordered by price alone, so
    // soonGold with 25 gold passes gold with 10.
    const std::vector<CatalogueItem> items{
        {"cheap", {.dollar = 200}, 1},
        {"late", {.dollar = 900}, 20},
        {"gold", {.gold = 10}, 1},
        {"soon", {.dollar = 350}, 8},
        {"soonGold", {.gold = 25}, 8},
        {"dear", {.dollar = 1100}, 1},
        {"free", {}, 0},
        {"soonDear", {.dollar = 500}, 8},
    };
    auto ids = [](const std::vector<CatalogueItem>& sorted) {
        std::vector<std::string> out;
        for (const auto& i : sorted)
            out.push_back(i.id);
        return out;
    };
    EXPECT_EQ(
        ids(training::sortedItems(items, 1)),
        (std::vector<std::string>{"gold", "dear", "cheap", "free", "soonGold", "soonDear", "soon", "late"}));
    EXPECT_EQ(
        ids(training::sortedItems(items, 8)),
        (std::vector<std::string>{"soonGold", "gold", "dear", "soonDear", "soon", "cheap", "free", "late"}));
}

TEST(TrainingTexts, DurationsAndUnlockLevels) {
    EXPECT_EQ(training::durationText(0), "0:00:00");
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds. The flag pads the hours to two digits,
    // hours past 99 keep all their digits, and a negative time shows as zero.
    EXPECT_EQ(training::durationText(3725), "1:02:05");
    EXPECT_EQ(training::durationText(3725, true), "01:02:05");
    EXPECT_EQ(training::durationText(100 * 3600), "100:00:00");
    EXPECT_EQ(training::durationText(-5), "0:00:00");
}

// ---- the screens through the App ----

struct TrainingApp : StreetApp {
    // Points at the tutorial owned by the app's globals; it is valid only as long as that tutorial
    // is not replaced.
    hudtest::FakeTutorial* steps = nullptr;
    // Swaps in the scripted shop and the fake tutorial before any scene is shown, and gives 20000
    // dollars so that a purchase falls short only where a test empties the purse.
    TrainingApp() {
        gg().shop = std::make_unique<ScriptedShop>(gg(), player());
        auto t = std::make_unique<hudtest::FakeTutorial>(platform().display());
        steps = t.get();
        gg().Tutorial = std::move(t);
        game().Player_TutorialGivingAway(json{{"dollar", 20000}});
    }
    // The cast holds because the constructor put a ScriptedShop there; a test must not install
    // another kind.
    ScriptedShop& shop() { return static_cast<ScriptedShop&>(*gg().shop); }
    game::Player& player() { return app.game->model().player(); }
    // The frames after the request give the scene change time to finish, so callers can look at
    // the new scene at once.
    void go(const std::string& scene, json params = json::object()) {
        platform().scenes().gotoScene(scene, platform::SceneOptions{.params = std::move(params)});
        frames(30);
    }
    // Looked up in the current scene on each call, so the result is of use only until the scene
    // changes.
    training::PhysicalDataDetail* panel() { return training::shownPanel(platform().scenes().currentScene()); }
    training::TrainingTableView* catalogue() {
        return training::shownCatalogue(platform().scenes().currentScene());
    }
    platform::DisplayObject* named(const std::string& name) {
        return support::findByName(platform().display(), name);
    }
    // Also works where no panel is shown and then gives an empty list, the same as a panel with
    // every bar disabled.
    std::vector<std::string> enabledBars() {
        std::vector<std::string> out;
        if (auto* p = panel())
            for (const auto& [name, row] : p->stats)
                if (row.enabled) out.push_back(name);
        return out;
    }
    std::vector<std::string> shownOrder() {
        std::vector<std::string> ids;
        // Tabs are counted from 1 and the vector from 0.
        const auto& tab = catalogue()->tabs[static_cast<std::size_t>(catalogue()->currentIndex - 1)];
        for (const auto& row : tab.rows)
            ids.push_back(row->id);
        return ids;
    }
    // Adds experience in steps of 1000 until the level is reached, so it ends at that level or
    // above and does nothing when the player is already there.
    void levelUpTo(std::int64_t level) {
        while (game().Player_GetPlayerLevel() < level)
            player().UpdateExp(1000);
    }
    std::int64_t dollars() { return record().dollar; }
    // A clock that exists but is hidden counts as not shown.
    bool clockShown() {
        auto* clock = named("training.clock");
        return clock && clock->isVisibleOnStage();
    }
    std::int64_t stamina() { return game().Player_GetCurrentTrainingData().current.at("Stamina"); }
};

TEST(TrainingScreen, FromHomeThroughAValueBarToARunningTrainingThatFinishes) {
    TrainingApp s;
    s.steps->holding = {"TrainingScreenUnlock", "1stBoughtTraining"};
    // Going home has to make the shared gym, so the test first makes sure that it is not there
    // yet.
    ASSERT_FALSE(s.gg().TheGym);
    s.go("scene_home");
    ASSERT_TRUE(s.tapText("TRAINING"));
    s.frames(30);
    ASSERT_EQ(s.scene(), training::kScene);
    EXPECT_TRUE(s.text("No training running"));
    EXPECT_TRUE(s.text("Start"));
    EXPECT_FALSE(s.clockShown());

    // A bar below its limit leads to the catalogue on its tab.
    ASSERT_TRUE(s.tapNamed("training.bar.Stamina"));
    s.frames(30);
    ASSERT_EQ(s.scene(), training::kMenuScene);
    EXPECT_EQ(s.catalogue()->currentIndex, 1);
    EXPECT_TRUE(s.text("Jump Rope"));
    EXPECT_TRUE(s.text("Unlock at Lv.8")) << "a locked row shows its level";
    EXPECT_TRUE(s.shot("training_catalogue.png"));
    // Every tab's icon and label inside its own tab, the long "Standing Strength" too.
    auto& bar = *s.catalogue()->tabBar;
    ASSERT_EQ(bar.tabs.size(), 4u);
    for (const auto& tab : bar.tabs) {
        ASSERT_TRUE(tab.box && tab.item);
        // The tab bar may reach past the screen, so each cell is cut to the visible width before
        // the 8 units of margin are asked for on both sides.
        const auto cell = tab.box->contentBounds(), face = tab.item->contentBounds();
        EXPECT_GE(face.xMin, std::max(0.0, cell.xMin) + 8) << tab._index;
        EXPECT_LE(face.xMax, std::min(s.platform().display().contentWidth(), cell.xMax) - 8) << tab._index;
    }

    ASSERT_TRUE(s.tapText("Jump Rope"));
    s.frames(30);
    ASSERT_TRUE(s.text("Start Training"));
    const auto value = s.stamina();
    EXPECT_TRUE(s.text(std::to_string(value) + " to " + std::to_string(value + 10)));
    EXPECT_TRUE(s.shot("training_start.png"));
    const auto before = s.dollars();
    // Read before the start, because the price follows the player's values and could differ
    // afterwards.
    const auto price = *s.game().Player_GetTrainingInfo("ite_101")->price.dollar;
    ASSERT_TRUE(s.tapNamed("starttraining.start"));
    s.frames(40);
    ASSERT_EQ(s.scene(), training::kScene);
    EXPECT_EQ(s.dollars(), before - price);
    EXPECT_EQ(s.steps->fired, (std::vector<std::string>{"1stBoughtTraining"}));
    EXPECT_TRUE(s.text("Jump Rope"));
    EXPECT_TRUE(s.text("+10"));
    EXPECT_TRUE(s.clockShown());
    EXPECT_TRUE(s.text("00:01:00")) << "the clock of a one-minute training";
    EXPECT_TRUE(s.text("Change"));

    // The model's clock runs the training out; within a frame the bar says so.
    bool finished = false;
    // The flag is set only while sub lives, so it must stay in scope through the loop below.
    auto sub = s.platform().events().subscribe("TrainingFinished", [&](const json&) { finished = true; });
    s.app.game->model().startTimers();
    // At most 75 * 60 = 4500 frames; at 60 frames a second that is 75 s for a training of 60 s.
    // The loop leaves early once the event has come, and the assertion after it catches a training
    // that never ends.
    for (int i = 0; i < 75 && !finished; ++i)
        s.frames(60);
    ASSERT_TRUE(finished);
    s.frames(1);
    EXPECT_TRUE(s.text("No training running"));
    EXPECT_TRUE(s.text("Start"));
    EXPECT_FALSE(s.clockShown()) << "no clock while the values rest";
    EXPECT_GT(s.stamina(), value);
}

TEST(TrainingScreen, TheTutorialDecidesWhichBarsReact) {
    const std::vector<std::string> all{"Defense", "Ground Strength", "Stamina", "Standing Strength"};
    const std::vector<std::string> stamina{"Stamina"};
    // One visit to the training screen: the tutorial steps held and the scene's parameters go in;
    // the steps fired, the bars that react, whether an arrow is shown and the dollars given are
    // expected out.
    struct Case {
        std::set<std::string, std::less<>> holding;
        json params;
        std::vector<std::string> fired;
        std::vector<std::string> enabled;
        bool arrow;
        std::int64_t gift;
        bool waitsForFinish; // handler H
    };
    const std::int64_t jumpRope = -1, limitBreak = 150; // -1: the price of Jump Rope at the player's values
    // The unlisted combinations matter as much as the steps: 1stTrainingScreen gives the price of
    // Jump Rope, 1stLimitBreak gives 150 once neither 1stTrainingScreen nor 1stTrainingFinished is
    // held, and 1stUpgradedTraining alone points at Stamina but gives nothing.
    const Case cases[] = {
        {{}, json::object(), {}, all, false, 0, false},
        {{"1stBoughtTraining", "1stTrainingFinished"},
         {{"tutorial", "1stBoughtTraining"}},
         {"1stBoughtTraining"},
         {},
         false,
         0,
         true},
        {{"1stBoughtTraining", "1stLimitBreak", "1stTrainingScreen"},
         json::object(),
         {"1stTrainingScreen"},
         stamina,
         true,
         jumpRope,
         false},
        {{"1stBoughtTraining", "1stMaxOutStamina", "1stLimitBreak"},
         json::object(),
         {"1stLimitBreak"},
         stamina,
         true,
         limitBreak,
         false},
        {{"1stTrainingFinished"}, json::object(), {}, {}, false, 0, true},
        {{"1stLimitBreak"}, json::object(), {"1stLimitBreak"}, stamina, true, limitBreak, false},
        {{"1stUpgradedTraining"}, json::object(), {}, stamina, true, 0, false},
    };
    for (const auto& c : cases) {
        // A new app for each case, since the visit changes dollars and the list of steps fired.
        TrainingApp s;
        s.steps->holding = c.holding;
        const auto before = s.dollars();
        s.go(training::kScene, c.params);
        ASSERT_EQ(s.scene(), training::kScene);
        const auto label =
            ::testing::PrintToString(std::vector<std::string>(c.holding.begin(), c.holding.end()));
        EXPECT_EQ(s.steps->fired, c.fired) << label;
        EXPECT_EQ(s.enabledBars(), c.enabled) << label;
        EXPECT_EQ(!s.steps->arrowsOn.empty(), c.arrow) << label;
        // Turns the -1 into the real price; the other gifts are plain amounts of dollars.
        const auto gift =
            c.gift == jumpRope ? *s.game().Player_GetTrainingInfo("ite_101")->price.dollar : c.gift;
        EXPECT_EQ(s.dollars() - before, gift) << label;
        if (c.waitsForFinish) {
            // The event is sent by hand, so no training has to run; the handler fires the next
            // step and, with no limit break left to teach, frees all the bars.
            s.platform().events().dispatch("TrainingFinished", {{"id", "ite_101"}});
            s.frames(1);
            EXPECT_EQ(s.steps->fired.back(), "1stTrainingFinished") << label;
            EXPECT_EQ(s.enabledBars(), all) << "no limit break to teach: " << label;
        }
        if (c.arrow) {
            // A bought limit break frees the other bars.
            s.platform().events().dispatch("UpgradedTraining");
            s.frames(1);
            // The lesson of the first training screen is still on in that case, so a limit break
            // bought then leaves the other bars disabled.
            EXPECT_EQ(s.enabledBars(), c.holding.contains("1stTrainingScreen") ? stamina : all) << label;
        }
    }
}

// The lesson pays for the first limit break and points at Stamina: the tap must sell it, though the first
// training leaves Stamina below its limit and the catalogue's training costs more than the lesson gave.
TEST(TrainingScreen, TheLimitBreakLessonsStaminaBarSellsTheLimitBreakBelowTheLimit) {
    TrainingApp s;
    s.steps->holding = {"1stLimitBreak"};
    s.go(training::kScene);
    // Without this the tap would open the limit break anyway, as it does for a bar at its limit,
    // and the test would prove nothing about the lesson.
    ASSERT_LT(s.stamina(), s.game().Player_GetCurrentTrainingData().limit.at("Stamina"));
    ASSERT_TRUE(s.tapNamed("training.bar.Stamina"));
    s.frames(30);
    // Staying on this scene shows that the tap did not go to the catalogue.
    EXPECT_EQ(s.scene(), training::kScene);
    const auto limit = s.game().Player_GetCurrentTrainingData().limit.at("Stamina");
    ASSERT_TRUE(s.tapNamed("limitbreak.train"));
    s.frames(40);
    EXPECT_GT(s.game().Player_GetCurrentTrainingData().limit.at("Stamina"), limit);

    // Once bought, the bar leads to the catalogue again.
    s.frames(1);
    ASSERT_TRUE(s.tapNamed("training.bar.Stamina"));
    s.frames(30);
    EXPECT_EQ(s.scene(), training::kMenuScene);
}

TEST(TrainingScreen, ALockedGymReturnsHomeAndTheTrainButtonWaitsForTheFirstLimitBreak) {
    TrainingApp s;
    // The gym opens at level 4: its message, then the way back home.
    auto engine = tutorial::New(s.gg(), s.player());
    // The raw pointer is taken before the engine moves into the globals. The move also ends the
    // fake tutorial, so s.steps must not be used from here on.
    auto* real = engine.get();
    s.gg().Tutorial = std::move(engine);
    s.go(training::kScene);
    ASSERT_TRUE(real->currentDialog() && real->currentDialog()->getBottomButton(1));
    s.tapObject(*real->currentDialog()->getBottomButton(1)->group);
    s.frames(40);
    EXPECT_EQ(s.scene(), "scene_home");

    TrainingApp t;
    t.steps->holding = {"1stUpgradedTraining"};
    t.go(training::kScene);
    // The tap itself still succeeds, since the button is there; that it is disabled shows only in
    // the scene not changing.
    ASSERT_TRUE(t.tapNamed("training.train"));
    t.frames(30);
    EXPECT_EQ(t.scene(), training::kScene) << "disabled while the first limit break is taught";
    // With the step gone the screen enables the button by itself on the next frame, without a new
    // visit.
    t.steps->holding.clear();
    t.frames(1);
    ASSERT_TRUE(t.tapNamed("training.train"));
    t.frames(30);
    EXPECT_EQ(t.scene(), training::kMenuScene);
}

TEST(ValuePanel, TheOverlayIsDecidedWhenTheValueOrTheLimitChanges) {
    TrainingApp s;
    auto panel = training::PhysicalDataDetail::New(s.gg(), s.game(), 500);
    // A copy of the model's data: the helper below changes only what the panel is told, not the
    // player's real values.
    auto data = s.game().Player_GetCurrentTrainingData();
    auto at = [&](std::int64_t value, std::int64_t limit) {
        data.current["Stamina"] = value;
        data.limit["Stamina"] = limit;
        panel->update(data);
        return panel->stats.at("Stamina").overlay->isVisible();
    };
    EXPECT_TRUE(at(100, 100)) << "the first step is open at level 1";
    EXPECT_FALSE(at(99, 100));
    EXPECT_TRUE(at(100, 100));
    ASSERT_TRUE(s.game().Player_BuyLimitBreak("Stamina")->ok());
    // The step for level 1 is spent now and the next needs level 5, yet the overlay stays, because
    // value and limit are the same as in the last update.
    EXPECT_TRUE(at(100, 100)) << "nothing shown changed";
    EXPECT_FALSE(at(100, 110)) << "the limit rose";
    EXPECT_FALSE(at(110, 110)) << "the next step opens at level 5";
    s.levelUpTo(5);
    EXPECT_FALSE(at(110, 110)) << "a level rise alone changes nothing";
    // Only this change of numbers makes the panel look at the level again, and at level 5 the next
    // step is open.
    EXPECT_TRUE(at(120, 120));
    EXPECT_EQ(panel->stats.at("Stamina").value->text(), "120/120");
    // Names that are not values change nothing.
    panel->enable({"Boxing", "Stamina"});
    panel->putArrow({"Boxing"});
    EXPECT_TRUE(panel->stats.at("Stamina").enabled);
    EXPECT_EQ(panel->stats.size(), 4u);
    EXPECT_TRUE(s.steps->arrowsOn.empty());
    panel->_removeSelf();
}

TEST(ValuePanel, OneBonusInEachWindowAtItsDrawnPlace) {
    TrainingApp s;
    s.gg().gameValues["InteractiveTraining_Cycle"] = 60;
    s.gg().gameValues["InteractiveTraining_Window"] = 10;
    ASSERT_TRUE(s.game().Player_EngageTraining("ite_101").ok());
    // The first cycle draws 0.5, the next 0.0; further draws repeat the last entry, so the index
    // never passes the end.
    std::vector<double> draws{0.5, 0.0};
    std::size_t next = 0;
    auto make = [&] {
        auto p = training::PhysicalDataDetail::New(s.gg(), s.game(), 500,
                                                   [&] { return draws[std::min(next++, draws.size() - 1)]; });
        p->group->setY(300); // under the header
        p->update(s.game().Player_GetCurrentTrainingData());
        return p;
    };
    auto panel = make();
    // Stands in for the scene, which would update the panel on each frame. It reads the variable
    // and not a fixed panel, so it follows when a new one is made below.
    auto pump = s.platform().onEnterFrame([&](double) {
        if (panel) panel->update(s.game().Player_GetCurrentTrainingData());
    });
    auto& row = panel->stats.at("Stamina");
    auto tapIcon = [&] { s.tapObject(*row.icon); };
    // The draw of 0.5 opens the window at (60 - 10) * 0.5 = 25 s. This stops just short of it, and
    // the 200 ms further down step over it.
    s.app.clock->advanceMs(24900);
    s.frames(1);
    EXPECT_FALSE(row.flash->isVisible()) << "the window opens 25 s into the cycle";
    EXPECT_FALSE(panel->stats.at("Defense").cycling) << "a value no training raises";
    s.app.clock->advanceMs(200);
    s.frames(1);
    ASSERT_TRUE(row.flash->isVisible());
    const auto value = s.stamina();
    tapIcon();
    EXPECT_EQ(s.stamina(), value + 1);
    EXPECT_TRUE(s.text("+1"));
    tapIcon();
    EXPECT_EQ(s.stamina(), value + 1) << "one bonus per window";
    s.frames(70);
    EXPECT_FALSE(s.text("+1")) << "the pop-up lasts a second";

    // The next cycle draws its window at the start; leaving in the middle of it ends it for good.
    s.app.clock->advanceMs(35000);
    s.frames(3);
    ASSERT_TRUE(row.flash->isVisible());
    panel->_removeSelf();
    EXPECT_FALSE(row.flash->isVisible());
    // The reference row belongs to the old panel, so from here on the bars are asked for by name
    // again.
    panel = make();
    EXPECT_TRUE(panel->stats.at("Stamina").cycling) << "a new visit starts a cycle at once";
    EXPECT_FALSE(panel->stats.at("Stamina").flash->isVisible());
    // The pump is stopped first so that no frame updates a panel that has been removed.
    pump.cancel();
    panel->_removeSelf();
}

TEST(ValuePanel, ABonusAtTheMaximumAddsNothingAndNoCycleWithoutASecond) {
    TrainingApp s;
    s.gg().gameValues["InteractiveTraining_Cycle"] = 10;
    // Cut to the 10 s of the cycle, the window leaves no delay, so the draw of 0.7 makes no
    // difference.
    s.gg().gameValues["InteractiveTraining_Window"] = 30; // not shorter than the cycle: open from the start
    s.player().FullPhysicalData();
    ASSERT_TRUE(s.game().Player_EngageTraining("ite_101").ok());
    auto panel = training::PhysicalDataDetail::New(s.gg(), s.game(), 500, [] { return 0.7; });
    panel->group->setY(300); // under the header
    panel->update(s.game().Player_GetCurrentTrainingData());
    s.frames(1);
    auto& row = panel->stats.at("Stamina");
    ASSERT_TRUE(row.flash->isVisible());
    const auto value = s.stamina();
    s.tapObject(*row.icon);
    // The tap still uses up the window although Stamina is full and gains nothing.
    EXPECT_FALSE(row.flash->isVisible());
    EXPECT_EQ(s.stamina(), value);
    EXPECT_FALSE(row.popUp) << "no pop-up";
    panel->_removeSelf();

    // A cycle under a second would start a window every frame.
    s.gg().gameValues["InteractiveTraining_Cycle"] = 0;
    auto none = training::PhysicalDataDetail::New(s.gg(), s.game(), 500, [] { return 0.0; });
    // Updates over 120 frames, so a cycle that started late would be noticed as well as one that
    // started at once.
    for (int i = 0; i < 120; ++i) {
        none->update(s.game().Player_GetCurrentTrainingData());
        s.frames(1);
    }
    EXPECT_FALSE(none->stats.at("Stamina").cycling);
    EXPECT_FALSE(none->stats.at("Stamina").flash->isVisible());
    none->_removeSelf();
}

TEST(LimitBreakDialog, ItsThreeStatesAndAPurchaseShortOfDollars) {
    TrainingApp s;
    s.go(training::kScene);
    auto box = training::limitbreak::open(s.gg(), s.game(), "Stamina");
    s.frames(20);
    EXPECT_TRUE(s.text("Limit Break"));
    EXPECT_TRUE(s.text("+10"));
    EXPECT_TRUE(s.text("150"));
    ASSERT_TRUE(s.named("limitbreak.train"));
    EXPECT_TRUE(s.shot("training_limitbreak.png"));
    box->closeSelf();
    s.frames(20);

    // Short of dollars: the dollar shop for exactly what is missing, then the same limit break.
    s.player().UpdateDollar(0, s.dollars(), "test");
    const auto limit = s.game().Player_GetCurrentTrainingData().limit.at("Stamina");
    bool upgraded = false;
    auto sub = s.platform().events().subscribe("UpgradedTraining", [&](const json&) { upgraded = true; });
    s.steps->holding = {"1stUpgradedTraining"};
    // One answer is queued, and the next shop that opens takes it as a purchase.
    s.shop().answers = {ScriptedShop::Answer::Purchase};
    training::limitbreak::open(s.gg(), s.game(), "Stamina");
    s.frames(20);
    ASSERT_TRUE(s.tapNamed("limitbreak.train"));
    s.frames(30);
    EXPECT_EQ(s.shop().calls, (std::vector<std::string>{"Open_MoneyShop"}));
    EXPECT_TRUE(upgraded);
    EXPECT_EQ(s.steps->fired, (std::vector<std::string>{"1stUpgradedTraining"}));
    EXPECT_EQ(s.game().Player_GetCurrentTrainingData().limit.at("Stamina"), limit + 10);
    // The shop gave the missing 150 and the limit break took them; had it sold a larger pack,
    // dollars would be left over.
    EXPECT_EQ(s.dollars(), 0) << "exactly the missing dollars";

    // The next step waits for level 5; a value without steps has none left.
    box = training::limitbreak::open(s.gg(), s.game(), "Stamina");
    s.frames(20);
    EXPECT_TRUE(s.text("Unlock at Lv.5"));
    EXPECT_FALSE(s.named("limitbreak.train"));
    box->closeSelf();
    s.frames(20);
    box = training::limitbreak::open(s.gg(), s.game(), "Jumping");
    s.frames(20);
    EXPECT_TRUE(s.text("No more limit breaks"));
    EXPECT_FALSE(s.named("limitbreak.train"));
}

TEST(TrainingScreen, ABlinkingBarAtItsLimitOpensTheLimitBreak) {
    TrainingApp s;
    s.player().FullPhysicalData();
    ASSERT_TRUE(s.game().Player_EngageTraining("ite_201").ok());
    s.go(training::kScene);
    auto& row = s.panel()->stats.at("Stamina");
    EXPECT_TRUE(row.overlay->isVisible());
    const double a = row.overlay->alpha();
    s.frames(30);
    EXPECT_NE(row.overlay->alpha(), a) << "it blinks";
    EXPECT_TRUE(s.text("+10")) << "the running training's gain";
    // Waits for a bright moment of the blink so that the overlay can be seen in the picture. The
    // peak is 0.6 and 120 frames cover a cycle of 2 s at 60 frames a second.
    for (int i = 0; i < 120 && row.overlay->alpha() < 0.55; ++i)
        s.frames(1);
    EXPECT_TRUE(s.shot("training_screen.png"));
    ASSERT_TRUE(s.tapNamed("training.bar.Stamina"));
    s.frames(20);
    EXPECT_EQ(s.scene(), training::kScene);
    EXPECT_TRUE(s.text("Limit Break"));
}

TEST(Catalogue, TheOrderFollowsTheLevelBetweenVisitsAndRowsUnlockInPlace) {
    TrainingApp s;
    s.go(training::kMenuScene);
    auto* c = s.catalogue();
    ASSERT_TRUE(c);
    const auto first = s.shownOrder();
    ASSERT_GE(first.size(), 4u);
    EXPECT_EQ((std::vector<std::string>(first.begin(), first.begin() + 4)),
              (std::vector<std::string>{"ite_1000", "ite_101", "ite_102", "ite_1001"}));
    // Counts how often the list was built, which tells a refresh in place from a new list even
    // when both show the same order.
    const int builds = c->builds;

    // Shown: rows unlock in place.
    s.levelUpTo(10);
    s.frames(2);
    EXPECT_EQ(s.shownOrder(), first);
    EXPECT_EQ(c->builds, builds);
    // Index 2 is ite_102, third in the order checked above; it opens at level 8 and the player is
    // now at 10 or more.
    EXPECT_TRUE(c->tabs[0].rows[2]->unlocked.value_or(false)) << "ite_102 unlocked in place";
    EXPECT_TRUE(c->tabs[0].rows[2]->hasHighlight());
    EXPECT_FALSE(c->tabs[0].rows.back()->hasHighlight()) << "a locked row has no highlight";

    // The next visit sorts again and builds the list anew; the tab shown last stays.
    s.go(training::kScene);
    s.go(training::kMenuScene, {{"filter", "Stamina"}});
    EXPECT_EQ(s.shownOrder()[0], "ite_1001") << "the dearest unlocked training first";
    // The pointer c is still used after two scene changes: the catalogue outlives a visit, and its
    // counter goes up by one because the order has changed.
    EXPECT_EQ(c->builds, builds + 1);
    s.go(training::kScene);
    s.go(training::kMenuScene, {{"filter", "Defense"}});
    EXPECT_EQ(c->currentIndex, 4);
    s.go(training::kScene);
    s.go(training::kMenuScene);
    // Without a filter the visit keeps the tab of the visit before, here the fourth, Defense.
    EXPECT_EQ(c->currentIndex, 4);
    const int rebuilt = c->builds;
    c->filter(1);
    EXPECT_EQ(c->builds, rebuilt) << "the same order refreshes the rows";
}

TEST(Catalogue, WhileTheFirstLimitBreakIsTaughtOnlyJumpRopeIsListed) {
    TrainingApp s;
    s.steps->holding = {"1stUpgradedTraining"};
    s.go(training::kMenuScene, {{"filter", "Stamina"}});
    auto* c = s.catalogue();
    ASSERT_TRUE(c);
    // Counts the enabled rows of all the tabs, not only of the one shown, so a training left open
    // on a hidden tab would fail the test.
    int shown = 0;
    for (const auto& tab : c->tabs)
        for (const auto& row : tab.rows)
            shown += row->enabled;
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(c->tabBar->disableMask && c->tabBar->disableMask->isVisible());
    ASSERT_EQ(s.steps->arrowsOn.size(), 1u);
    EXPECT_TRUE(s.text("Jump Rope"));
    EXPECT_FALSE(s.text("Oxygen Run"));
}

TEST(StartDialog, OpensOnlyForUnlockedTrainingsAndFollowsTheModel) {
    TrainingApp s;
    s.go(training::kMenuScene);
    training::StartTraining start(s.gg(), s.game());
    // Level 8 is needed and the player is below it, so open gives nothing back and no dialog
    // appears.
    EXPECT_FALSE(start.open("ite_102")) << "unlocked at level 8";
    EXPECT_FALSE(start.open("ite_999"));
    s.frames(20);
    EXPECT_FALSE(s.text("Start Training"));

    auto box = start.open("ite_101");
    ASSERT_TRUE(box);
    s.frames(20);
    auto limit = s.game().Player_GetCurrentTrainingData().limit.at("Stamina");
    const auto value = s.stamina();
    // The promised value stops at the limit: with 95 of 100 a gain of 10 would read 95 to 100.
    EXPECT_TRUE(s.text(std::to_string(value) + " to " + std::to_string(std::min(limit, value + 10))));
    EXPECT_TRUE(s.text("0:01:00"));
    // The value rises while the dialog is open: the numbers and the price follow.
    const auto price = *s.game().Player_GetTrainingInfo("ite_101")->price.dollar;
    // Fills the values behind the open dialog's back; one frame later the text reads limit to
    // limit, and the price has gone up with the value.
    s.player().FullPhysicalData();
    s.frames(1);
    limit = s.game().Player_GetCurrentTrainingData().limit.at("Stamina");
    EXPECT_TRUE(s.text(std::to_string(limit) + " to " + std::to_string(limit))) << "at the limit";
    const auto risen = *s.game().Player_GetTrainingInfo("ite_101")->price.dollar;
    ASSERT_GT(risen, price);
    EXPECT_TRUE(s.text(lib::FormatNumberWithCommaForMoney(s.gg().Localizer, static_cast<double>(risen))));

    // Cancelled: nothing starts and nothing stays open.
    box->closeSelf();
    s.frames(20);
    EXPECT_FALSE(start.isOpen());
}

TEST(StartDialog, ShortOfDollarsOrGoldThePurchaseRepeatsTheStart) {
    TrainingApp s;
    s.go(training::kMenuScene);
    training::StartTraining start(s.gg(), s.game());
    s.player().UpdateDollar(0, s.dollars(), "test");

    // Cancelled purchase: nothing starts.
    s.shop().answers = {ScriptedShop::Answer::Cancel};
    start.open("ite_101");
    s.frames(20);
    ASSERT_TRUE(s.tapNamed("starttraining.start"));
    s.frames(30);
    EXPECT_EQ(s.shop().calls, (std::vector<std::string>{"Open_MoneyShop"}));
    EXPECT_FALSE(s.game().Player_GetCurrentTrainingData().trainingID);
    EXPECT_EQ(s.scene(), training::kMenuScene);
    // The count of open modal dialogs must return to 0, or the cancelled purchase would have left
    // one behind.
    EXPECT_EQ(s.gg().toolkit.ui.bModalDialogBoxOpend, 0);

    // Bought: the training starts and the training screen opens.
    s.shop().answers = {ScriptedShop::Answer::Purchase};
    // The same training is opened again; the purchase is followed by the start without a second
    // tap.
    start.open("ite_101");
    s.frames(20);
    ASSERT_TRUE(s.tapNamed("starttraining.start"));
    s.frames(40);
    EXPECT_EQ(s.game().Player_GetCurrentTrainingData().trainingID, "ite_101");
    EXPECT_EQ(s.dollars(), 0) << "exactly the missing dollars";
    EXPECT_EQ(s.scene(), training::kScene);

    // A gold training replaces the running one after the gold shop.
    s.player().UpdateGold(-s.record().gold, "test");
    s.go(training::kMenuScene);
    s.shop().answers = {ScriptedShop::Answer::Purchase};
    start.open("ite_1000");
    s.frames(20);
    ASSERT_TRUE(s.tapNamed("starttraining.start"));
    s.frames(40);
    EXPECT_EQ(s.shop().calls.back(), "Open_GoldBarShop");
    // The running ite_101 gives way to the gold training without having to be stopped first.
    EXPECT_EQ(s.game().Player_GetCurrentTrainingData().trainingID, "ite_1000");
    EXPECT_TRUE(s.text("Oxygen Run"));
}

TEST(TrainingGym, MakesTheSharedBackdropAndRebuildsOnlyOnAChange) {
    TrainingApp s;
    // A returning player: the news feed, then a tip's TRAINING picture, without the home hub.
    s.go("news.scene_news");
    // Proves that the news scene makes no gym, so the one found after the next scene change was
    // made by the training screen.
    ASSERT_FALSE(s.gg().TheGym);
    s.go(training::kScene);
    ASSERT_EQ(s.scene(), training::kScene);
    ASSERT_TRUE(s.gg().TheGym) << "made as the home hub would";
    EXPECT_EQ(s.gg().TheGym->imageFile, std::string(app::Gym::kFolder) + "Sketch_gym.jpg");

    auto gym = training::Gym::New(s.gg(), s.game(), 800);
    ASSERT_TRUE(gym->picture);
    EXPECT_EQ(gym->imageShown(), "Sketch_gym.jpg");
    EXPECT_NEAR(lib::shownBox(*gym->picture).height(), s.platform().display().contentHeight(), 1);
    // Keeps the old picture alive, so that the comparison after the update can tell a kept picture
    // from a new one.
    const auto picture = gym->picture;
    gym->update();
    EXPECT_EQ(gym->picture, picture) << "the same level keeps the picture";
    EXPECT_FALSE(picture->removed());
}

} // namespace
