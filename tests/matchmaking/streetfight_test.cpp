/*
 * Checks the way from choosing an opponent to being paid for the fight, partly by calling the
 * matchmaking and launch functions directly and partly by driving a whole app through taps and
 * frames. In the app tests, opponents go into the pool before the list is opened, and frames must
 * run before scenes, cards or dialogs can be looked for. Starting a fight opens a ticket at the
 * check-in, and that ticket carries the offer, the bribe and the rewards until the fight is
 * booked. Tests set up an app or fixture of their own, so gold, points and beaten opponents don't
 * carry over between them.
 */
#include "friend/needspace.h"
#include "game/gamenet.h"
#include "gameserver/fighterpool.h"
#include "gameserver/postoffice.h"
#include "lib/tableView.h"
#include "lib/ui.h"
#include "matchmaking/character_card.h"
#include "matchmaking/checkin.h"
#include "matchmaking/globalvalues.h"
#include "profile/profilefixture.h"
#include "shop/shop.h"
#include "support/appfixture.h"
#include "support/endoffight.h"
#include "support/loopbackgame.h"
#include "support/scripteddialogs.h"
#include "support/streetapp.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

#ifdef FC_HAVE_SDL
#include "platform/sdl/screenshot.h"
#include "platform/sdl/ttffonts.h"
#endif

namespace {

using nlohmann::json;

// ---- the settings of each type ----

TEST(BattleSettings, EachTypeFightsWithItsSkillsStancesAndPlace) {
    // Sparring is the odd one out, so a type that read another type's flag would give the wrong
    // allowContinue. News and SC have no flag here, and their expected records carry no such key.
    const json values = {{"allowContinueOnStreetFight", true},
                         {"allowContinueOnSparring", false},
                         {"allowContinueOnChampionship", true}};
    // Used by the LG case: the skills not named here must come out as false rather than be left
    // out. "Standing Strength" opens the Standing position, no entry opens Ground, and "Stamina"
    // opens neither.
    const json cup = {{"skills", {"Boxing", "Karate"}}, {"physicals", {"Standing Strength", "Stamina"}}};
    const json all = {
        {"Boxing", true}, {"KungFu", true}, {"Wrestling", true}, {"Jujutsu", true}, {"Karate", true}};
    const json both = {{"Standing", true}, {"Ground", true}};
    struct Case {
        const char* type;
        json expected;
    };
    // A copy, so the two extra keys don't leak into the other types. The comparison is exact JSON
    // equality: Dollar and Exp must be present as false for SP and absent elsewhere.
    json sparring = all;
    sparring["Dollar"] = false;
    sparring["Exp"] = false;
    const Case cases[] = {
        {"SF", {{"allowedSkills", all}, {"allowedPositions", both}, {"allowContinue", true}}},
        {"News", {{"allowedSkills", all}, {"allowedPositions", both}}},
        {"SC", {{"allowedSkills", all}, {"allowedPositions", both}}},
        {"SP",
         {{"allowedSkills", sparring},
          {"allowedPositions", both},
          {"location", "/gym/gold_gym.jpg"},
          {"allowContinue", false}}},
        {"LG",
         {{"allowedSkills",
           {{"Boxing", true}, {"KungFu", false}, {"Wrestling", false}, {"Jujutsu", false}, {"Karate", true}}},
          {"allowedPositions", {{"Standing", true}, {"Ground", false}}},
          {"location", "/street/morvane_stage2.jpg"},
          {"allowContinue", true}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchmaking::battleSettingFor(c.type, values, cup), c.expected) << c.type;
}

// The expected sizes fit 48 minus the rank with a floor of 20: rank 1 gives 47 and rank 10 gives
// 38, while rank 48 would give 0 and is held at 20, as is rank 300.
TEST(CharacterCard, TheRankFontShrinksWithTheRankButStaysReadable) {
    EXPECT_EQ(matchmaking::rankFontSize(1), 47);
    EXPECT_EQ(matchmaking::rankFontSize(10), 38);
    EXPECT_EQ(matchmaking::rankFontSize(48), 20);
    EXPECT_EQ(matchmaking::rankFontSize(300), 20);
}

// ---- the launch contract ----

TEST(LaunchContract, AbsentHandlersAnswerTheDefaultsAndEachFightHasItsOwnRecord) {
    support::AppFixture f;
    auto& gg = f.game->gameGlobal();
    // A bare scene under the fight's name, so starting a battle has somewhere to go while no fight
    // logic touches the record or the handlers.
    gg.engine.scenes().registerScene("battle.scene_battle4",
                                     [&gg] { return std::make_unique<lib::SceneEx>(gg); });
    // Kept in a shared pointer so that identity can be compared, not just content. noSkip serves
    // later to show that the second fight left this record alone.
    auto first = std::make_shared<json>(json{{"allowedSkills", json::object()}, {"noSkip", true}});
    lib::BattleHandlers h;
    int bribes = 0, closes = 0;
    // The counter matters more than the answer: if this handler survived into the second fight,
    // asking for a bribe there would raise it to 2 and fail the last check.
    h.onBribeOpponent = [&] { return json(++bribes == 1 ? 30 : 0); };
    h.onGetTips = [](const json&) { return json("tip_train"); };
    h.onCloseBattle = [&](const json&, const std::optional<std::string>&) { ++closes; };
    gg.launch.startBattle({{"uid", "a"}}, h, first);
    // The very record: what the mode writes later, the fight sees.
    EXPECT_EQ(gg.battleSetting, first);
    // Written through the test's own pointer after the start. The fight sees it only because both
    // pointers share one object; a copy made at the start would miss it.
    first->operator[]("location") = "/street/city.jpg";
    EXPECT_EQ(gg.battleSetting->value("location", ""), "/street/city.jpg");
    EXPECT_EQ(gg.launch.bribeOpponent(), 30);
    EXPECT_EQ(gg.launch.getTips({}), "tip_train");

    // The next fight, without a record and with only the closing handler.
    lib::BattleHandlers next;
    // Just the closing handler is carried over, so the other slots are empty and the answers below
    // must be defaults, not leftovers of the first fight.
    next.onCloseBattle = h.onCloseBattle;
    gg.launch.startBattle({{"uid", "b"}}, next, nullptr);
    // A null record becomes a fresh empty object, so code reading the settings can dereference the
    // pointer without a check.
    EXPECT_EQ(*gg.battleSetting, json::object());
    EXPECT_EQ(first->value("noSkip", false), true);
    EXPECT_EQ(gg.opponent["uid"], "b");
    // The defaults differ by handler: false for the bribe, a null JSON for the check-out and the
    // rewards, no value for the tips, and a fixed word for the rematch.
    EXPECT_EQ(gg.launch.bribeOpponent(), false);
    EXPECT_EQ(gg.launch.checkOutBattle({}), json());
    EXPECT_EQ(gg.launch.getRewards({}), json());
    EXPECT_EQ(gg.launch.getTips({}), std::nullopt);
    EXPECT_FALSE(gg.launch.sendMessage({{"message", "hi"}}));
    EXPECT_EQ(gg.launch.rematch({}), "no_rematch");
    gg.launch.closeBattle({}, std::nullopt);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(bribes, 1);

    // A tournament starts at round 1 every time, with the latest callbacks.
    gg.tournament["currentRound"] = 3;
    int finished = 0;
    gg.launch.startTournament({{"area", "a1"}}, {.onTournamentFinished = [&](const json&, const json&) {
                                  ++finished;
                                  return json();
                              }});
    // The 3 left from before must not survive the start, or a second tournament would begin in the
    // middle.
    EXPECT_EQ(gg.tournament["currentRound"], 1);
    EXPECT_EQ(gg.matchmaking["type"], "TN");
    // Called through the stored callbacks, which shows that the ones just passed are in place.
    gg.tournamentCallbacks.onTournamentFinished(1, {});
    EXPECT_EQ(finished, 1);
}

// ---- a street fight through the App ----

using support::StreetApp;
using support::streetFighter;

// Every roster character on the list with its flag and rank title: the badge in the frame's corner leaves
// the fighter's picture clear, and the title stands beside the level, clear of the picture and the name.
TEST(StreetFight, TheCardsFlagsAndRankTitlesLeaveTheFightersPicturesClear) {
    StreetApp s;
    profiletest::loadContentSet(s.gg());
    const auto level = s.record()._level;
    // Each in a whole kit, gloves included.
    const auto worn = [](std::initializer_list<std::pair<const char*, const char*>> items) {
        // Builds the array of id and variation objects that equippedAccessories takes for a team
        // member.
        json list = json::array();
        for (const auto& [id, variation] : items)
            list.push_back({{"id", id}, {"variation", variation}});
        return list;
    };
    const json maleKit = worn({{"head_a", "head02"},
                               {"hair_short", "brown"},
                               {"tshirt", "red"},
                               {"trunks", "blue"},
                               {"uncommon_gloves", "lv2"}});
    const json femaleKit = worn(
        {{"hair_long", "black"}, {"sports_top", "black"}, {"gi_pants", "white"}, {"common_gloves", "lv2"}});
    const std::tuple<const char*, const char*, json> looks[] = {
        {"pc_box", "world", maleKit},
        {"pc_kar", "japan", maleKit},
        {"pc_jiu", "brazil", femaleKit},
        {"pc_kun", "china", femaleKit},
        {"pc_lch", "south_korea",
         worn({{"mask_lucha", "gold"}, {"tights", "red"}, {"common_gloves", "lv1"}})}};
    int n = 0;
    for (const auto& [character, nation, kit] : looks) {
        // The uid takes n before the increment and the rank below takes it after: the first
        // fighter is 310 with rank 2, the fifth is 314 with rank 10. After the loop n is the
        // number of fighters, which bounds the name check further down.
        const auto uid = "31" + std::to_string(n++);
        auto fighter = streetFighter(uid, level);
        fighter["team"][0]["id"] = character;
        fighter["team"][0]["equippedAccessories"] = kit;
        fighter["nationality"] = nation;
        fighter["rank"] = 2 * n;
        s.pool->upload(uid, fighter);
    }
    s.platform().scenes().gotoScene("matchmaking.scene_battlemenu");
    s.frames(30);
    ASSERT_TRUE(s.tapText("Street Fight"));
    // Waiting for a name rather than a fixed number of frames, as the list arrives some frames
    // after the tap.
    ASSERT_TRUE(s.until([&] { return s.text("Ken 310") != nullptr; })) << s.scene();
    s.frames(30);
    EXPECT_TRUE(s.shot("streetlist_portraits.png"));
    const auto& stage = s.platform().display().stage();
    EXPECT_FALSE(support::findImages(stage, "/icon/gloves_").empty()) << "the gloves show on the icons";
    const auto flags = support::findImages(stage, "data/ui/flag/");
    const auto pictures = support::findImages(stage, "image/char/");
    // Lower bounds that keep the loops below meaningful: with no flags or pictures found they
    // would compare nothing and pass.
    EXPECT_GE(flags.size(), 3u) << "the cards on the screen";
    EXPECT_GE(pictures.size(), flags.size());
    // Strict comparisons, so boxes that merely touch don't overlap: one ending at x 10 and one
    // starting at x 10 give 10 < 10, which is false.
    const auto overlap = [](const platform::Bounds& a, const platform::Bounds& b) {
        return a.xMin < b.xMax && b.xMin < a.xMax && a.yMin < b.yMax && b.yMin < a.yMax;
    };
    // Each flag is held against the pictures of the other cards too, so a badge reaching into a
    // neighbouring card also fails.
    for (const auto* flag : flags)
        for (const auto* picture : pictures)
            EXPECT_FALSE(overlap(flag->contentBounds(), picture->contentBounds()))
                << flag->path() << " over " << picture->path();
    const auto titles = support::findImages(stage, "data/image/rank/");
    EXPECT_EQ(titles.size(), flags.size()) << "a rank title on every card";
    for (const auto* title : titles) {
        for (const auto* picture : pictures)
            EXPECT_FALSE(overlap(title->contentBounds(), picture->contentBounds())) << title->path();
        // A fighter whose name isn't found is skipped, since not every card need be on the screen.
        for (int i = 0; i < n; ++i)
            if (const auto* name = s.text("Ken 31" + std::to_string(i))) {
                EXPECT_FALSE(overlap(title->contentBounds(), name->contentBounds())) << title->path();
            }
    }
}

// A sparring card's small portrait in its top right corner is too small for a badge: the flag is on the full
// portrait frames only.
// The reward line's pieces, right-aligned, wrap onto a new line where the room runs out.
TEST(CharacterCard, TheRewardLineWrapsWhereTheRoomRunsOut) {
    StreetApp s;
    const json all = {{"expForPlayer", 1200}, {"dollar", 35000}, {"point", 7}};
    struct Case {
        json reward;
        double room;
        std::size_t rows, pieces;
    };
    // The narrow room puts each of the three pieces on its own line. Amounts of zero or less make
    // no piece: exp 0 beside 5 dollars leaves one piece, and a lone -2 points leaves none.
    const Case cases[] = {
        {all, 1000, 1, 3},
        {all, 150, 3, 3},
        {{{"dollar", 5}, {"expForPlayer", 0}}, 1000, 1, 1},
        {{{"point", -2}}, 1000, 0, 0},
        {json(), 1000, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reward.dump() + " in " + std::to_string(c.room));
        auto line = matchmaking::rewardLine(s.gg(), c.reward, c.room);
        // With nothing to show the result is a null pointer, not an empty group, so a caller has
        // to test it before use; the checks below would dereference it.
        if (c.pieces == 0) {
            EXPECT_FALSE(line);
            continue;
        }
        ASSERT_TRUE(line);
        ASSERT_EQ(line->children().size(), c.pieces);
        // Pieces on one line share a bottom edge, so the number of distinct edges is the number of
        // lines. Rounding keeps fractions of a unit from splitting a line in two.
        std::set<long> rows;
        for (const auto& piece : line->children()) {
            const auto box = lib::shownBox(*piece);
            rows.insert(std::lround(box.yMax));
            EXPECT_LE(box.xMax, 0.5) << "right-aligned at the origin";
        }
        EXPECT_EQ(rows.size(), c.rows);
        // The block grows upwards: the last line stays on the origin and earlier lines stand above
        // it, so a caller can place it by its bottom right corner.
        EXPECT_NEAR(lib::shownBox(*line->children().back()).yMax, 0, 0.5) << "the last line on the origin";
    }
    auto line = matchmaking::rewardLine(s.gg(), all, 1000);
    // An icon missing from the table turns into the pattern "?", so the search should find nothing
    // and the check fails, instead of an empty optional being read.
    EXPECT_FALSE(support::findImages(*line, s.gg().UiInfo.icon("Money").value_or("?")).empty());
    // 35000 is shown with a plus sign and grouped thousands. The false lets the search include
    // texts that aren't visible, as the line was never placed on the screen.
    EXPECT_FALSE(support::findTexts(s.platform().display(), ": +35,000", false).empty());
    EXPECT_FALSE(support::findTexts(s.platform().display(), "Pts.", false).empty());
    line->removeSelf();
}

TEST(CharacterCard, TheSmallPortraitOfASparringCardCarriesNoFlag) {
    StreetApp s;
    profiletest::loadContentSet(s.gg());
    auto fighter = streetFighter("320", s.record()._level);
    fighter["fbData"] = {{"fbrank", 2}, {"name", "Farid"}};
    // The street card is the control: the same fighter gets one flag there, so finding none on the
    // sparring card can't be put down to a missing nationality or picture.
    for (const char* type : {"SP", "SF"}) {
        SCOPED_TRACE(type);
        auto card = matchmaking::New(s.gg(), s.game(), fighter, type, {});
        ASSERT_TRUE(card);
        const auto flags = support::findImages(*card->group, "data/ui/flag/");
        if (std::string(type) == "SF") {
            EXPECT_EQ(flags.size(), 1u) << "the full frame keeps its badge";
            continue;
        }
        ASSERT_TRUE(card->dispIcon2);
        EXPECT_TRUE(support::findImages(*card->dispIcon2, "data/ui/flag/").empty());
        EXPECT_FALSE(support::findImages(*card->dispIcon2, "image/char/").empty()) << "the fighter is there";
        // An update redraws the portrait by a different path from the card's creation, here with
        // the player's own data and another nation, and that path must leave the flag out as well.
        card->update(json{{"bYourself", true}, {"nationality", "japan"}, {"team", fighter["team"]}});
        EXPECT_TRUE(support::findImages(*card->dispIcon2, "data/ui/flag/").empty()) << "nor the player's own";
    }
}

// The frame the list comes makes the cards on the screen only; the others follow over the next frames, every
// card in the list's order down to the last.
TEST(StreetFight, TheListComesWithTheCardsOnTheScreenAndTheRestFollowInOrder) {
    StreetApp s;
    const auto level = s.record()._level;
    // Has to be more than the screen can hold, or the check that some cards are still unmade when
    // the list comes would fail.
    constexpr int kFighters = 9;
    for (int i = 0; i < kFighters; ++i)
        s.pool->upload("32" + std::to_string(i), streetFighter("32" + std::to_string(i), level));
    s.platform().scenes().gotoScene("matchmaking.scene_battlemenu");
    s.frames(30);
    ASSERT_TRUE(s.tapText("Street Fight"));
    std::shared_ptr<lib::ListView> list;
    // The rows are there before their cards: this waits for nine rows, while fewer than nine names
    // may exist at that moment. The list is kept for the checks on order and scrolling.
    ASSERT_TRUE(s.until([&] {
        list = lib::tableView::currentTarget(s.gg());
        return list && list->rows().size() == kFighters;
    })) << s.scene();
    auto& d = s.platform().display();
    const auto names = [&](bool visibleOnly) { return support::findTexts(d, "Ken 32", visibleOnly).size(); };
    EXPECT_GT(names(true), 0u) << "the cards on the screen";
    EXPECT_LT(names(false), static_cast<std::size_t>(kFighters)) << "the cards below the screen come later";
    // One frame per fighter, enough as long as at least one waiting card is made in each frame.
    s.frames(kFighters);
    EXPECT_EQ(names(false), static_cast<std::size_t>(kFighters));
    EXPECT_TRUE(s.shot("streetlist_made.png"));
    // Top to bottom in the list's order, each card's name inside its own row.
    std::vector<double> tops;
    for (const auto& row : list->rows()) {
        const auto box = row->group->contentBounds();
        const auto texts = support::findTexts(d, "Ken 32", false);
        // Exactly one name must lie within the row's height: none means a card is missing or
        // misplaced, two means cards share a place.
        const auto inside = std::count_if(texts.begin(), texts.end(), [&](const platform::Text* t) {
            const auto b = t->contentBounds();
            return b.yMin >= box.yMin && b.yMax <= box.yMax;
        });
        EXPECT_EQ(inside, 1) << "row " << row->id;
        tops.push_back(box.yMin);
    }
    // Equal tops would pass here, but two rows in the same place would each enclose two names and
    // fail the count above.
    EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end()));
    // Scrolled to its end, the last card shows whole.
    list->group->setY(-1e6);
    // The list was pushed far past its end; this and the frames after it let it settle back at its
    // limit, where the last row has to end above the screen's bottom edge.
    list->updatePositions(false);
    s.frames(40);
    // Taken from the last row's own data, so the test doesn't assume in which order the list puts
    // the fighters.
    const auto lastName = list->rows().back()->data.value("name", std::string());
    const auto* last = s.text(lastName);
    ASSERT_TRUE(last) << lastName;
    EXPECT_LE(list->rows().back()->group->contentBounds().yMax, d.screenOriginY() + d.actualContentHeight());
}

TEST(StreetFight, FromTheBattleMenuThroughTheBattleAndBackToTheCachedTabPaidOnce) {
    StreetApp s;
    const auto level = s.record()._level;
    for (int i = 0; i < 3; ++i)
        s.pool->upload("30" + std::to_string(i), streetFighter("30" + std::to_string(i), level));
    s.platform().scenes().gotoScene("matchmaking.scene_battlemenu");
    s.frames(30);
    ASSERT_EQ(s.scene(), "matchmaking.scene_battlemenu");
    EXPECT_TRUE(s.shot("battlemenu.png"));
    // Both rows' captions: the same large size, at the same height of their rows, clear of the pictures.
    {
        auto& d = s.platform().display();
        const auto street = support::findTexts(d, "Street Fight").back()->contentBounds();
        const auto league = support::findTexts(d, "Championship").back()->contentBounds();
        const auto streetHelp = s.text("Find fighters")->contentBounds();
        const auto leagueHelp = s.text("Join Tournaments")->contentBounds();
        EXPECT_NEAR(street.height(), league.height(), 1);
        // Compares the distance from caption to help text, so the rows' own positions cancel out:
        // captions at 100 and 200 with help at 130 and 230 both give 30.
        EXPECT_NEAR(streetHelp.center().y - street.center().y, leagueHelp.center().y - league.center().y, 1);
        for (const auto& [picture, caption] :
             {std::pair{"street_tab", street}, std::pair{"championship_tab", league}}) {
            const auto found = support::findImages(d.stage(), picture);
            ASSERT_EQ(found.size(), 1u) << picture;
            const auto box = found[0]->contentBounds();
            EXPECT_LT(box.xMax, caption.xMin) << picture;
            EXPECT_NEAR(box.center().y, caption.center().y, 3) << "on the picture's middle line";
        }
    }

    ASSERT_TRUE(s.tapText("Street Fight"));
    ASSERT_TRUE(s.until([&] { return s.text("Ken 300") != nullptr; })) << s.scene();
    EXPECT_EQ(s.gg().matchmaking["type"], "SF");
    EXPECT_EQ(s.scene(), "matchmaking.scene_matchmaking");
    s.frames(30);
    EXPECT_TRUE(s.shot("streetlist.png"));
    // Taken once the list is complete. The later comparisons with it show that coming back from a
    // fight loads nothing again.
    const auto fetches = s.fetches();
    // The reward lines show the game's icons for experience and money.
    const auto& stage = s.platform().display().stage();
    EXPECT_GE(support::findImages(stage, s.gg().UiInfo.icon("Exp").value_or("?")).size(), 3u);
    EXPECT_EQ(s.text("Exp:"), nullptr);
    EXPECT_EQ(s.text("$:"), nullptr);

    // A card, then Fight: the battle points are paid and the battle scene entered.
    const double points = s.record().battlePoint.val;
    // Read before the tap, while the list is still in front, to compare with the point the dialog
    // grows from.
    const auto nameBox = s.text("Ken 300")->contentBounds();
    ASSERT_TRUE(s.tapText("Ken 300"));
    s.frames(30);
    // The dialog grows out of the card's picture.
    const auto dialog = s.app.game->opponentCards().lastCard();
    ASSERT_TRUE(dialog);
    const auto centre = dialog->options().animationCenter;
    ASSERT_TRUE(centre);
    // Left of the name and within 60 units of its height is where the card's picture stands.
    EXPECT_LT(centre->x, nameBox.xMin);
    EXPECT_NEAR(centre->y, nameBox.center().y, 60);
    // The second label is tried only when the first isn't found, so at most one tap lands and the
    // fight can't be started twice.
    ASSERT_TRUE(s.tapText("Fight_Button") || s.tapText("Fight"));
    s.frames(30);
    EXPECT_EQ(s.scene(), "battle.scene_battle4");
    EXPECT_LT(s.record().battlePoint.val, points);
    // Kept in a variable because the check-in goes back to -1 once the fight is booked, and the
    // repeated claim below needs the old number.
    const auto ticket = s.app.game->checkIn().currentTicket();
    EXPECT_GE(ticket, 0);
    EXPECT_EQ(s.gg().battleSetting->value("allowedSkills", json()).size(), 5u);

    // A win, booked once; back on the street list with the same tab, from the cache.
    const auto exp = s.record().exp;
    const auto end = support::endFight(s.gg(), {{"win", true},
                                                {"critical", 1},
                                                {"match", 1},
                                                {"continue", 0},
                                                {"hpDrink", 0},
                                                {"rageDrink", 0},
                                                {"skipped", false}});
    ASSERT_TRUE(end.rewards.is_object());
    EXPECT_GT(s.record().exp, exp);
    EXPECT_EQ(s.app.game->checkIn().currentTicket(), -1);
    const auto booked = s.record().exp;
    // Claims the same ticket a second time with a win. The experience must stay as booked, so a
    // ticket pays once however often it is presented.
    s.game().Matchmaking_GetRewards(ticket, json{{"win", true}});
    EXPECT_EQ(s.record().exp, booked);
    s.frames(60);
    EXPECT_EQ(s.scene(), "matchmaking.scene_matchmaking");
    EXPECT_NE(s.text("Ken 300"), nullptr);
    EXPECT_EQ(s.fetches(), fetches) << "the Mid tab comes from the cache";
    EXPECT_EQ(s.visibleBandages(), 0);

    // Three more wins over him: back on the list, his card wears the bandage.
    for (int i = 0; i < 3; ++i) {
        // Each start costs battle points, so they are refilled first; otherwise a later round
        // could be refused and never reach the battle scene.
        s.app.game->model().player().UpdateBattlePoint(100);
        // Goes straight to the check-in instead of through the card. The last argument is the
        // scene the player returns to after the fight.
        s.app.game->checkIn().RequestStartBattle("SF", s.gg().opponent, "matchmaking.scene_matchmaking");
        s.frames(30);
        ASSERT_EQ(s.scene(), "battle.scene_battle4");
        support::endFight(s.gg(), {{"win", true}, {"match", 1}, {"critical", 0}, {"continue", 0}});
        s.frames(30);
    }
    // The win through the card plus these three. One win showed no bandage and four show one, so
    // the threshold lies somewhere between.
    EXPECT_EQ(s.game().Player_GetBeatCount(json("300")), 4);
    EXPECT_EQ(s.scene(), "matchmaking.scene_matchmaking");
    EXPECT_EQ(s.visibleBandages(), 1);
    EXPECT_EQ(s.fetches(), fetches);
}

TEST(NeedSpace, ExactlyOneAnswerRunsAndTheBackKeyLeavesTheQuestionOpen) {
    for (const char* answer : {"YES", "NO"}) {
        SCOPED_TRACE(answer);
        StreetApp s;
        // The filled slots' text is part of the question, so finding it tells whether the dialog
        // is still open.
        const auto slots = "Apprentice " + s.fillApprenticeSlots();
        std::vector<std::string> got;
        // Both answers write to one list, so a wrong answer, a double call or both running would
        // each show in the final comparison.
        friends::openNeedSpace(
            s.gg(), s.game(), [&] { got.push_back("YES"); }, [&] { got.push_back("NO"); });
        s.frames(30);
        // Pressed before any answer is given. The question must stay, and since the list later
        // holds the tapped answer alone, the key ran neither callback.
        s.platform().input().queueKey(platform::Key::Back, platform::KeyPhase::Down);
        s.frames(30);
        ASSERT_NE(s.text(slots), nullptr) << "the back key closed the question";
        if (std::string(answer) == "YES") {
            EXPECT_TRUE(s.shot("needspace.png"));
        }
        ASSERT_TRUE(s.tapText(answer));
        s.frames(30);
        EXPECT_EQ(got, std::vector<std::string>{answer});
        EXPECT_EQ(s.text(slots), nullptr);
    }
}

// ---- recruiting on the offer after a won fight ----

using support::ScriptedDialogs;

TEST(Recruiting, ConvinceRollsEvenWithoutThinkingTimeAndABribeWithFullSlotsCanCostNothing) {
    struct Case {
        const char* name;
        double thinking; // ThinkingTime of the action
        double chance;   // ChanceToConvince
        bool fullSlots;
        bool bribe;
        // The expected calls in order. A ThinkingTime of 1.5 gives "thinking 3000" and 2 gives
        // "thinking 4000", so 2000 for each unit; at 0 the thinking dialog is left out.
        std::vector<std::string> dialogs;
        bool recruited;
    };
    // Chances of 1 and 0 make the roll certain either way. The paid bribe succeeds with chance 0,
    // so it doesn't depend on the roll, and with full slots the question about space comes before
    // any payment.
    const Case cases[] = {
        {"convince, won roll, no thinking", 0, 1, false, false, {"success"}, true},
        {"convince, lost roll, no thinking", 0, 0, false, false, {"fail"}, false},
        {"convince, won roll, thinking", 1.5, 1, false, false, {"thinking 3000", "success"}, true},
        {"bribe, full slots, NO", 0, 0, true, true, {"needSpace", "fail"}, false},
        {"bribe, paid", 2, 0, false, true, {"thinking 4000", "success"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StreetApp s;
        auto& gg = s.gg();
        gg.engine.scenes().registerScene("battle.scene_battle4",
                                         [&gg] { return std::make_unique<lib::SceneEx>(gg); });
        // A single band up to level 9999 covers the player, and chance 1 makes sure that a won
        // fight brings an offer.
        gg.gameValues["RecruitingChance"] = json::array({{{"tillLevel", 9999}, {"chance", 1}}});
        gg.gameValues["ChanceToConvince"] = json::array({{{"tillLevel", 9999}, {"chance", c.chance}}});
        gg.gameValues["ThinkingTime"] = {{"Convince", c.thinking}, {"Bribe", c.thinking}};
        s.app.game->model().player().UpdateGold(500, "test");
        if (c.fullSlots) s.fillApprenticeSlots();
        std::vector<std::string> calls;
        // The check-in takes ownership of the dialogs, which log to calls. They answer at once, so
        // the result can be compared right after the action without running frames; false is the
        // NO to the question about space.
        s.app.game->checkIn().setRecruitDialogs(std::make_unique<ScriptedDialogs>(&calls, false));
        const auto rookie = streetFighter("501", s.record()._level);
        s.app.game->checkIn().RequestStartBattle("SF", rookie, "scene_home");
        s.frames(2);
        // The offer belongs to an open ticket, so the fight must have started before the check-out
        // is asked for.
        ASSERT_GE(s.app.game->checkIn().currentTicket(), 0);
        const auto offer = gg.launch.checkOutBattle({{"win", true}, {"healthPercent", 80}, {"match", 1}});
        ASSERT_TRUE(offer.is_object());
        // The two kinds of gold are added up, so the check holds whichever of them the bribe is
        // taken from.
        const auto gold = s.record().gold + s.record().gold_real;
        if (c.bribe)
            s.app.game->checkIn().Bribe(rookie, offer);
        else
            s.app.game->checkIn().Convince(rookie, offer);
        EXPECT_EQ(calls, c.dialogs);
        if (c.bribe) {
            // True when gold was spent, compared with whether the bribe was to succeed: after a NO
            // nothing is spent, and false equals false.
            EXPECT_EQ(s.record().gold + s.record().gold_real < gold, c.recruited)
                << "only a paid bribe costs";
        }
    }
}

// The offer after a won fight, on the game's own card: its Bribe pays on the fight's ticket, the fighter
// thinks it over, and the success dialog's OK adds the apprentice and closes the card.
TEST(Recruiting, TheCardsBribeRunsThroughTheThinkingAndSuccessDialogsAndClosesTheCard) {
    StreetApp s;
    auto& gg = s.gg();
    gg.engine.scenes().registerScene("battle.scene_battle4",
                                     [&gg] { return std::make_unique<lib::SceneEx>(gg); });
    gg.gameValues["RecruitingChance"] = json::array({{{"tillLevel", 9999}, {"chance", 1}}});
    gg.gameValues["ThinkingTime"] = {{"Convince", 1}, {"Bribe", 1}};
    s.app.game->model().player().UpdateGold(500, "test");
    const auto rookie = streetFighter("501", s.record()._level);
    s.app.game->checkIn().RequestStartBattle("SF", rookie, "scene_home");
    s.frames(60); // into the fight's scene, where the offer comes
    const auto offer = gg.launch.checkOutBattle({{"win", true}, {"healthPercent", 80}, {"match", 1}});
    ASSERT_TRUE(offer.is_object());
    gg.opponent = rookie;
    bool closed = false;
    auto& cards = s.app.game->opponentCards();
    // The card in this mode offers Convince and Bribe. onClosed is how the test learns that the
    // card really went, separately from the box reporting itself gone.
    auto box = cards.openOpponentDataDialog(
        rookie, std::string("PossibleApprentice"), offer,
        {.onClosed = [&] { closed = true; }, .eventToClose = "closeOpponentView"});
    s.frames(40);
    auto card = cards.cardOf(*box);
    ASSERT_TRUE(card);
    ASSERT_TRUE(card->getButton("Convince") && card->getButton("Bribe _Button"));
    EXPECT_TRUE(s.shot("recruitcard.png"));
    // Read before the tap, because the payment is checked with no further frames in between, ahead
    // of the fighter's thinking.
    const auto gold = s.record().gold + s.record().gold_real;
    s.tapObject(*card->getButton("Bribe _Button")->group);
    EXPECT_LT(s.record().gold + s.record().gold_real, gold) << "paid on the fight's ticket";
    platform::DisplayObject* ok = nullptr;
    // The condition also stores the button it finds, so the wait ends with ok set or fails at its
    // time limit.
    ASSERT_TRUE(
        s.until([&] { return (ok = support::findByName(s.platform().display(), "recruitsuccess.button")); }));
    EXPECT_FALSE(closed) << "the card waits for the dialogs";
    s.frames(60 * 6); // the count ends
    // Looked up again instead of reusing the earlier raw pointer, since hundreds of frames have
    // run and the dialog may have rebuilt its button.
    ok = support::findByName(s.platform().display(), "recruitsuccess.button");
    ASSERT_TRUE(ok);
    s.tapObject(*ok);
    s.frames(60);
    EXPECT_TRUE(box->isGone());
    EXPECT_TRUE(closed);
    // The rewards of the fight's ticket bring the apprentice.
    s.game().Matchmaking_GetRewards(s.app.game->checkIn().currentTicket(), json{{"win", true}});
    // Asked only after the ticket's rewards are claimed: accepting the offer marks the fighter,
    // and the booking is what makes him an apprentice.
    EXPECT_TRUE(s.game().Player_isApprentice(json("501")));
}

} // namespace
