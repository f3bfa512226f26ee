/*
 * Checks the championship list, its information dialog, the ticker and the final result, from
 * single rules up to a player's whole way through a cup. The rule tests call the functions
 * directly with small tables of cases. The screen tests use ChampionshipApp, which puts a
 * championship board on the loopback game server and a scripted shop into the game, then tap on
 * texts, let frames pass and look at the scene, the player's record and the server's journal. Time
 * is moved by shifting clocks or calling ticks, not by waiting. The final result is opened with
 * made-up prize packages, and also reached by joining a cup and letting it end.
 */
#include "gameserver/championships.h"
#include "lib/localizer.h"
#include "matchmaking/championship.h"
#include "matchmaking/championship_ticker.h"
#include "matchmaking/finalresult.h"
#include "matchmaking/scene_championship.h"
#include "support/endoffight.h"
#include "support/scripteddialogs.h"
#include "support/scriptedshop.h"
#include "support/streetapp.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using support::StreetApp;
namespace sc = matchmaking::scene_championship;
namespace ch = matchmaking::championship;
namespace ticker = matchmaking::championship_ticker;

// Both are in seconds, like the times left and the "expire" values here. A championship's duration
// is in minutes, and the clocks and editions count in milliseconds, so mind the unit when mixing
// them.
constexpr std::int64_t kHour = 3600, kDay = 86400;

// ---- the rules of the list ----

TEST(ChampionshipRows, ActionTintAndTimeFollowTheClockAndTheJoin) {
    support::AppFixture f;
    auto& loc = f.game->gameGlobal().Localizer;
    const lib::Color blue{0, 130, 180, 255}, amber{180, 130, 0, 255}, grey{100, 100, 100, 255};
    struct Case {
        const char* what;
        std::string stats;
        // secLeft runs to the end of the championship, not to its start. While it is larger than
        // the duration, the championship has not begun.
        std::int64_t secLeft, durationMin;
        std::string action;
        lib::Color tint;
        std::string time;
    };
    // For the one that waits, secLeft is 194,400 s. Less the 60 minutes of its duration, 190,800 s
    // remain until the start, which is 2 days and 5 hours. At 0 the time already reads "Finished"
    // while the action is still "continue"; one second later the action follows.
    const Case cases[] = {
        {"30 of 60 minutes left, joined", "joined", 1800, 60, "continue", amber, "30:00"},
        {"30 of 60 minutes left, not joined", "notJoined", 1800, 60, "join", blue, "30:00"},
        {"starting in 2 days 5 hours", "notJoined", 2 * kDay + 5 * kHour + kHour, 60, "waiting", grey,
         "Starts in 2 days+"},
        {"at the end", "joined", 0, 60, "continue", amber, "Finished"},
        {"a second after the end", "joined", -1, 60, "finished", grey, "Finished"},
        {"running but already awarded: no new action", "awarded", 1800, 60, "", grey, "30:00"},
    };
    for (const auto& c : cases) {
        const auto action = sc::actionOf(c.stats, c.secLeft, c.durationMin, "");
        EXPECT_EQ(action, c.action) << c.what;
        // The tint is derived from the action and not from the state, so a row without an action
        // is grey even while its championship runs.
        EXPECT_EQ(sc::tintOf(action), c.tint) << c.what;
        EXPECT_EQ(sc::timeLine(loc, c.secLeft, c.durationMin), c.time) << c.what;
    }
    // The last argument is the action the row had before. With the state "finished" and time still
    // left, it is handed back unchanged.
    EXPECT_EQ(sc::actionOf("finished", 1800, 60, "continue"), "continue") << "keeps the action it had";
}

TEST(ChampionshipRows, TheShortFormRoundsDownToTheLargestUnit) {
    support::AppFixture f;
    auto& loc = f.game->gameGlobal().Localizer;
    // The values sit at the edges of the units. 1 day and 23 hours still reads "1 day+", as
    // nothing is rounded up, and 3,599 seconds, one short of an hour, switch to minutes and
    // seconds.
    const std::pair<std::int64_t, const char*> cases[] = {{2 * kDay + 1, "2 days+"},
                                                          {kDay, "1 day+"},
                                                          {kDay + 23 * kHour, "1 day+"},
                                                          {2 * kHour, "2 hours+"},
                                                          {kHour + 59, "1 hour+"},
                                                          {kHour - 1, "59:59"},
                                                          {5, "00:05"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(sc::shortForm(loc, seconds), text) << seconds;
}

TEST(ChampionshipHistory, RankedFirstByRankAndPointsUnrankedLast) {
    // A missing rank and a rank of 0 both count as unranked. Of the two with rank 3, the one with
    // 800 points comes first; the 900 points of the unranked entry do not lift it above a ranked
    // one. The keys are in another order than the result, so leaving the entries as they are would
    // fail.
    const json entries = {{"a", {{"name", "unranked"}, {"maxScore", 900}}},
                          {"b", {{"name", "3 with 500"}, {"highestRank", 3}, {"maxScore", 500}}},
                          {"c", {{"name", "1"}, {"highestRank", 1}, {"maxScore", 10}}},
                          {"d", {{"name", "3 with 800"}, {"highestRank", 3}, {"maxScore", 800}}},
                          {"e", {{"name", "never ranked"}, {"highestRank", 0}}}};
    std::vector<std::string> order;
    for (const auto& e : sc::sortHistory(entries))
        order.push_back(e["name"]);
    EXPECT_EQ(order, (std::vector<std::string>{"1", "3 with 800", "3 with 500", "unranked", "never ranked"}));
}

TEST(ChampionshipRows, TheJoinBadgeShowsTheFeeThatIsDue) {
    // A dollar fee of 0 beside a gold fee shows the gold. An empty object and a null both mean
    // that nothing is due, shown as 0 dollars.
    const std::pair<json, lib::CostEntry> cases[] = {
        {{{"dollar", 200}}, {"data/ui/money.png", 200}},
        {{{"dollar", 0}, {"gold", 3}}, {"data/ui/gold.png", 3}},
        {json::object(), {"data/ui/money.png", 0}},
        {json(), {"data/ui/money.png", 0}},
    };
    for (const auto& [fee, badge] : cases) {
        const auto b = sc::joinBadge(fee);
        EXPECT_EQ(b.icon, badge.icon) << fee;
        EXPECT_EQ(b.price, badge.price) << fee;
    }
}

TEST(ChampionshipNames, NamesEnterMarkupWithoutTagBrackets) {
    // Just the two angle brackets are taken out. The words of the tag stay as plain text, and
    // other characters such as the ampersand are left as they are.
    EXPECT_EQ(ch::markupSafe("<img src=x>Ken<b>"), "img src=xKenb");
    EXPECT_EQ(ch::markupSafe("Ken & Ryu"), "Ken & Ryu");
}

// ---- the screens, on the loopback game server's championships ----

struct ChampionshipApp : StreetApp {
    // The base class comes up first, so its server and pool exist when the board is registered on
    // them. Tests also run commands on the board directly, to play other players without a second
    // game.
    std::shared_ptr<gameserver::ChampionshipBoard> board = gameserver::registerChampionships(*server, pool);
    // Does not own the shop. It belongs to gg() from the constructor on, and the pointer holds as
    // long as that shop stays in place.
    support::ScriptedShop* shop = nullptr;

    ChampionshipApp() {
        auto scripted = std::make_unique<support::ScriptedShop>(gg(), app.game->model().player());
        // The plain pointer has to be taken before the move, which leaves the unique_ptr empty.
        shop = scripted.get();
        gg().shop = std::move(scripted);
        // The tutorial's championship steps would cover the screens under test.
        gg().Tutorial.reset();
    }
    game::Player& player() { return app.game->model().player(); }
    // Brings the amounts to zero first and then adds the wanted ones, so the result does not
    // depend on what the player started with. Gold is kept in two fields, gold and gold_real, and
    // their sum is taken off.
    void setMoney(std::int64_t dollars, std::int64_t gold) {
        player().UpdateDollar(0, record().dollar);
        player().UpdateDollar(dollars, 0);
        player().UpdateGold(-(record().gold + record().gold_real));
        if (gold > 0) player().UpdateGold(gold, "test");
    }
    // The current edition of that series.
    gameserver::ChampionshipBoard::Edition edition(std::int64_t series) {
        // What is current depends on the server's time. A test that moves the clocks past the end
        // of a cup has to fetch its edition before that.
        for (const auto& e : board->current(serverMs))
            if (e.series->series == series) return e;
        // A series without a current edition gives a default-built one; there is no error, so the
        // series number has to be right.
        return {};
    }
    bool openList() {
        // A list the start fetched (for the notifications) would be shown from the cache.
        app.game->model().championship().ClearCache();
        platform().scenes().gotoScene("matchmaking.scene_championship");
        // The schedule entry is shown even if the list could not be fetched. A true result
        // therefore means that loading is over, not that there are championships in the list.
        return until(
            [&] { return text("See schedule") != nullptr && !platform().nativeUi().activityIndicator(); });
    }
    // Counts from the beginning of the server's journal, so a test that wants the requests of one
    // step has to compare with the number before it.
    std::size_t sent(const std::string& command) const {
        std::size_t n = 0;
        for (const auto& e : server->journal())
            n += e.command == command;
        return n;
    }
    // The shift is relative. Callers pass the distance from serverMs to the moment they want, plus
    // a little to land beyond it.
    void moveClocks(std::int64_t ms) { app.clock->shiftWallClock(ms); }
};

TEST(ChampionshipScreen, ListsEveryStateOnceWithTheScheduleFirst) {
    ChampionshipApp s;
    ASSERT_TRUE(s.openList()) << s.scene();
    for (const char* name : {"Rookie Cup(", "Open Sparring Cup(", "Grand Prix("})
        EXPECT_NE(s.text(name), nullptr) << name;
    EXPECT_EQ(s.text("Striker Open"), nullptr) << "it wants level 5";
    EXPECT_NE(s.text("Starts in 2 days+"), nullptr) << "the Grand Prix";
    EXPECT_NE(s.text("1 hour+"), nullptr) << "the two-hour Open Sparring Cup has just begun";
    EXPECT_TRUE(s.shot("championship_all.png"));

    // The player has joined nothing yet, so this tab and the history have no rows; both must still
    // show a text that mentions championships instead of staying blank.
    ASSERT_TRUE(s.tapText("Joined"));
    s.frames(5);
    EXPECT_NE(s.text("championships"), nullptr);
    ASSERT_TRUE(s.tapText("History"));
    s.frames(5);
    EXPECT_NE(s.text("championships"), nullptr);
    // Going back to the first tab has to bring the schedule entry back as well.
    ASSERT_TRUE(s.tapText("All"));
    s.frames(5);
    EXPECT_NE(s.text("See schedule"), nullptr);
}

TEST(ChampionshipScreen, AFailedListStillOffersTheSchedule) {
    ChampionshipApp s;
    // A thousand lost replies are meant to outlast the game's own repeated attempts, so that the
    // list really fails.
    s.server->addFault({.fault = gameserver::Fault::DropReply, .times = 1000, .command = "chGetList"});
    ASSERT_TRUE(s.openList());
    EXPECT_EQ(s.text("Rookie Cup("), nullptr);
}

TEST(ChampionshipJoin, ShortOfDollarsTheShopThenTheListWithTheTickerAndBackFromTheFight) {
    ChampionshipApp s;
    const auto id = s.edition(101).id;
    // Two other fighters go into the pool and score in the same edition, so the player finds
    // opponents there after joining. The board is called directly, under their user ids.
    for (const std::string uid : {"501", "502"}) {
        s.pool->upload(uid, support::streetFighter(uid, s.record()._level));
        s.board->run({.command = "chUpdateScore",
                      .userId = uid,
                      .data = {{"championshipID", id}, {"score", uid == "501" ? 40 : 20}},
                      .receivedMs = s.serverMs});
    }
    // 50 dollars against a fee of 200: 150 are missing, so JOIN has to lead through the shop
    // first.
    s.setMoney(50, 0);
    ASSERT_TRUE(s.openList());
    ASSERT_TRUE(s.tapText("Rookie Cup("));
    s.frames(30);
    ASSERT_NE(s.text("Prize for ranking"), nullptr);
    EXPECT_TRUE(s.shot("championship_info.png"));

    // The answer has to be waiting before the tap, since the shop is opened by the join itself.
    s.shop->answers = {support::ScriptedShop::Answer::Purchase};
    ASSERT_TRUE(s.tapText("JOIN"));
    ASSERT_TRUE(s.until([&] { return s.scene() == "matchmaking.scene_matchmaking"; })) << s.scene();
    // Exactly one visit, and to the shop for dollars, as that is the currency of this fee.
    EXPECT_EQ(s.shop->calls, (std::vector<std::string>{"Open_MoneyShop"}));
    EXPECT_EQ(s.game().Player_GetChampionshipStats(id), "joined");
    EXPECT_EQ(s.record().dollar, 0) << "the shop brought the 150 missing, the fee took 200";
    EXPECT_EQ(s.gg().matchmaking["type"], "LG");
    EXPECT_EQ(s.gg().matchmaking["championshipID"], id);
    ASSERT_TRUE(s.until([&] { return s.text("Ken 501") != nullptr; }));
    EXPECT_NE(s.text("Your point:0"), nullptr);
    s.frames(60);
    // The text runs from days to seconds, so this beginning means 0 days, 0 hours and 50-odd
    // minutes. Leaving out the rest keeps the check from depending on the exact second.
    EXPECT_NE(s.text("0:00:5"), nullptr) << "the ticker counts down the last hour";
    EXPECT_TRUE(s.shot("championship_ticker.png"));

    // A fight from the list and back: the stored rank is dropped, so the next one is asked for.
    s.player().SetChampionshipRank(id, 4);
    ASSERT_TRUE(s.tapText("Ken 501"));
    s.frames(30);
    // The second search runs only if the first finds nothing to tap.
    ASSERT_TRUE(s.tapText("Fight_Button") || s.tapText("Fight"));
    s.frames(30);
    ASSERT_EQ(s.scene(), "battle.scene_battle4");
    support::endFight(s.gg(), {{"win", true}, {"critical", 1}, {"match", 1}, {"continue", 0}});
    ASSERT_TRUE(s.until([&] { return s.scene() == "matchmaking.scene_matchmaking"; }));
    // The points stood at 0 on arrival, so anything above comes from this fight.
    EXPECT_GT(s.game().Player_GetChampionshipScore(id), 0);
    EXPECT_NE(s.game().Player_GetChampionshipRank(id), 4);
}

TEST(ChampionshipJoin, AnswersOfTheJoin) {
    struct Case {
        const char* what;
        // refused makes the server turn the join down; joinedMeanwhile marks the cup as joined in
        // the player's data between opening the dialog and tapping JOIN.
        bool refused, joinedMeanwhile;
        const char* scene;
        bool dialogStays;
    };
    const Case cases[] = {
        {"joined", false, false, "matchmaking.scene_matchmaking", false},
        {"refused by the server (-2)", true, false, "matchmaking.scene_championship", true},
        {"joined meanwhile: straight in", false, true, "matchmaking.scene_matchmaking", false},
    };
    for (const auto& c : cases) {
        // A new application for each case, because the joined cup and the replaced command of one
        // case would otherwise reach into the next.
        ChampionshipApp s;
        const auto cup = s.edition(104);
        ASSERT_TRUE(s.openList()) << c.what;
        ASSERT_TRUE(s.tapText("Open Sparring Cup(")) << c.what;
        s.frames(30);
        // The command is replaced after the list has been opened, so the refusal meets the join
        // and nothing before it.
        if (c.refused)
            s.server->registerCommand("chUpdateScore", [](const gameserver::CommandRequest&) {
                return gameserver::CommandReply{.result = "championship_full"};
            });
        // Only the player's own data changes here; the server is not told. JOIN has to notice this
        // and go on without sending a request.
        if (c.joinedMeanwhile)
            s.player().JoinChampionship(cup.id, {{"id", cup.id}, {"name", "Open Sparring Cup"}});
        // Taken directly before the tap, so the difference afterwards is the number of requests
        // that JOIN made.
        const auto asked = s.sent("chUpdateScore");
        ASSERT_TRUE(s.tapText("JOIN")) << c.what;
        // Waits for whichever comes first, a change of scene or the request. Its result is left
        // unused because the checks below decide; the 60 frames after it leave time for the reply
        // to be handled.
        s.until(
            [&] { return s.scene() != "matchmaking.scene_championship" || s.sent("chUpdateScore") > asked; });
        s.frames(60);
        EXPECT_EQ(s.scene(), c.scene) << c.what;
        EXPECT_EQ(s.sent("chUpdateScore"), asked + (c.joinedMeanwhile ? 0 : 1)) << c.what;
        if (c.dialogStays) {
            // After a refusal the dialog stays open and the cup counts as not joined, so the
            // player can try again or leave.
            EXPECT_NE(s.text("Prize for ranking"), nullptr) << c.what;
            EXPECT_EQ(s.game().Player_GetChampionshipStats(cup.id), "notJoined") << c.what;
        }
    }
}

TEST(ChampionshipJoin, TheGoldFeeAsksForGoldAndTheOverlayHoldsTheBackKey) {
    ChampionshipApp s;
    // No dollars and a single gold bar: the fee of this cup is in gold and higher than that, so
    // the gold shop has to open.
    s.setMoney(0, 1);
    const auto gp = s.edition(105);
    // The Grand Prix starts in 2 days 5 hours: joining waits until it runs.
    s.moveClocks((gp.startMs - s.serverMs) + 60'000);
    // The list is opened after the clocks have moved to one minute past the start, so it already
    // shows the cup as running.
    ASSERT_TRUE(s.openList());
    ASSERT_TRUE(s.tapText("Grand Prix("));
    s.frames(30);
    s.shop->answers = {support::ScriptedShop::Answer::Purchase};
    // The slow reply holds the join open for 1.5 seconds, during which the back key and the change
    // of scene are tried.
    s.server->addFault({.fault = gameserver::Fault::Slow,
                        .command = "chUpdateScore",
                        .delay = std::chrono::milliseconds(1500)});
    ASSERT_TRUE(s.tapText("JOIN"));
    // Few frames on purpose: the checks that follow have to happen while the reply is still
    // outstanding.
    s.frames(3);
    EXPECT_EQ(s.shop->calls, (std::vector<std::string>{"Open_GoldBarShop"}));
    s.platform().input().queueKey(platform::Key::Back, platform::KeyPhase::Down);
    s.frames(3);
    EXPECT_EQ(s.scene(), "matchmaking.scene_championship") << "the overlay holds the back key";
    // The player gets away anyway (a pop-up's link, say): the late answer leads nowhere.
    s.platform().scenes().gotoScene("scene_home");
    s.frames(10);
    // Leaving the screen does not undo the join. The late answer is still recorded for the player;
    // it just must not change the scene.
    ASSERT_TRUE(s.until([&] { return s.game().Player_GetChampionshipStats(gp.id) == "joined"; }));
    s.frames(30);
    EXPECT_EQ(s.scene(), "scene_home");
}

TEST(ChampionshipList, AChampionshipEndingWhileListedLeadsBackAndClosesItsCard) {
    ChampionshipApp s;
    const auto cup = s.edition(104);
    // An opponent is needed in the cup, because the card under test opens from that opponent's
    // row.
    s.pool->upload("601", support::streetFighter("601", s.record()._level));
    s.board->run({.command = "chUpdateScore",
                  .userId = "601",
                  .data = {{"championshipID", cup.id}, {"score", 10}},
                  .receivedMs = s.serverMs});
    ASSERT_TRUE(s.openList());
    ASSERT_TRUE(s.tapText("Open Sparring Cup("));
    s.frames(30);
    ASSERT_TRUE(s.tapText("JOIN"));
    ASSERT_TRUE(s.until([&] { return s.text("Ken 601") != nullptr; }));
    s.frames(30);
    ASSERT_TRUE(s.tapText("Ken 601"));
    s.frames(30);
    ASSERT_NE(s.text("Fight"), nullptr) << "the card is open";
    // expireMs less serverMs is the time left, so this lands half a second past the end, while the
    // card is still open.
    s.moveClocks(cup.expireMs - s.serverMs + 500);
    s.frames(70);
    EXPECT_EQ(s.scene(), "matchmaking.scene_championship");
    s.frames(30);
    // The same text was found before the end, so its absence now means that the card went and did
    // not stay over the list.
    EXPECT_EQ(s.text("Fight"), nullptr) << "the card closed";
}

TEST(ChampionshipSchedule, TheDeviceShowsThePageInItsLanguageUnderTheTitle) {
    ChampionshipApp s;
    ASSERT_TRUE(s.openList());
    ASSERT_TRUE(s.tapText("See schedule"));
    ASSERT_TRUE(s.until([&] { return s.scene() == "matchmaking.scene_championshipschedule"; }));
    s.frames(30);
    auto& ui = s.platform().nativeUi();
    ASSERT_TRUE(ui.webView());
    EXPECT_NE(ui.webView()->find("?lang=en"), std::string::npos) << *ui.webView();
    // The page is a view of the device, laid over the game's own picture, so it has to start low
    // enough to leave the title free.
    EXPECT_GT(ui.webViewArea().yMin, 100) << "under the title";
    EXPECT_NE(s.text("SCHEDULE"), nullptr);
    s.platform().input().queueKey(platform::Key::Back, platform::KeyPhase::Down);
    ASSERT_TRUE(s.until([&] { return s.scene() == "matchmaking.scene_championship"; }));
    s.frames(5);
    // Since the view is not part of the scene's drawing, it would remain on top of the list if
    // leaving did not remove it.
    EXPECT_FALSE(ui.webView()) << "removed after leaving";
}

// ---- the information dialog ----

TEST(ChampionshipInfo, ADayLongChampionshipOpensAtTheTickOfItsStart) {
    StreetApp s;
    const std::int64_t now = s.gg().gtimer.GetCurrentTime();
    // The duration is 1,440 minutes, one day, and the end is 30 hours away, so the start is 6
    // hours off. The prizes are listed out of order to show the sorting, and one names a rank item
    // without a text, which is to appear with a MISSING mark.
    const json info = {
        {"id", 1010000001},
        {"name", "Long Cup"},
        {"duration", 1440},
        {"expire", now + 30 * kHour},
        {"prize",
         {{"rank",
           {{{"rank_min", 4}, {"rank_max", 10}, {"dollar", 15000}},
            {{"rank_min", 1}, {"rank_max", 1}, {"rankItem", "no_such_item"}},
            {{"rank_min", 2}, {"rank_max", 3}, {"gold", 2}}}},
          {"point",
           {{{"point", 100}, {"gold", 1}}, {{"point", 500}, {"gold", 5}}, {{"point", 300}, {"gold", 3}}}}}}};
    int pressed = 0;
    auto dialog = ch::showInfo(s.gg(), s.game(), info,
                               {{.name = "JOIN", .onPressed = [&](lib::ModalDialogBox&) { ++pressed; }}});
    s.frames(30);
    EXPECT_NE(s.text("Duration 1:00:00:00"), nullptr);
    EXPECT_NE(s.text("Starts in 0:06:00:00"), nullptr);
    ASSERT_EQ(dialog->buttons.size(), 1u);
    // Before the start the button is there but does not react.
    EXPECT_FALSE(dialog->buttons[0]->isListening());
    EXPECT_NE(s.text("MISSING:no_such_item"), nullptr);
    EXPECT_NE(s.text("+15,000"), nullptr);
    std::vector<std::string> heads;
    // Ranks are sorted upwards by their lower bound and points downwards. A range with equal
    // bounds shows one number, "RANK 1:", and other ranges both, "RANK 2-3:".
    for (const bool byRank : {true, false})
        for (const auto& prize : ch::sortedPrizes(info, byRank))
            heads.push_back(ch::prizeHead(s.gg().Localizer, prize, byRank));
    EXPECT_EQ(heads,
              (std::vector<std::string>{"RANK 1:", "RANK 2-3:", "RANK 4-10:", "500+:", "300+:", "100+:"}));
    EXPECT_NE(s.text("RANK 2-3:"), nullptr);

    // The list draws nothing past its window, which ends above the button; its texts keep off its sides.
    const platform::DisplayObject* window = dialog->countdown.get();
    while (window && !window->hasMask())
        window = window->parent();
    ASSERT_TRUE(window);
    const auto m = window->mask()->localBox();
    // The mask's box is in the window's own coordinates; its two opposite corners are converted so
    // that they can be compared with the panel and the button.
    const auto top = window->localToContent({m.xMin, m.yMin}),
               bottom = window->localToContent({m.xMax, m.yMax});
    // The window's backing, the first of its children, is the panel; the list in it runs longer.
    const auto panel = static_cast<const platform::Group*>(window)->children().front()->contentBounds();
    // Half a unit of tolerance keeps rounding in the conversion from failing the test.
    EXPECT_LE(bottom.y, panel.yMax + 0.5) << "the mask within the window";
    EXPECT_GE(top.y, panel.yMin - 0.5);
    EXPECT_LT(panel.yMax, dialog->buttons[0]->group->contentBounds().yMin);
    for (const char* label : {"Long Cup", "Duration 1:00:00:00", "RANK 1:", "MISSING:no_such_item"}) {
        const auto* t = s.text(label);
        ASSERT_NE(t, nullptr) << label;
        EXPECT_GE(t->contentBounds().xMin, panel.xMin + 8) << label;
        EXPECT_LE(t->contentBounds().xMax, panel.xMax - 8) << label;
    }
    EXPECT_TRUE(s.shot("championship_info_layout.png"));

    // The ticks are called directly, so six hours pass at once. From 108,000 seconds, 21,599 ticks
    // leave 86,401, one second before the start; the next tick reaches the duration and switches
    // the button on.
    for (int i = 0; i < 6 * 3600 - 1; ++i)
        dialog->tick();
    EXPECT_EQ(dialog->secLeft, 86401);
    EXPECT_FALSE(dialog->buttons[0]->isListening());
    dialog->tick();
    EXPECT_TRUE(dialog->buttons[0]->isListening()) << "enabled at the 86,400 tick";
    EXPECT_EQ(dialog->countdown->text(), "Remaining 1:00:00:00");
    // Five ticks more than the day has seconds. The time left has to stop at 0 and not turn
    // negative, and the button goes off again.
    for (int i = 0; i < kDay + 5; ++i)
        dialog->tick();
    EXPECT_EQ(dialog->secLeft, 0);
    EXPECT_FALSE(dialog->buttons[0]->isListening());
    EXPECT_EQ(dialog->countdown->text(), "Remaining 0:00:00:00");
}

// A prize's rank item shows its name, the id passed through the localisation table.
TEST(ChampionshipInfo, EveryRankItemHasAName) {
    const auto read = [](const char* file) {
        return json::parse(std::ifstream(support::sourceDir() / "data" / file));
    };
    const json texts = read("translations.json"), items = read("rankitem/rankitemServer.json");
    // The check for the key comes first because at() throws on a missing one. An empty text counts
    // as a missing name too.
    for (const auto& [id, row] : items.items())
        EXPECT_TRUE(texts.contains(id) && texts.at(id).value("US", "") != "") << id;
    EXPECT_EQ(texts["box_000"]["US"], "Boxing Badge I");
}

// ---- the ticker ----

TEST(ChampionshipTicker, RanksOnlyWhenShownAndEarnedAndUpdatingWhileUnknown) {
    struct Case {
        const char* what;
        bool showRanks;
        std::int64_t score, rank;
        bool rankShown;
        std::string rankText;
    };
    // The minimum itself is enough: 99 points hide the rank, 100 show it. The switch goes before
    // the points, since 500 do not help while ranks are off. A rank of -1 stands for one not known
    // yet and must not appear as a number.
    const Case cases[] = {
        {"ranks off", false, 500, 3, false, ""},
        {"below the minimum", true, 99, 3, false, ""},
        {"at the minimum", true, 100, 3, true, "Your rank:3"},
        {"rank not known", true, 100, -1, true, "Your rank:Updating"},
    };
    for (const auto& c : cases) {
        StreetApp s;
        // Both values are set before the ticker is built, because its texts are checked right
        // after New without a frame in between.
        s.gg().gameValues["showPlayersRank"] = c.showRanks;
        s.gg().gameValues["minimumPointToShowRank"] = 100;
        const std::int64_t id = 1010000002, now = s.gg().gtimer.GetCurrentTime();
        auto& p = s.app.game->model().player();
        p.JoinChampionship(id, {{"id", id}});
        p.SetChampionshipScore(id, c.score);
        p.SetChampionshipRank(id, c.rank);
        auto t = ticker::New(s.gg(), s.game(), {{"id", id}, {"expire", now + 90}});
        EXPECT_EQ(t->points->text(), "Your point:" + std::to_string(c.score)) << c.what;
        EXPECT_EQ(t->rank->isVisible(), c.rankShown) << c.what;
        if (c.rankShown) {
            EXPECT_EQ(t->rank->text(), c.rankText) << c.what;
        }
        // 90 seconds to the end, written as days, hours, minutes and seconds.
        EXPECT_EQ(t->time->text(), "0:00:01:30") << c.what;
    }
    EXPECT_EQ(ticker::timeText(0), "Finished");
    EXPECT_EQ(ticker::timeText(-5), "Finished");
}

// ---- the final result ----

game::ChampionshipPrizePackage package(json info, json prizes, int* processed = nullptr) {
    // Fills in the callbacks the final result needs. The counter is optional, and as just its
    // address is kept, it has to outlive the package.
    game::ChampionshipPrizePackage p;
    p.info = std::move(info);
    p.prizes = std::move(prizes);
    p.processed = [processed] {
        if (processed) ++*processed;
    };
    p.processApprentice = [] {};
    return p;
}

TEST(FinalResult, SumsTheBundlesAndShowsOnlyTheAmounts) {
    // The amounts of one kind are added over the bundles: 510 and 500 dollars make 1,010. Rank
    // items and gloves are collected one by one instead of summed.
    const auto g = matchmaking::finalresult::gather(
        json::array({{{"dollar", 510}},
                     {{"dollar", 500}, {"point", 10}},
                     {{"gold", 100}, {"rank_min", 1}, {"rank_max", 3}},
                     {{"rankItem", "box_000"}, {"glove", {{"rarity", "rare"}}}}}));
    EXPECT_EQ(g.sums.at("dollar"), 1010);
    EXPECT_EQ(g.sums.at("gold"), 100);
    EXPECT_EQ(g.rankItems, (std::vector<std::string>{"box_000"}));
    EXPECT_EQ(g.gloves.size(), 1u);

    // The same dollar and gold bundles again, this time opened in the pane, which has to show the
    // sum and not its parts.
    StreetApp s;
    int processed = 0;
    auto box = matchmaking::finalresult::open(
        {s.gg(), s.game(), nullptr, {}},
        package({{"name", "Rookie Cup"},
                 {"rank", 2},
                 {"num_people", 21},
                 {"score", 50},
                 {"icon", "league_101.png"}},
                json::array({{{"dollar", 510}},
                             {{"dollar", 500}, {"point", 10}},
                             {{"gold", 100}, {"rank_min", 1}, {"rank_max", 3}}}),
                &processed),
        {});
    s.frames(40);
    EXPECT_NE(s.text("1,010"), nullptr);
    EXPECT_NE(s.text("2/21"), nullptr);
    EXPECT_EQ(s.text("510"), nullptr);
    std::size_t lines = 0;
    // The last argument also lets in texts that are out of sight, so a stray line further down the
    // list is counted. A plain "10" would be the point entry; the two expected lines are the
    // dollars and the gold.
    for (auto* t : support::findTexts(s.platform().display(), "", false))
        lines += t->text() == "100" || t->text() == "1,010" || t->text() == "10";
    EXPECT_EQ(lines, 2u) << "no line for point, rank_min or rank_max";
    EXPECT_TRUE(s.shot("championship_finalresult.png"));
    s.tapObject(*box->okButton->group);
    s.frames(40);
    // The package counts as processed once OK has been tapped.
    EXPECT_EQ(processed, 1);
}

TEST(FinalResult, TwoPackagesOneAfterTheOtherAndOneOnDone) {
    StreetApp s;
    int processed = 0, done = 0;
    // Held in an optional so that it can be given out a single time: the first call of next
    // returns it, a later one returns nothing, and that ends the chain.
    std::optional<game::ChampionshipPrizePackage> second =
        package({{"name", "Second Cup"}, {"rank", 1}, {"num_people", 2}, {"score", 0}},
                json::array({{{"dollar", 10}}}), &processed);
    auto next = [&]() -> std::optional<game::ChampionshipPrizePackage> {
        auto p = second;
        second.reset();
        return p;
    };
    auto first = matchmaking::finalresult::open(
        {s.gg(), s.game(), nullptr, next},
        package({{"name", "First Cup"}, {"rank", 3}, {"num_people", 9}, {"score", 0}},
                json::array({{{"dollar", 10}}}), &processed),
        [&] { ++done; });
    s.frames(40);
    EXPECT_NE(s.text("First Cup"), nullptr);
    // The first pane is at hand as an object, so its own button is tapped. The second is opened by
    // the chain, and its OK has to be found on the screen.
    s.tapObject(*first->okButton->group);
    s.frames(60);
    EXPECT_EQ(processed, 1);
    // With another package still to come, the final callback has to wait.
    EXPECT_EQ(done, 0);
    ASSERT_NE(s.text("Second Cup"), nullptr);
    EXPECT_NE(s.text("10"), nullptr) << "a score of 0 still pays 10 dollars";
    ASSERT_TRUE(s.tapOk());
    s.frames(60);
    EXPECT_EQ(processed, 2);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(s.text("Second Cup"), nullptr);
}

TEST(FinalResult, ThePrizeApprenticeAsksForRoomOnlyWhenItIsNew) {
    struct Case {
        const char* what;
        // fillSlots takes up the free places beforehand, alreadyStronger gives the player a better
        // version of the same apprentice, yes is the answer to the question about room, and frees
        // says whether the removal list really lets one go.
        bool fillSlots, alreadyStronger, yes, frees;
        std::vector<std::string> calls;
    };
    // The calls are the dialogs in the order they open. A NO skips the removal list, and saying
    // YES without freeing a place also ends in "fail". The last case opens none of them.
    const Case cases[] = {
        {"new, a free slot", false, false, false, false, {"success"}},
        {"new, full, one removed", true, false, true, true, {"needSpace", "removalList", "success"}},
        {"new, full, none removed", true, false, true, false, {"needSpace", "removalList", "fail"}},
        {"new, full, NO", true, false, false, false, {"needSpace", "fail"}},
        {"already an apprentice and not stronger", false, true, false, false, {}},
    };
    for (const auto& c : cases) {
        StreetApp s;
        auto& p = s.app.game->model().player();
        json apprentice = support::streetFighter("777", 5);
        if (c.alreadyStronger) {
            json stronger = apprentice;
            // The owned copy has the same uid but far more skill, so the prize version is no
            // improvement and there is nothing to ask.
            stronger["fightingSkills"]["self"]["Boxing"] = 900;
            p.AddApprentice(game::MakeApprentice(stronger, s.gg().gameValues));
        }
        if (c.fillSlots) s.fillApprenticeSlots();
        std::vector<std::string> calls;
        // The dialogs write their names into calls through the pointer, so the vector has to live
        // as long as they do.
        auto dialogs = std::make_shared<support::ScriptedDialogs>(&calls, c.yes);
        dialogs->onRemovalList = [&] {
            if (c.frees) {
                game::ApprenticeRecord first;
                // Only the uid is filled in, to say who goes. It has to be one of those that
                // fillApprenticeSlots put in, otherwise no place becomes free.
                first.uid = "900";
                p.RemoveApprentice(first);
            }
        };
        auto pkg = package({{"name", "Cup"}, {"rank", 1}, {"num_people", 5}, {"score", 10}},
                           json::array({{{"dollar", 110}}}));
        pkg.apprentices = json::array({apprentice});
        int done = 0;
        auto box =
            matchmaking::finalresult::open({s.gg(), s.game(), dialogs, {}}, std::move(pkg), [&] { ++done; });
        s.frames(40);
        EXPECT_NE(s.text("777"), nullptr) << c.what << ": the apprentice is shown";
        s.tapObject(*box->okButton->group);
        s.frames(60);
        EXPECT_EQ(calls, c.calls) << c.what;
        // The chain has to report its end exactly once, whether the recruit succeeded, failed or
        // was not offered.
        EXPECT_EQ(done, 1) << c.what;
    }
    EXPECT_EQ(matchmaking::finalresult::recruitOf("upgrade", true),
              matchmaking::finalresult::Recruit::Success);
}

// Joins the Rookie Cup with the fighter "4975" in the pool (the prize apprentice of its first rank), scores
// 120 points and lets the edition end: the final result is up. dollars: the player's before the end.
void joinAndFinishTheRookieCup(ChampionshipApp& s, gameserver::ChampionshipBoard::Edition& cup,
                               std::int64_t& dollars) {
    s.pool->upload("4975", support::streetFighter("4975", 3));
    // 1,000 dollars cover the fee of 200, so this join goes through without the shop.
    s.setMoney(1000, 0);
    cup = s.edition(101);
    ASSERT_TRUE(s.openList());
    ASSERT_TRUE(s.tapText("Rookie Cup("));
    s.frames(30);
    ASSERT_TRUE(s.tapText("JOIN"));
    ASSERT_TRUE(s.until([&] { return s.scene() == "matchmaking.scene_matchmaking"; }));
    // The points are given without a fight: on the board under the player's own user id, and below
    // in the player's data with the same number, so that both sides agree.
    s.board->run({.command = "chUpdateScore",
                  .userId = *s.gg().uid.GetUID(),
                  .data = {{"championshipID", cup.id}, {"score", 120}},
                  .receivedMs = s.serverMs});
    s.player().SetChampionshipScore(cup.id, 120);
    s.platform().scenes().gotoScene("scene_home");
    s.frames(30);
    // Read after the fee has been paid and before the cup ends, so that a later difference comes
    // from the prizes.
    dollars = s.record().dollar;
    // Two minutes past the end of the edition.
    s.moveClocks(cup.expireMs - s.serverMs + 2 * 60'000);
    ASSERT_TRUE(s.until([&] { return s.text("Final Result") != nullptr; })) << "after the 15 s check";
    s.frames(60);
}

TEST(FinalResult, AJoinedChampionshipFinishedOnTheServerPaysThroughThePrizePane) {
    ChampionshipApp s;
    gameserver::ChampionshipBoard::Edition cup;
    std::int64_t dollars = 0;
    joinAndFinishTheRookieCup(s, cup, dollars);
    // A failed assertion inside a helper ends only the helper. Without this check the test would
    // run on with a cup that was not finished.
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_NE(s.text("1/1"), nullptr) << "alone in the edition";
    EXPECT_NE(s.text("120pts."), nullptr);
    // The lines below the list's window are culled until scrolled to.
    const auto anywhere = [&](std::string_view part) {
        return !support::findTexts(s.platform().display(), part, false).empty();
    };
    EXPECT_TRUE(anywhere("4975")) << "the prize apprentice";
    EXPECT_TRUE(anywhere("4,210")) << "the 1,210 of 120 points and the 3,000 of the first rank";
    EXPECT_TRUE(s.shot("championship_finalresult_server.png"));

    // OK, then every dialog of the chain (promotion, recruit) until the apprentice has come.
    for (int i = 0; i < 12 && !s.game().Player_isApprentice(json("4975")); ++i) {
        // Because of the short circuit at most one of the three is tapped in a pass, in this
        // order.
        s.tapOk() || s.tapText("OK") || s.tapText("Next");
        s.frames(120);
    }
    EXPECT_TRUE(s.game().Player_isApprentice(json("4975")));
    // A lower bound, as 4,210 dollars come from the line checked above.
    EXPECT_GT(s.record().dollar, dollars + 4000);
    EXPECT_EQ(s.game().Player_GetChampionshipStats(cup.id), "awarded");
}

// With every slot taken the prize apprentice asks for room: YES, one apprentice let go from the list, and the
// prize apprentice joins; the roster, the money and the slots hold after a restart.
TEST(FinalResult, APrizeApprenticeWithFullSlotsLandsOnceTheListHasFreedASlot) {
    ChampionshipApp s;
    s.game().Game_LockSavingToHDD(0);
    s.fillSlotsWithPupils();
    // Taken while the slots are full. The numbers give the text to look for below and the count
    // expected after the restart.
    const auto slots = s.player().GetApprenticesFriendsStats();
    auto roster = s.roster();
    gameserver::ChampionshipBoard::Edition cup;
    std::int64_t atEnd = 0;
    joinAndFinishTheRookieCup(s, cup, atEnd);
    ASSERT_FALSE(HasFatalFailure());
    // With five of five slots taken, this would read "Apprentice 5/5".
    const std::string count =
        "Apprentice " + std::to_string(slots.nApprentices) + "/" + std::to_string(slots.nMaxApprentices);
    // OK, then the promotion, until the need-space question.
    for (int i = 0; i < 8 && !s.text(count); ++i) {
        s.tapOk() || s.tapText("OK") || s.tapText("Next");
        s.frames(120);
    }
    ASSERT_TRUE(s.text(count)) << "the need-space question";
    EXPECT_FALSE(s.game().Player_isApprentice(json("4975")));
    ASSERT_TRUE(s.tapText("YES"));
    s.frames(40);
    EXPECT_TRUE(s.shot("finalresult_removallist.png"));
    // Read again here, after the prize money has been paid, so that the difference below is the
    // selling price alone.
    const auto dollars = s.record().dollar;
    // Chosen before the list is used, as the name, price and uid are needed once the apprentice is
    // gone.
    const json dismissed = s.firstToRemove();
    s.dismissFromRemovalList(dismissed.value("name", ""));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(s.record().dollar, dollars + dismissed.value("sellingPrice", std::int64_t{0}))
        << "the selling price";
    s.confirmRecruitSuccess();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(s.game().Player_isApprentice(json("4975")));
    // The expected roster is worked out by hand: the dismissed one out, the prize apprentice in,
    // then sorted, as the comparison goes by position.
    roster.erase(std::find(roster.begin(), roster.end(), dismissed.value("uid", "")));
    roster.push_back("4975");
    std::sort(roster.begin(), roster.end());
    EXPECT_EQ(s.roster(), roster);
    const auto money = s.record().dollar;
    s.frames(5); // the save passes

    // Starts the game again on what was saved. The player is asked for anew in the checks that
    // follow, not kept in a reference from before.
    s.restart();
    EXPECT_EQ(s.roster(), roster);
    EXPECT_EQ(s.record().dollar, money);
    // One left and one came, so the slots are full again.
    EXPECT_EQ(s.player().GetApprenticesFriendsStats().nApprentices, slots.nMaxApprentices);
    EXPECT_EQ(s.game().Player_GetChampionshipStats(cup.id), "awarded");
}

} // namespace
