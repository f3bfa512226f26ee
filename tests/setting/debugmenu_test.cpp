/*
 * Tests the debug menu and the NPC list, first through plain functions and then through the
 * running app, by taps on named objects and shown texts. The app tests share DebugApp, which has
 * the two debug scenes registered. A fight is entered by a tap and ended by support::endFight with
 * a given result, and the frames run after it bring the app back to the scene the fight was
 * started from. Wins, dollars and experience are compared with the player's record, so the earlier
 * values have to be read before the step under test.
 */
#include "lib/tableView.h"
#include "matchmaking/character_card.h"
#include "matchmaking/scene_opponent.h"
#include "setting/scene_debugmenu.h"
#include "support/endoffight.h"
#include "support/streetapp.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

TEST(DebugMenuRules, TabsFollowTheSwitchesAndProfilesTheirSuffix) {
    struct Case {
        bool tester, dev;
        std::vector<std::string> tabs;
    };
    // All four settings of the two switches. With both on, Tester has to come before Dev.
    for (const auto& c : {Case{true, true, {"Tester", "Dev"}}, Case{true, false, {"Tester"}},
                          Case{false, true, {"Dev"}}, Case{false, false, {}}}) {
        lib::BuildSwitches s;
        s.g_bEnableTesterDebugFeatures = c.tester;
        s.g_bEnableDevDebugFeatures = c.dev;
        EXPECT_EQ(setting::debugTabs(s), c.tabs) << c.tester << c.dev;
    }
    // Profile 0 gets an empty suffix, not "_0".
    EXPECT_EQ(setting::profileSuffix(0), "");
    EXPECT_EQ(setting::profileSuffix(1), "_1");
    EXPECT_EQ(setting::profileSuffix(7), "_7");
    EXPECT_EQ(setting::debugButtonLabels("Tester").size(), 19u);
    EXPECT_EQ(setting::debugButtonLabels("Dev").front(), "Fight to yourself");
}

TEST(DebugMenuRules, NpcsLowestLevelFirstAndPlacesTheirOrdinals) {
    // The json object iterates by key, which gives levels 3, 9, 5. The expected a, c, b can
    // therefore come only from sorting by _level, not from the order of the keys.
    const json npcs = {{"b", {{"uid", "b"}, {"_level", 9}}},
                       {"a", {{"uid", "a"}, {"_level", 3}}},
                       {"c", {{"uid", "c"}, {"_level", 5}}}};
    std::vector<std::string> order;
    for (const auto& n : matchmaking::sortedNpcs(npcs))
        order.push_back(n["uid"]);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "c", "b"}));

    // 11, 12 and 13 take "th" although they end in 1, 2 and 3, while 21, 22 and 23 go back to
    // "st", "nd" and "rd". A rule that looked at the last digit alone would fail here.
    const std::pair<int, const char*> places[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},
                                                  {11, "11th"}, {12, "12th"}, {13, "13th"}, {20, "20th"},
                                                  {21, "21st"}, {22, "22nd"}, {23, "23rd"}, {30, "30th"}};
    for (const auto& [place, text] : places)
        EXPECT_EQ(matchmaking::ordinalPlace(place), text);
}

// The app as the simulator runs it, with shortcuts into the menu and its Dev tab.
struct DebugApp : support::StreetApp {
    DebugApp() : StreetApp(true) {}
    void enterMenu() {
        platform().scenes().gotoScene(setting::kDebugMenuScene);
        frames(40);
    }
    // The menu must already be shown. A failed ASSERT_TRUE returns from this function only, so the
    // calling test goes on after it, with the failure recorded.
    void devTab() {
        ASSERT_TRUE(tapNamed("debugmenu.tab.Dev"));
        frames(10);
    }
    // A fight type without an entry counts as 0. The contains check has to come first, because w
    // is const and [] on a const json must not be given a missing key.
    std::int64_t count(const char* type, const char* key) {
        const auto& w = record().winlose;
        return w.contains(type) ? w[type].value(key, std::int64_t{0}) : 0;
    }
};

TEST(DebugMenu, OnlyTheSimulatorHasTheDebugScreens) {
    support::StreetApp device;
    EXPECT_FALSE(device.platform().scenes().isRegistered(setting::kDebugMenuScene));
    EXPECT_FALSE(device.platform().scenes().isRegistered(matchmaking::kOpponentListScene));
    DebugApp sim;
    EXPECT_TRUE(sim.platform().scenes().isRegistered(setting::kDebugMenuScene));
    EXPECT_TRUE(sim.platform().scenes().isRegistered(matchmaking::kOpponentListScene));
}

TEST(DebugMenu, TheHeadersSquareLeadsThereAndBothTabsShowTheirButtons) {
    DebugApp s;
    auto& d = s.platform().display();
    s.platform().scenes().gotoScene("achievements.scene_achievements");
    s.frames(40);
    // A shake shows the overlay; its square at the top right (over the header, as the start-up leaves it)
    // leads to the menu.
    s.gg().debugView->toFront();
    s.platform().input().queueShake();
    s.frames(2);
    // Reckoned from the screen's own origin and width, not from 0, so the point stays 10 units
    // inside the corner even where the screen reaches beyond the content area.
    s.tap({d.screenOriginX() + d.actualContentWidth() - 10, d.screenOriginY() + 10});
    s.frames(40);
    ASSERT_EQ(s.scene(), setting::kDebugMenuScene);
    EXPECT_TRUE(s.text("Buy 200 Golds"));
    EXPECT_TRUE(s.shot("debugmenu_tester.png"));
    {
        // Dragged up, the column slides under the row of BACK and HOME, which hides it.
        auto& in = s.platform().input();
        in.queueTouch(platform::TouchPhase::Began, {20, 800});
        s.frames(1);
        // Twenty moves of 25 take the finger from y 800 to 300, one per frame, so the list gets a
        // gradual drag and not a single jump.
        for (int i = 1; i <= 20; ++i) {
            in.queueTouch(platform::TouchPhase::Moved, {20, 800 - 25.0 * i});
            s.frames(1);
        }
        in.queueTouch(platform::TouchPhase::Ended, {20, 300});
        // Kept short because the column slides back after the release, and the checks below need
        // it still displaced.
        s.frames(6);
        const auto* row = support::findByName(d, "debugmenu.titleRow");
        const auto list = lib::tableView::currentTarget(s.gg());
        // Indexes can be compared only between children of one group, so the common parent is
        // asserted first. The child with the higher index is drawn later and so covers the other.
        ASSERT_TRUE(row && list && row->parent() == list->group->parent());
        EXPECT_GT(*row->parent()->indexOf(*row), *row->parent()->indexOf(*list->group)) << "over the list";
        const auto band = row->contentBounds();
        EXPECT_LE(band.yMin, d.screenOriginY());
        // Climbs the parents up to the stage, so a text nested at any depth in the list counts as
        // part of it.
        const auto inList = [&](const platform::DisplayObject& o) {
            for (const auto* p = o.parent(); p; p = p->parent())
                if (p == list->group.get()) return true;
            return false;
        };
        bool under = false;
        // Two vertical spans overlap when each begins before the other ends, so a text only partly
        // behind the row counts too.
        for (const auto* t : support::findTexts(d, "", false))
            under = under || (inList(*t) && t->contentBounds().yMin < band.yMax &&
                              t->contentBounds().yMax > band.yMin);
        EXPECT_TRUE(under) << "a button of the column has slid into the row";
        EXPECT_TRUE(s.shot("debugmenu_scrolled.png"));
        s.frames(120); // back in place
    }
    // Read before the presses, so the check doesn't depend on the starting balance: two presses of
    // 200 have to add 400.
    const auto gold = s.game().GetGoldBalance().real;
    ASSERT_TRUE(s.tapText("Buy 200 Golds"));
    ASSERT_TRUE(s.tapText("Buy 200 Golds"));
    EXPECT_EQ(s.game().GetGoldBalance().real, gold + 400) << "every press credits";

    s.devTab();
    EXPECT_TRUE(s.text("Fight to yourself"));
    // The Tester button must be gone, which shows that a tab replaces the column and doesn't add
    // to it.
    EXPECT_FALSE(s.text("Buy 200 Golds"));
    EXPECT_TRUE(s.shot("debugmenu_dev.png"));
}

TEST(DebugMenu, AFightAgainstOneselfCountsOneFyWinAndNothingElse) {
    DebugApp s;
    s.enterMenu();
    s.devTab();
    const auto dollars = s.record().dollar;
    const auto exp = s.record().exp;
    ASSERT_TRUE(s.tapText("Fight to yourself"));
    s.frames(30);
    ASSERT_EQ(s.scene(), "battle.scene_battle4");
    EXPECT_EQ(s.gg().matchmaking["type"], "FY");
    const auto end =
        support::endFight(s.gg(), {{"win", true}, {"match", 1}, {"critical", 0}, {"continue", 0}});
    EXPECT_TRUE(end.rewards.contains("rematch")) << "so Rematch is offered";
    s.frames(60);
    EXPECT_EQ(s.scene(), setting::kDebugMenuScene);
    EXPECT_EQ(s.count("FY", "win"), 1);
    EXPECT_EQ(s.count("FY", "lose"), 0);
    EXPECT_EQ(s.record().dollar, dollars);
    EXPECT_EQ(s.record().exp, exp);
    // Asked twice for one fight, the bundle counts once.
    EXPECT_EQ(s.gg().launch.getRewards({{"win", true}}), end.rewards);
    EXPECT_EQ(s.count("FY", "win"), 1);
}

TEST(DebugMenu, TheNpcListFightsAnNpcForNothingAndComesBack) {
    DebugApp s;
    s.app.game->model().InitCharacterData();
    s.enterMenu();
    s.devTab();
    ASSERT_TRUE(s.tapText("Fight to NPCs"));
    s.frames(40);
    ASSERT_EQ(s.scene(), matchmaking::kOpponentListScene);
    // Sorted by the same function as tested above, so the first name is that of an NPC with the
    // lowest level. The list must not be empty, as front() is undefined then.
    const auto npcs = matchmaking::sortedNpcs(s.game().Debug_GetNpcList());
    ASSERT_FALSE(npcs.empty());
    const std::string first = npcs.front().value("name", std::string());
    EXPECT_TRUE(s.shot("debug_npclist.png"));
    ASSERT_TRUE(s.tapText(first));
    s.frames(30);
    ASSERT_TRUE(s.tapText("FIGHT"));
    s.frames(30);
    ASSERT_EQ(s.scene(), "battle.scene_battle4");
    // Read once the battle has begun, so the comparison at the end covers the fight's result and
    // the way back.
    const auto dollars = s.record().dollar;
    const auto end =
        support::endFight(s.gg(), {{"win", true}, {"match", 1}, {"critical", 0}, {"continue", 0}});
    // Unlike the fight against oneself, whose bundle holds "rematch", this one gives an empty
    // bundle.
    EXPECT_TRUE(end.rewards.empty());
    s.frames(60);
    EXPECT_EQ(s.scene(), matchmaking::kOpponentListScene);
    EXPECT_EQ(s.record().dollar, dollars);
}

} // namespace
