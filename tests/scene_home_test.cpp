#include "game/jsonfields.h"
#include "gym.h"
#include "lib/audio.h"
#include "pane/hudappfixture.h"
#include "pane/levelup.h"
#include "pane/levelup_effect.h"
#include "pane/shortcutmenu.h"
#include "profile/fpititle.h"
#include "scene_home.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

using app::HomeAction;
namespace jf = game::jsonfields;

// The route on fake tutorial states: the steps that fire and the ones that hold.
struct RouteCase {
    std::set<std::string> fires, holds;
    bool trophy = false, review = false;
    HomeAction expected;
    bool stopsListening = false;
};

TEST(HomeRoute, TakesTheFirstStepThatApplies) {
    const RouteCase cases[] = {
        {{"1stHomeScreen", "2ndHomeScreen"}, {}, false, false, HomeAction::Welcome},
        {{}, {"1stTournamentNotFinished", "1stStreetFightFinished"}, false, false, HomeAction::QuestOnly},
        // The trophy comes before every training step.
        {{"3rdHomeScreen", "1stFinishTraining"},
         {"1stBoughtTraining"},
         true,
         false,
         HomeAction::ChallengeOnly},
        {{}, {"1stBoughtTraining", "TrainingScreenLocked"}, false, false, HomeAction::None},
        {{}, {"1stBoughtTraining"}, false, false, HomeAction::TrainingOnly},
        {{}, {"1stUpgradedTraining"}, false, false, HomeAction::StrictTrainingOnly},
        {{}, {"1stUpgradedTraining", "1stTrainingFinished"}, false, true, HomeAction::Review},
        {{"4thHomeScreen"}, {}, false, false, HomeAction::BattleOnly, true},
        {{}, {"1stLeague", "LeagueLocked"}, false, false, HomeAction::None},
        {{}, {}, false, false, HomeAction::None},
    };
    for (const auto& c : cases) {
        std::vector<HomeAction> applied;
        bool stopped = false;
        app::HomeRouteChecks checks{
            .apply = [&](HomeAction a) { applied.push_back(a); },
            .fire = [&](std::string_view s, HomeAction) { return c.fires.contains(std::string(s)); },
            .holds = [&](std::string_view s) { return c.holds.contains(std::string(s)); },
            .trophy14Receivable = [&] { return c.trophy; },
            .timeToReview = [&] { return c.review; },
            .onFourthHomeScreen = [&] { stopped = true; },
        };
        const auto got = app::homeRoute(checks);
        EXPECT_EQ(got, c.expected) << static_cast<int>(c.expected);
        EXPECT_EQ(stopped, c.stopsListening);
        // A fired step leaves its action to the step's continuation.
        const bool fired = c.expected == HomeAction::Welcome || c.stopsListening;
        EXPECT_EQ(applied.size(), fired || got == HomeAction::None ? 0u : 1u);
    }
}

TEST(GymPan, StepsByQuartersForthAndBack) {
    EXPECT_EQ(app::gymPanOffset(10, 0), 0);
    EXPECT_EQ(app::gymPanOffset(10, 29999.9), 10.75);
    EXPECT_EQ(app::gymPanOffset(10, 30000), 10.75);
    EXPECT_EQ(app::gymPanOffset(10, 60000), 0);
    const double mid = app::gymPanOffset(10, 15000);
    EXPECT_EQ(mid * 4, std::floor(mid * 4)) << "quarter pixels";
    EXPECT_EQ(app::gymPanOffset(0, 1000), 0);
}

// Visible images of that file on the stage, in drawing order.
void findImages(const platform::DisplayObject& o, const std::string& path,
                std::vector<const platform::Image*>& out) {
    if (!o.isVisible()) return;
    if (auto* image = dynamic_cast<const platform::Image*>(&o); image && image->path() == path)
        out.push_back(image);
    if (auto* group = dynamic_cast<const platform::Group*>(&o))
        for (const auto& child : group->children())
            if (child) findImages(*child, path, out);
}

// The texts under an object, in drawing order.
void textsIn(const platform::DisplayObject& o, std::vector<const platform::Text*>& out) {
    if (auto* text = dynamic_cast<const platform::Text*>(&o)) out.push_back(text);
    if (auto* group = dynamic_cast<const platform::Group*>(&o))
        for (const auto& child : group->children())
            if (child) textsIn(*child, out);
}

struct Home : hudtest::HudApp {
    void SetUp() override {
        app::registerHome(gg(), game->game(), game->model());
        startPlaying();
    }
    std::shared_ptr<pane::FullFooter> menu;
    // The last OK icon on screen: the newest box's.
    bool tapOk() {
        advanceMs(400); // the box has finished opening
        std::vector<const platform::Image*> found;
        findImages(platform().display().stage(), "data/ui/ok.png", found);
        if (found.empty()) return false;
        tap(found.back()->contentBounds().center());
        advanceMs(600);
        return true;
    }
    int openBoxes() { return gg().toolkit.ui.bModalDialogBoxOpend; }
    // The home menu's buttons that take a touch, in the grid's order.
    std::vector<std::string> lit() {
        std::vector<std::string> on;
        for (const char* id : {"BUSINESS", "QUEST", "BATTLE", "TRAINING", "NEWS", "FRIENDS", "CUSTOM",
                               "CHALLENGE", "DEALER", "OPTION"}) {
            auto* b = support::findByName(platform().display(), std::string("menu.") + id);
            EXPECT_TRUE(b) << id;
            if (b && b->hasTouchListeners()) on.push_back(id);
        }
        return on;
    }
};

// A brand-new player comes home to the welcome dialog; after OK only QUEST (and OPTION) is on, under the
// arrow, and the header's buttons are off until the hub is left.
TEST_F(Home, ANewPlayerIsWelcomedAndLedToQuest) {
    go("scene_home");
    advanceMs(600);
    ASSERT_EQ(scene(), "scene_home");
    EXPECT_EQ(openBoxes(), 1) << "the welcome dialog";
    EXPECT_TRUE(shot("home_welcome.png"));
    ASSERT_TRUE(tapOk());
    EXPECT_EQ(openBoxes(), 0);
    frames(5);
    EXPECT_EQ(lit(), (std::vector<std::string>{"QUEST", "OPTION"}));
    EXPECT_TRUE(shot("home_newplayer.png"));
    // Under the QUEST arrow a tap on News leads nowhere.
    tap(support::findByName(platform().display(), "menu.NEWS")->contentBounds().center());
    advanceMs(300);
    EXPECT_EQ(scene(), "scene_home");
    // The gym pans while the hub is shown.
    ASSERT_TRUE(gg().TheGym);
    const auto before = gg().TheGym->windowLeft();
    advanceMs(3000);
    EXPECT_NE(gg().TheGym->windowLeft(), before);
    const auto gym = gg().TheGym;
    go("test.scene_plain");
    EXPECT_FALSE(gym->group->isVisible()) << "parked";
    go("scene_home");
    EXPECT_EQ(gg().TheGym, gym) << "one gym for the app";
    EXPECT_TRUE(gym->group->isVisible());
}

// The rank title under the header shows the current rank, follows a rank change, and opens the rank detail
// with the points bar and the rank items owned.
TEST_F(Home, TheRankTitleFollowsTheRankAndOpensTheRankDetail) {
    go("scene_home");
    advanceMs(600);
    ASSERT_TRUE(tapOk()) << "the welcome dialog";
    auto& d = platform().display();
    const auto& titles = game->game().displayTable("ranktitleClient");
    auto* title = dynamic_cast<platform::Group*>(support::findByName(d, "home.rankTitle"));
    ASSERT_TRUE(title);
    auto shows = [&](std::int64_t rank) {
        const auto images = support::findImages(*title, "data/image/rank/");
        return images.size() == 1 && images[0]->path() == profile::rankTitlePicture(titles, rank);
    };
    auto placed = [&] {
        const auto box = title->contentBounds();
        const double headerBottom = gg().playerStatsView->y() + gg().playerStatsView->getFrameHeight();
        EXPECT_NEAR(std::max(box.width(), box.height()), 150, 0.5) << "fitted into 150 by 150";
        EXPECT_LE(std::min(box.width(), box.height()), 150.5);
        EXPECT_NEAR(box.xMin, d.screenOriginX(), 0.5);
        EXPECT_NEAR(box.yMin, headerBottom, 0.5);
    };
    EXPECT_TRUE(shows(player().GetCurrentRank()));
    placed();
    // Back to front: gym, fighter, rank title, then the rest.
    const auto* hub = title->parent();
    ASSERT_TRUE(hub);
    const auto* fighters = support::findByName(d, "home.fighters");
    ASSERT_TRUE(fighters);
    EXPECT_LT(*hub->indexOf(*gg().TheGym->group), *hub->indexOf(*fighters));
    EXPECT_EQ(*hub->indexOf(*fighters) + 1, *hub->indexOf(*title));
    EXPECT_EQ(*hub->indexOf(*title) + 5, hub->children().size())
        << "under the drink list, the stats box, the graph and the menu";
    EXPECT_TRUE(shot("home_ranktitle.png"));

    const auto rank = player().GetCurrentRank();
    ASSERT_TRUE(player().AddRankItem("gen_004", 1));
    ASSERT_GT(player().GetCurrentRank(), rank);
    frames(2);
    EXPECT_TRUE(shows(player().GetCurrentRank())) << "refreshed on the next frame";
    placed();

    const auto box = title->contentBounds();
    tap(box.center());
    advanceMs(600);
    ASSERT_EQ(openBoxes(), 1) << "the rank detail";
    const auto total = player().GetTotalRankItemPoint();
    const auto next = game->game().RankTitle_GetRankInfo(game->game().RankTitle_GetRankFromPoint(total) + 1);
    ASSERT_TRUE(next);
    EXPECT_FALSE(support::findTexts(d, std::to_string(total) + "/" + std::to_string(next->range)).empty())
        << "the points bar";
    // The item owned, its name laid out word by word.
    EXPECT_FALSE(support::findTexts(d, "Badge").empty()) << gg().Localizer.localize("gen_004");
    EXPECT_FALSE(support::findTexts(d, "+100").empty());
    EXPECT_FALSE(support::findTexts(d, "Own:1").empty());
    EXPECT_TRUE(shot("home_rankdetail.png"));
}

// Each menu tile's caption stands in the band at the bottom of its picture that the picture keeps clear.
TEST_F(Home, TheMenuCaptionsStandClearOfTheirPictures) {
    go("scene_home");
    advanceMs(600);
    std::ifstream in(support::sourceDir() / "data" / "images.manifest.json");
    std::map<std::string, nlohmann::json> manifest;
    const auto all = nlohmann::json::parse(in);
    for (const auto& entry : all.at("images"))
        manifest[entry.at("path")] = entry;
    int tiles = 0;
    for (const char* id : {"BUSINESS", "QUEST", "BATTLE", "TRAINING", "NEWS", "FRIENDS", "CUSTOM",
                           "CHALLENGE", "DEALER", "OPTION"}) {
        SCOPED_TRACE(id);
        auto* button = dynamic_cast<platform::Group*>(
            support::findByName(platform().display(), std::string("menu.") + id));
        ASSERT_TRUE(button);
        const platform::Image* picture = nullptr;
        for (const auto* image : support::findImages(*button, "data/ui/"))
            if (manifest.contains(image->path()) && manifest[image->path()].value("style", "") == "icon")
                picture = image;
        ASSERT_TRUE(picture);
        const auto& entry = manifest[picture->path()];
        const auto box = picture->contentBounds();
        const double clear =
            entry.value("captionRoom", 0.0) * box.height() / entry.at("height").get<double>();
        std::vector<const platform::Text*> captions;
        textsIn(*button, captions);
        ASSERT_EQ(captions.size(), 1u);
        const auto caption = captions[0]->contentBounds();
        EXPECT_GE(caption.yMin, box.yMax - clear - 0.5) << "the caption's top in the clear band";
        EXPECT_LE(caption.yMax, box.yMax + 0.5);
        ++tiles;
    }
    EXPECT_EQ(tiles, 10);
}

// The level-up run on the virtual clock: two queued level-ups play two flashes and two summaries, onDone
// runs once after the second; the music is silenced for the jingle but the player's volume stays.
TEST_F(Home, LevelUpsPlayOneAfterAnotherAndKeepTheMusicVolume) {
    gg().audio.SetBGMVolume(0.6);
    // The lesson after the last summary has been given already, so onDone follows the last OK at once.
    gg().Tutorial->is("1stLevelUp");
    gg().Tutorial->forceCloseDialogBox();
    advanceMs(600);
    auto& events = platform().events();
    events.dispatch("game_level_up",
                    {{"level", 4},
                     {"deltas", {{"dStamina", 2}, {"dBattlePoint", 1}, {"dBonusPoint", 3}, {"dLevel", 1}}}});
    events.dispatch("game_level_up",
                    {{"level", 5},
                     {"deltas", {{"dStamina", 0}, {"dBattlePoint", 0}, {"dBonusPoint", 9}, {"dLevel", 3}}}});
    auto& effect = *game->header().popUps().level_upEffect;
    ASSERT_TRUE(effect.isLevelUp());
    int done = 0;
    std::vector<std::string> phases;
    auto sub =
        events.subscribe("level_up_effect", [&](const nlohmann::json& e) { phases.push_back(e["phase"]); });
    effect.onLevelUp([&] { ++done; });
    advanceMs(1000);
    EXPECT_TRUE(effect.isLevelUp()) << "during the flash";
    EXPECT_EQ(openBoxes(), 0);
    advanceMs(3600);
    EXPECT_EQ(openBoxes(), 1) << "the first summary";
    EXPECT_EQ(phases, (std::vector<std::string>{"began", "ended"}));
    EXPECT_FALSE(support::findTexts(platform().display(), "+2").empty()) << "Max Energy";
    advanceMs(400);
    EXPECT_TRUE(shot("levelup_summary.png"));
    ASSERT_TRUE(tapOk());
    EXPECT_EQ(done, 0);
    advanceMs(4600);
    EXPECT_FALSE(effect.isLevelUp());
    EXPECT_FALSE(support::findTexts(platform().display(), "8").empty()) << "5 to 8";
    ASSERT_TRUE(tapOk());
    advanceMs(600);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(gg().audio.bgmVolumeSetting(), 0.6);
    EXPECT_FALSE(gg().audio.bgmDucked());
    // An empty queue calls onDone at once.
    effect.onLevelUp([&] { ++done; });
    EXPECT_EQ(done, 2);
}

// A new fighter's first level-up, through the model: its energy maximum already lies above the level's row,
// so the summary names the battle points alone, and the header keeps the full maximum.
TEST_F(Home, TheFirstLevelUpShowsOnlyTheMaximumThatRose) {
    gg().Tutorial->is("1stLevelUp");
    gg().Tutorial->forceCloseDialogBox();
    advanceMs(600);
    const double energy = player().record().stamina.maximum();
    ASSERT_EQ(player().UpdateExp(15), 1);
    auto& effect = *game->header().popUps().level_upEffect;
    effect.onLevelUp({});
    advanceMs(5000);
    ASSERT_EQ(openBoxes(), 1);
    EXPECT_TRUE(support::findTexts(platform().display(), "Max Energy").empty());
    EXPECT_FALSE(support::findTexts(platform().display(), "Max Battle Point").empty());
    EXPECT_FALSE(support::findTexts(platform().display(), " +1").empty());
    EXPECT_TRUE(shot("levelup_first.png"));
    EXPECT_EQ(player().record().stamina.maximum(), energy);
    ASSERT_TRUE(tapOk());
}

// From the summary the player spends every point in the skill-point dialog: the commit takes the points
// and raises the skills, and having no point left closes the summary and ends the run.
TEST_F(Home, ALevelUpLeadsThroughTheSummaryToTheSkillPointDialog) {
    // The lessons on the way have been given already.
    for (const char* step : {"1stLevelUp", "1stLevelUpDialogOpened", "1stLevelUpDialogClosed"}) {
        gg().Tutorial->is(step);
        gg().Tutorial->forceCloseDialogBox();
        advanceMs(600);
    }
    player().UpdateBonusPoint(2);
    const auto before = game->game().Player_GetCurrentFightingSkills().self;
    platform().events().dispatch(
        "game_level_up",
        {{"level", 1},
         {"deltas", {{"dStamina", 1}, {"dBattlePoint", 1}, {"dBonusPoint", 2}, {"dLevel", 1}}}});
    auto& effect = *game->header().popUps().level_upEffect;
    int done = 0;
    effect.onLevelUp([&] { ++done; });
    advanceMs(5000);
    auto allocate = support::findTexts(platform().display(), "Allocate SP");
    ASSERT_FALSE(allocate.empty());
    tap(allocate.back()->contentBounds().center());
    advanceMs(600);
    ASSERT_EQ(openBoxes(), 2) << "the dialog over the summary";
    auto pts = support::findTexts(platform().display(), "2/2");
    EXPECT_FALSE(pts.empty()) << "points / max";
    std::vector<const platform::Image*> plus;
    findImages(platform().display().stage(), "data/ui/plus.png", plus);
    ASSERT_EQ(plus.size(), 5u);
    tap(plus[0]->contentBounds().center()); // Boxing
    tap(plus[0]->contentBounds().center());
    frames(2);
    EXPECT_FALSE(support::findTexts(platform().display(), "0/2").empty());
    EXPECT_TRUE(shot("skillpoint_dialog.png"));
    ASSERT_TRUE(tapOk());
    advanceMs(1000);
    EXPECT_EQ(openBoxes(), 0) << "no point left closes the summary";
    EXPECT_EQ(done, 1);
    EXPECT_EQ(game->game().Player_GetCurrentFightingSkills().self.at("Boxing"), before.at("Boxing") + 2);
    EXPECT_EQ(jf::integer(game->game().Player_GetPlayerStats(), "bonusPoints"), 0);
}

TEST(SkillPointPreview, BarTextAndExperience) {
    EXPECT_EQ(pane::previewText(12, 15), "12/15");
    EXPECT_EQ(pane::previewText(20, 15), "20/-");
    EXPECT_EQ(pane::experienceText(0, 0, 100), "0/0");
    EXPECT_EQ(pane::experienceText(1234.7, 1000.2, 1'000'000), "1,234/2,234");
    EXPECT_EQ(pane::experienceText(500, 0, 500), "MAX");
}

TEST(SkillPointPreview, StopsAtTheFirstMoveNotReached) {
    using pane::MoveStep;
    auto needs = [](int have, int need, bool unlocked = false) {
        return MoveStep{"m", 1, {{{">=", have, need}}}, unlocked};
    };
    std::vector<MoveStep> moves{needs(10, 10, true), needs(10, 20), needs(10, 40)};
    moves[1].level = 2;
    auto p = pane::nextMoveProgress(moves, 5);
    EXPECT_EQ(p.move, 1u);
    EXPECT_DOUBLE_EQ(p.fraction, 0.75);
    EXPECT_EQ(p.target, 20);
    p = pane::nextMoveProgress(moves, 100);
    EXPECT_EQ(p.move, 2u) << "every move passed: the last";
    EXPECT_EQ(p.fraction, 1);
    // A move without a condition counts by its unlock alone.
    EXPECT_EQ(pane::nextMoveProgress({MoveStep{"x", 1, {}, false}}, 3).fraction, 0);
}

TEST(LevelUpSummary, RowsForRaisedMaximaOnly) {
    EXPECT_EQ(pane::summaryRows({{"dStamina", 0}, {"dBattlePoint", 2}}).size(), 1u);
    EXPECT_TRUE(pane::summaryRows({{"dStamina", 0}, {"dBattlePoint", 0}, {"dBonusPoint", 5}}).empty());
    EXPECT_STREQ(pane::summaryRows({{"dStamina", 3}, {"dBattlePoint", 2}})[0].label, "Max Energy");
}

} // namespace

namespace {

// The model's 15-second tick, after a day change on the clock, pops the day's bonus up over the hub; OK
// closes it and books nothing more.
TEST_F(Home, ADayLaterTheLoginBonusPopsUp) {
    go("scene_home");
    advanceMs(600);
    ASSERT_TRUE(tapOk()) << "the welcome dialog";
    advanceMs(15000);
    ASSERT_GT(player().record().login.firstTime, 0) << "the first check of the day count";
    EXPECT_EQ(openBoxes(), 0);
    const auto dollars = player().record().dollar;
    clock->shiftWallClock(game::LoginRecord::kDay * 1000);
    advanceMs(15000);
    EXPECT_EQ(openBoxes(), 1);
    EXPECT_FALSE(support::findTexts(platform().display(), "Daily Bonus").empty());
    EXPECT_FALSE(support::findTexts(platform().display(), "1 straight day:").empty());
    EXPECT_FALSE(support::findTexts(platform().display(), "x500").empty());
    EXPECT_EQ(player().record().dollar, dollars + 500);
    EXPECT_TRUE(shot("home_login_bonus.png"));
    ASSERT_TRUE(tapOk());
    EXPECT_EQ(openBoxes(), 0);
    advanceMs(15000);
    EXPECT_EQ(openBoxes(), 0) << "the same day pays once";
    EXPECT_EQ(player().record().dollar, dollars + 500);
}

} // namespace
