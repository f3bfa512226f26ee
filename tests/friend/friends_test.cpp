/*
 * Checks the friends scene at two levels. The FriendsRules and FriendRanking tests mostly hand
 * made-up values to plain functions and compare the results. The FriendsScreen tests drive the
 * running game through FriendsApp: they enter a scene, tap by name or text, and run frames until
 * the server's answer shows on the stage. Users must be in the server's pool or board before the
 * scene asks for them, so those tests fill these first. What comes back is read from the stage,
 * the server's journal and the matchmaking type.
 */
#include "friend/apprenticelistview.h"
#include "friend/friendlistview.h"
#include "friend/moneyflow.h"
#include "friend/scene_fbtest.h"
#include "friend/scene_friends.h"
#include "gameserver/socialfriends.h"
#include "lib/fbmanager.h"
#include "lib/tableView.h"
#include "lib/ui.h"
#include "matchmaking/character_card.h"
#include "profile/opponent.h"
#include "support/apprentices.h"
#include "support/endoffight.h"
#include "support/streetapp.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using support::StreetApp;
namespace fs = std::filesystem;

// ---- rules of the Apprentice tab ----

TEST(FriendsRules, MoneyFlowLinesCountInactiveApprentices) {
    StreetApp s;
    auto& L = s.gg().Localizer;
    // The arguments are income, upkeep and the number of inactive apprentices. The flow is income
    // less upkeep, 500 - 200 = 300, and with a count of 0 the inactive line is absent rather than
    // empty.
    const auto none = friends::MoneyFlowLinesOf(L, 500, 200, 0);
    EXPECT_EQ(none.flow, "Money Flow:300");
    EXPECT_FALSE(none.negative);
    EXPECT_EQ(none.sources, "(Income:500/Upkeep:200)");
    EXPECT_FALSE(none.inactive);
    EXPECT_EQ(friends::MoneyFlowLinesOf(L, 0, 0, 1).inactive, "1 apprentice is inactive.");
    EXPECT_EQ(friends::MoneyFlowLinesOf(L, 0, 0, 3).inactive, "3 apprentices are inactive.");
    // 100 - 350 = -250: the loss keeps its minus sign in the text and is also told by the negative
    // flag.
    const auto loss = friends::MoneyFlowLinesOf(L, 100, 350, 0);
    EXPECT_TRUE(loss.negative);
    EXPECT_EQ(loss.flow, "Money Flow:-250");
}

TEST(FriendsRules, ApprenticesByUpkeepThenSellingPrice) {
    // The order expected is by falling upkeep: d with 30, then the two with 10, where c's price of
    // 9 beats a's 5. Entry b has neither field and must sort last instead of throwing.
    const json list = json::array({{{"uid", "a"}, {"upkeep", 10}, {"sellingPrice", 5}},
                                   {{"uid", "b"}},
                                   {{"uid", "c"}, {"upkeep", 10}, {"sellingPrice", 9}},
                                   {{"uid", "d"}, {"upkeep", 30}}});
    std::vector<std::string> order;
    for (const auto& a : friends::SortApprentices(list))
        order.push_back(a["uid"]);
    EXPECT_EQ(order, (std::vector<std::string>{"d", "c", "a", "b"}));
    // A null list, as opposed to an empty array, is accepted too and gives no apprentices.
    EXPECT_TRUE(friends::SortApprentices(json()).empty());
}

TEST(FriendsRules, ThreeSpareGlovesDressTheFirstThreeOfFiveApprentices) {
    // All five start with old_glove on, so the result shows both that the first three get a spare
    // glove and that the last two lose the old one.
    std::vector<json> five;
    for (int i = 0; i < 5; ++i)
        five.push_back({{"uid", std::to_string(i)},
                        {"team", {{{"id", "pc_box"}, {"equippedAccessories", {"old_glove"}}}}}});
    five.push_back({{"uid", "no team"}});
    const std::vector<json> gloves = {"glove 1", "glove 2", "glove 3"};
    // The first callback answers with just the glove it is handed and the second with an empty
    // list. The expected sets are therefore exact: [glove k] for k = 0 to 2, and [] for 3 and 4.
    friends::DressInSpareGloves(
        five, gloves,
        [](const std::string&, const std::vector<json>&, const json& g) { return std::vector<json>{g}; },
        [](const std::string&, const std::vector<json>&) { return std::vector<json>{}; });
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(five[k]["team"][0]["equippedAccessories"], k < 3 ? json::array({gloves[k]}) : json::array())
            << k;
    // Reading a missing key with [] on a mutable json would insert a null, so this also proves
    // that the sixth entry was not touched on the way.
    EXPECT_FALSE(five[5].contains("team"));
}

TEST(FriendsRules, ScoutInputAndTheTabOnEntry) {
    using friends::ScoutInput;
    // Nine characters in lower case. The same code in capitals below must still be recognised as
    // the player's own, while a different code of the same length goes on to a request.
    const std::string own = "abcd2345k";
    EXPECT_EQ(friends::CheckScoutInput("", own), ScoutInput::Close);
    EXPECT_EQ(friends::CheckScoutInput("abc", own), ScoutInput::NotFound);
    EXPECT_EQ(friends::CheckScoutInput("ABCD2345K", own), ScoutInput::NotFound)
        << "the player's own, any case";
    EXPECT_EQ(friends::CheckScoutInput("zzzz2345k", own), ScoutInput::Request);

    struct Case {
        json params;
        int current, tabs, expected;
    };
    // The columns are the parameters, the tab shown last, the number of tabs and the tab expected.
    // After a battle the type decides: SP gives tab 2 even against a tabIndex of 1, and SC gives
    // tab 1 even when tab 2 was last. Otherwise tabIndex counts only if such a tab exists, so 3 of
    // 2 tabs, or 2 of 1, ends on tab 1.
    const Case cases[] = {
        {json(), 2, 2, 2}, // no parameters: the tab shown last
        {{{"bFromBattle", true}, {"battleType", "SP"}, {"tabIndex", 1}}, 1, 2, 2},
        {{{"bFromBattle", true}, {"battleType", "SC"}}, 2, 2, 1},
        {{{"tabIndex", 3}, {"backTo", "news.scene_news"}}, 1, 2, 1}, // no such tab
        {{{"tabIndex", 2}}, 1, 1, 1},                                // no Friend tab
        {{{"tabIndex", 2}}, 1, 2, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(friends::TabOnEntry(c.params, c.current, c.tabs), c.expected) << c.params.dump();
}

TEST(FriendsRules, DialogRowsAreReddishForStrongerApprenticesAndRowsAlternate) {
    using friends::RowForm;
    // The third argument is the strength to compare with and the fourth the apprentice's own. 301
    // against 300 is stronger and turns red, while an equal 300 stays bluish, so the comparison is
    // strict.
    const auto stronger = friends::RowShade(RowForm::Dialog, 1, 300, 301);
    const auto equal = friends::RowShade(RowForm::Dialog, 1, 300, 300);
    EXPECT_GT(stronger.r, stronger.b);
    EXPECT_GT(equal.b, equal.r);
    // Two neighbouring places with no strength to compare with: the difference in shade can come
    // from the place alone.
    EXPECT_NE(friends::RowShade(RowForm::Screen, 10, std::nullopt, 0),
              friends::RowShade(RowForm::Screen, 11, std::nullopt, 0));
}

TEST(FriendsRules, ApprenticeRowsShowUpkeepPicturesAndInactivity) {
    StreetApp s;
    auto& p = s.app.game->model().player();
    game::ApprenticeRecord a;
    a.uid = "777";
    a.name = "Pupil";
    a.team = json::array({{{"id", "pc_box"}, {"equippedAccessories", json::array()}}});
    p.AddApprentice(a);
    // Rows are built from the JSON copy that the game hands out, not from the record added above,
    // so fields such as upkeep are the ones the game reports.
    const auto copy = s.game().Player_GetPlayerApprenticeList().at(0);
    const bool active = s.game().Player_isApprenticeActive(json("777"));
    std::vector<platform::Point> opened;
    // Builds a row at place k and notes where it was pressed, so that the size of opened counts
    // the presses.
    auto row = [&](json c, int k) {
        return friends::ApprenticeRow::New(s.gg(), s.game(), std::move(c), k, friends::RowForm::Screen,
                                           std::nullopt,
                                           [&](const json&, platform::Point at) { opened.push_back(at); });
    };
    auto tenth = row(copy, 10);
    EXPECT_TRUE(tenth->picture);
    EXPECT_TRUE(tenth->chrInfo.value("bApprentice", false));
    // The upkeep line is made only for an upkeep above 0. The expectation is taken from the copy
    // because the record above sets no upkeep itself.
    EXPECT_EQ(tenth->upkeepLine != nullptr, copy.value("upkeep", 0) > 0);
    // Places 10 and 11 are the two sides of the limit: the row at 10 still gets a picture, the one
    // at 11 does not.
    EXPECT_FALSE(row(copy, 11)->picture);
    // Dimmed by the copy at build; update() follows the model.
    json inactive = copy;
    // The copy is made to say inactive whatever the model holds, so the overlay must show at
    // first. After update() it must agree with the value of active read from the model earlier.
    inactive["active"] = false;
    auto dimmed = row(inactive, 1);
    EXPECT_TRUE(dimmed->overlay->isVisible());
    dimmed->update();
    EXPECT_EQ(dimmed->overlay->isVisible(), !active);
    dimmed->onRelease();
    EXPECT_EQ(opened.size(), 1u);
}

// ---- the friend ranking ----

TEST(FriendRanking, ThePlayerRanksWithTheFriendsAndIsNeverFetched) {
    // Without a friend list the player alone is ranked and gets place 1. The bYourself entry is
    // left out of the uids to fetch, which leaves nothing to ask for.
    const auto alone = friends::RankEntries(std::nullopt, {{"uid", "me"}, {"bYourself", true}, {"_FPI", 5}});
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0]["fbData"]["fbrank"], 1);
    EXPECT_TRUE(friends::UidsToFetch(alone).empty());

    // The friends have 100 to 111 and the player 106, level with f6. Five friends, f7 to f11,
    // stand above, so the player is sixth or seventh however the tie falls. Either way that is
    // within the first ten, which leaves 10 - 1 = 9 uids to fetch.
    json twelve = json::array();
    for (int i = 0; i < 12; ++i)
        twelve.push_back(
            {{"uid", "f" + std::to_string(i)}, {"_FPI", 100 + i}, {"fbData", {{"fbname", "F"}}}});
    const auto ranking = friends::RankEntries(twelve, {{"uid", "me"}, {"bYourself", true}, {"_FPI", 106}});
    ASSERT_EQ(ranking.size(), 13u);
    EXPECT_EQ(ranking[0]["uid"], "f11");
    EXPECT_EQ(ranking[12]["fbData"]["fbrank"], 13);
    const auto uids = friends::UidsToFetch(ranking);
    EXPECT_EQ(uids.size(), 9u) << "the first ten places less the player's own";
    EXPECT_EQ(std::count(uids.begin(), uids.end(), json("me")), 0);
}

TEST(FriendRanking, CountdownsShowHoursOnlyFromAnHour) {
    // 3725 = 3600 + 2 * 60 + 5. One second short of an hour drops the hour part, and the fraction
    // of 65.7 is cut off, not rounded up to 66.
    EXPECT_EQ(friends::SparringCountdown(3725), "1:02:05");
    EXPECT_EQ(friends::SparringCountdown(3599), "59:59");
    EXPECT_EQ(friends::SparringCountdown(65.7), "01:05");
}

// ---- the screen through the App ----

struct FriendsApp : StreetApp {
    using StreetApp::StreetApp;
    std::string me = [this] {
        std::string s = *gg().uid.GetUID();
        for (auto& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }();
    game::Player& player() { return app.game->model().player(); }
    // Runs 40 frames after the change of scene, so that callers find the new scene in place.
    void go(const std::string& scene, json params = json()) {
        platform().scenes().gotoScene(scene, platform::SceneOptions{.params = std::move(params)});
        frames(40);
    }
    void addApprentices(int n) { support::addApprentices(player(), n); }
    // The social friends of the fixture on the server, and the Friend tab logged in.
    void loginToRanking() {
        // The friends must be on the server before the login asks for them. More than ten are
        // required so that the ranking has places beyond the first ten. A failed ASSERT here
        // leaves just this helper, so callers check HasFatalFailure() afterwards, and they wait
        // for the ranking themselves because the last tap merely starts the login.
        const auto social =
            nlohmann::json::parse(std::ifstream(support::sourceDir() / "data" / "fbtest.json"));
        ASSERT_GT(gameserver::addSocialFriends(*board, *pool, social), 10u);
        go(friends::kScene);
        ASSERT_TRUE(tapNamed("friends.tab.friend"));
        frames(20);
        ASSERT_TRUE(tapText("Login"));
    }
    void type(const std::string& text) {
        // The text is queued as input, so frames have to run before the field holds it.
        platform().input().queueText(text);
        frames(2);
    }
    // One tap puts the keyboard away and presses the button.
    bool submit() { return tapText("SUBMIT"); }
};

TEST(FriendsScreen, TheApprenticeTabListsIdMoneyScoutAndApprentices) {
    FriendsApp s;
    s.go(friends::kScene);
    ASSERT_EQ(s.scene(), friends::kScene);
    EXPECT_TRUE(s.text("PlayerID:"));
    EXPECT_TRUE(s.text("Money Flow:"));
    EXPECT_TRUE(s.text("Scout an Apprentice"));
    EXPECT_TRUE(s.text("(0/"));
    s.addApprentices(3);
    // The apprentices were put straight into the model. The event tells the open screen to build
    // its list and count again.
    s.platform().events().dispatch("onApprenticeListUpdated");
    s.frames(5);
    EXPECT_TRUE(s.text("Pupil 2"));
    EXPECT_TRUE(s.text("(3/"));
    s.frames(30);
    EXPECT_TRUE(s.shot("friends_apprentices.png"));
}

TEST(FriendsScreen, ScoutingASecondUsersCodeFightsAsSCAndComesBackToTab1) {
    FriendsApp s;
    // The second user needs both a fighter in the pool, which the card will show, and a friend
    // code. Running getFriendCode as user 555 gives that user the code that is read back below.
    auto fighter = support::streetFighter("555", s.record()._level);
    fighter["name"] = "Scouted Sam";
    s.pool->upload("555", fighter);
    s.board->run({.command = "getFriendCode", .userId = "555"});
    const auto code = s.board->friendCode("555");
    ASSERT_TRUE(code);
    s.go(friends::kScene);

    // Three letters: the notice, no request.
    ASSERT_TRUE(s.tapNamed("friends.scout"));
    s.frames(20);
    s.type("abc");
    ASSERT_TRUE(s.submit());
    s.frames(20);
    EXPECT_TRUE(s.text("No fighter has that Player ID."));
    // The notice has to be closed before the scout button is tapped again. The last match is taken
    // as the one on top.
    const auto ok = support::findImages(s.platform().display().stage(), "data/ui/ok.png");
    ASSERT_FALSE(ok.empty());
    s.tap(ok.back()->contentBounds().center());
    s.frames(30);

    ASSERT_TRUE(s.tapNamed("friends.scout"));
    s.frames(20);
    s.type(*code);
    ASSERT_TRUE(s.submit());
    ASSERT_TRUE(s.until([&] { return s.text("Scouted Sam") != nullptr; }));
    // SC is set while the card is open, before the fight starts; it is the battle type for which
    // the rules test above expects tab 1.
    EXPECT_EQ(s.gg().matchmaking["type"], "SC");
    s.frames(30);
    ASSERT_TRUE(s.tapText("Fight"));
    s.frames(30);
    ASSERT_EQ(s.scene(), "battle.scene_battle4");
    support::endFight(s.gg(), {{"win", true}, {"match", 1}, {"critical", 0}, {"continue", 0}});
    s.frames(60);
    EXPECT_EQ(s.scene(), friends::kScene);
    EXPECT_TRUE(s.text("Scout an Apprentice")) << "tab 1";
}

TEST(FriendsScreen, TheFriendTabLogsInRanksTheFriendsAndASparringFightReturnsThere) {
    FriendsApp s;
    // A name unlike the social one, so that the check further down can tell which of the two the
    // row shows.
    s.player().SetName("Rocky");
    // The player's own social picture, already in the picture cache.
    const auto social = nlohmann::json::parse(std::ifstream(support::sourceDir() / "data" / "fbtest.json"));
    // The cache file is named after the picture's address, so any image saved under that name is
    // taken for the player's picture. The same name finds it on the stage later.
    const std::string ownPicture = social["me"]["picture"]["data"]["url"];
    fs::copy_file(support::sourceDir() / "data" / "ui" / "flag" / "japan.png",
                  s.platform().dirs().temporary / lib::FbManager::pictureFileName(ownPicture));
    s.loginToRanking();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(s.until([&] { return s.text("Farid Haddad") != nullptr; })) << "the ranking";
    // A later place, small, below the screen: made, though not drawn until the list brings it up.
    EXPECT_FALSE(support::findTexts(s.platform().display(), "Aiko Sato", false).empty());
    s.frames(30);
    EXPECT_TRUE(s.shot("friends_ranking.png"));
    // Counts how often the server was sent a command; each comparison adds 0 or 1.
    auto asked = [&](const char* command = "mmGetOpponents") {
        std::size_t n = 0;
        for (const auto& e : s.server->journal())
            n += e.command == command;
        return n;
    };
    EXPECT_EQ(asked("fbUpdateInfo"), 1u) << "the first login links once; the ranking goes on from it";
    std::size_t places = 0;
    for (int k = 1; k <= 10; ++k)
        places += !support::findImages(s.platform().display().stage(),
                                       "data/ui/ranking_" + matchmaking::ordinalPlace(k) + ".png")
                       .empty();
    EXPECT_GE(places, 3u) << "the full cards shown show their places";
    // The player's own row carries the own social profile: its name, not the game's, and its picture.
    const std::string socialName = social["me"]["name"];
    const auto own = support::findTexts(s.platform().display(), socialName, false);
    ASSERT_EQ(own.size(), 1u) << "the own row";
    // The list shows only the rows in its window: it is moved up to the own one.
    auto list = lib::tableView::currentTarget(s.gg());
    ASSERT_TRUE(list);
    const double listY = list->group->y();
    // Shifts the list so that the row's centre lands at y = 600. A centre at 1500, for example,
    // moves the list up by 900.
    list->group->setY(listY - (own[0]->contentBounds().center().y - 600));
    s.frames(10);
    ASSERT_TRUE(s.text(socialName));
    // Measured after the move, since the bounds found before it belong to the old position.
    const auto nameBox = s.text(socialName)->contentBounds();
    const auto pictures =
        support::findImages(s.platform().display().stage(), lib::FbManager::pictureFileName(ownPicture));
    ASSERT_EQ(pictures.size(), 1u) << "the own picture, downloaded";
    EXPECT_LT(std::abs(pictures[0]->contentBounds().center().y - nameBox.center().y), 90) << "on that row";
    EXPECT_LT(pictures[0]->contentBounds().xMax, nameBox.xMin);
    EXPECT_TRUE(support::findTexts(s.platform().display(), "Rocky", false).empty()) << "not the game's name";
    s.frames(30);
    EXPECT_TRUE(s.shot("friends_ownrow.png"));
    // Puts the list back, so that the friend looked for next is in the window again.
    list->group->setY(listY);
    s.frames(2);
    // One request brings the fighters for all the full cards. The count is kept to show that
    // coming back to the tab adds none.
    const auto fetched = asked();
    EXPECT_EQ(fetched, 1u);
    // The same order again: no request.
    ASSERT_TRUE(s.tapNamed("friends.tab.apprentice"));
    s.frames(10);
    ASSERT_TRUE(s.tapNamed("friends.tab.friend"));
    ASSERT_TRUE(s.until([&] { return s.text("Farid Haddad") != nullptr; }));
    s.frames(30);
    EXPECT_EQ(asked(), fetched);

    // A sparring fight from a friend's card comes back to the Friend tab.
    ASSERT_TRUE(s.tapText("Farid Haddad"));
    s.frames(30);
    ASSERT_TRUE(s.tapText("Spar"));
    s.frames(30);
    ASSERT_EQ(s.scene(), "battle.scene_battle4");
    EXPECT_EQ(s.gg().matchmaking["type"], "SP");
    support::endFight(s.gg(), {{"win", true}, {"match", 1}, {"critical", 0}, {"continue", 0}});
    s.frames(60);
    EXPECT_EQ(s.scene(), friends::kScene);
    ASSERT_TRUE(s.until([&] { return s.text("Farid Haddad") != nullptr; })) << "tab 2";
}

TEST(FriendsScreen, ASmallCardFetchesItsFriendBehindASpinnerThatNeverOutlivesIt) {
    FriendsApp s;
    s.loginToRanking();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(s.until([&] { return s.text("Farid Haddad") != nullptr; }));
    s.frames(30);
    // The small cards lie below the screen, where the list hides its rows: it is moved up to the card.
    const auto below = support::findTexts(s.platform().display(), "Aiko Sato", false);
    auto list = lib::tableView::currentTarget(s.gg());
    ASSERT_TRUE(!below.empty() && list);
    // The same shift as in the test before: the card's centre goes to y = 600, where its row is
    // shown and can be tapped.
    list->group->setY(list->group->y() - (below.back()->contentBounds().center().y - 600));
    s.frames(2);
    auto* small = s.text("Aiko Sato");
    ASSERT_TRUE(small);
    EXPECT_TRUE(small->text().ends_with("th Aiko Sato")) << small->text();
    // Place and name are one text on a small card, so the whole string is kept for the tap.
    const std::string first = small->text();

    // The tap asks for the fighter behind a cover and the spinner, then opens the card.
    ASSERT_TRUE(s.tapText(first));
    // Checked before another wait, while the answer is still due.
    EXPECT_TRUE(lib::GetNativeActivityIndicatorMode(s.gg()));
    ASSERT_TRUE(s.until([&] { return s.app.game->opponentCards().lastCard() != nullptr; }));
    EXPECT_EQ(s.gg().matchmaking["type"], "SP");
    const auto shown = s.app.game->opponentCards().cardOf(*s.app.game->opponentCards().lastCard());
    ASSERT_TRUE(shown && !shown->targets.empty());
    // The uid of the opened card is reused below, so that the hand-made entry names a fighter the
    // server knows.
    const json uid = shown->targets.front()->chrInfo.value("uid", json());
    ASSERT_FALSE(uid.is_null()) << shown->targets.front()->chrInfo.dump().substr(0, 300);
    s.frames(40);
    EXPECT_FALSE(lib::GetNativeActivityIndicatorMode(s.gg())) << "half a second after the answer";
    s.app.game->opponentCards().lastCard()->closeSelf();
    s.frames(30);
    ASSERT_EQ(s.app.game->opponentCards().lastCard(), nullptr) << "closed";

    // A card that goes while its spinner lingers (its screen was left) takes the spinner with it.
    const json friendEntry = {{"uid", uid}, {"fbData", {{"fbrank", 12}, {"fbname", "Late Friend"}}}};
    int opened = 0;
    // This card is built outside any list, which lets the test remove it at a moment of its own
    // choosing.
    auto card = matchmaking::Mini(s.gg(), s.game(), friendEntry, "SP",
                                  [&](const json&, const std::string&, platform::Point) { ++opened; });
    ASSERT_TRUE(card);
    card->onRelease();
    ASSERT_TRUE(s.until([&] { return !card->fetching(); }));
    EXPECT_EQ(opened, 1);
    // The answer is in and the card was opened once, yet the spinner is still up: this is the
    // lingering half second.
    EXPECT_TRUE(lib::GetNativeActivityIndicatorMode(s.gg()));
    // No frame runs between the removal and the check, so it is the card's going and not the end
    // of the delay that takes the spinner away.
    card->group->removeSelf();
    card.reset();
    EXPECT_FALSE(lib::GetNativeActivityIndicatorMode(s.gg()));
}

TEST(FriendsScreen, TheDebugFriendListRanksWithLogoutBesideBack) {
    FriendsApp s(true);
    const auto social = nlohmann::json::parse(std::ifstream(support::sourceDir() / "data" / "fbtest.json"));
    ASSERT_GT(gameserver::addSocialFriends(*s.board, *s.pool, social), 10u);
    bool linked = false;
    // The login is made directly through the game before the scene is entered, so the scene starts
    // out connected.
    s.game().FB_Login([&](bool ok) { linked = ok; });
    ASSERT_TRUE(s.until([&] { return linked; }));
    s.go(friends::kFbTestScene);
    ASSERT_EQ(s.scene(), friends::kFbTestScene);
    ASSERT_TRUE(s.until([&] { return s.text("Farid Haddad") != nullptr; })) << "the ranking";
    s.frames(30);
    EXPECT_TRUE(s.shot("friends_fbtest.png"));
    auto* logout = s.text("LOGOUT");
    const auto backs = support::findImages(s.platform().display().stage(), "data/ui/back.png");
    ASSERT_TRUE(logout);
    ASSERT_FALSE(backs.empty());
    const auto a = logout->contentBounds(), b = backs.front()->contentBounds();
    // Two boxes are apart when one lies wholly to the right, left, below or above the other;
    // shared edges are allowed.
    EXPECT_TRUE(a.xMin >= b.xMax || b.xMin >= a.xMax || a.yMin >= b.yMax || b.yMin >= a.yMax)
        << "BACK covers LOGOUT";
    ASSERT_TRUE(s.tapText("LOGOUT"));
    s.frames(5);
    EXPECT_FALSE(s.game().Player_IsFBConnected());
}

} // namespace
