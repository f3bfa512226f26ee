/*
 * Plays fights through the battle scene and checks them from three sides. One test runs the same
 * seeded script through the headless runner and then through the scene, and compares the result,
 * the mode calls and the blows. Another swaps in a recording renderer, watches each frame for
 * pictures that appear without having been requested, and checks that their holds end when the
 * scene is left. The others wait on the controller's state to reach chosen moments and take a
 * screenshot there; their steps depend on order, since each wait begins where the last one
 * stopped.
 */
#include "scenefixture.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <vector>

namespace {

using battle::BattleState;
using battle::FightScript;
using battle::TapPlan;
using battletest::SceneFixture;

// The mode's hooks among what the runner logs.
std::vector<std::string> modeHooks(const std::vector<std::string>& calls) {
    // Turns the runner's log into the list the scene is expected to produce: two entries are
    // dropped and one may be added. For example, {"offerContinue", "getRewards", "x"} becomes
    // {"getRewards", "getTips", "x"}.
    std::vector<std::string> out;
    for (const auto& c : calls)
        if (c != "offerContinue" && c != "recruitOffer") out.push_back(c);
    // The result dialog's OK asks for a tip before it leaves.
    if (out.size() >= 2 && out[out.size() - 2] == "getRewards") out.insert(out.end() - 1, "getTips");
    return out;
}

// One scripted fight with the player's state before it. Both the runner and the scene are set up
// from the same entry, so a new field has to be applied to both.
struct Replay {
    const char* name;
    FightScript script;
    double rage = 0;           // the player's rage meter at the start
    const char* achievement{}; // a move achievement the player has received
};

FightScript scripted(std::uint64_t seed) {
    FightScript s;
    s.seed = seed;
    s.taps = {
        {TapPlan::Kind::At, 300}, {TapPlan::Kind::Critical}, {TapPlan::Kind::Early}, {TapPlan::Kind::None}};
    // Forty taps follow the four fixed ones. Multiples of 3 are Critical; the others are At with
    // 100 * (i % 7), so i = 1 gives 100, i = 7 gives 0 and i = 13 gives 600.
    for (int i = 0; i < 40; ++i)
        s.taps.push_back({i % 3 == 0 ? TapPlan::Kind::Critical : TapPlan::Kind::At, 100.0 * (i % 7)});
    return s;
}

std::vector<Replay> replays() {
    std::vector<Replay> out;
    out.push_back({"a plain knock-out", scripted(7)});
    Replay slot{"a slot with a bonus plate", scripted(11), 0.999, "dol_01"};
    slot.script.reelTouches = {20, 10};
    out.push_back(slot);
    Replay skip{"a skip", scripted(23)};
    skip.script.skipAtExchange = 3;
    skip.script.tapOpening = true;
    out.push_back(skip);
    return out;
}

// An opponent who lasts a dozen exchanges.
game::FightParameters rival() {
    return battletest::fighter({{"Boxing", 60}, {"Karate", 50}, {"Jujutsu", 40}},
                               {{"Stamina", 1500}, {"Standing Strength", 40}, {"Defense", 40}}, 20, "1");
}

// The same seeds and the same taps give the same fight headless and on the screen.
TEST(SceneBattle4, PlaysTheFightTheHeadlessRunnerPlays) {
    for (const auto& r : replays()) {
        SCOPED_TRACE(r.name);
        // The scene gets the script's own seed; with different seeds the two fights could not be
        // compared blow by blow.
        SceneFixture s({.seed = r.script.seed});
        if (r.achievement) s.player().UnlockAchievement(r.achievement);
        // The player's meter is set in percent while the runner's model takes the fraction, so
        // 0.999 is 99.9 here and 0.999 there.
        s.player().SetRageRate(100 * r.rage);

        auto& gg = s.gg();
        const auto tables = battle::loadBattleTables(gg.json, gg.gameValues);
        battle::FightSetup setup;
        // Read after the achievement is unlocked and before the fight on the screen starts, so
        // that fight cannot have changed the profile yet.
        setup.player = s.player().GetFightParameters();
        setup.opponent = rival();
        setup.setting = battle::BattleSetting::fromJson(SceneFixture::setting());
        setup.type = "FY";
        battle::FightRunner runner(setup, tables, gg.gameValues, r.script);
        runner.model().rage.rage = r.rage;
        if (r.achievement)
            runner.model().achievementMoves[r.achievement] = s.player()
                                                                 .GetAchievementRewardInfo(r.achievement)
                                                                 .value_or(nlohmann::json())
                                                                 .value("move", "");
        const auto& headless = runner.run();
        ASSERT_TRUE(headless.closed);

        s.start(rival());
        std::vector<battle::BlowRecord> blows;
        // Registered before play() drives the fight, because blows that land without an observer
        // would be missing from the comparison.
        s.controller().setBlowObserver([&](const battle::BlowRecord& b) { blows.push_back(b); });
        ASSERT_TRUE(s.play(r.script)) << "the fight on the screen did not end";

        EXPECT_EQ(s.closed->dump(), runner.controller().result().toJson().dump());
        EXPECT_EQ(s.closed->contains("bonusDollar"), r.achievement != nullptr);
        EXPECT_EQ(s.calls, modeHooks(headless.calls));
        // Fatal on a mismatch, since the loop below indexes the headless blows by the count of the
        // scene's.
        ASSERT_EQ(blows.size(), headless.blows.size());
        for (std::size_t i = 0; i < blows.size(); ++i)
            EXPECT_EQ(battletest::blowLine(blows[i]), battletest::blowLine(headless.blows[i]))
                << "blow " << i;
    }
}

// Records the pictures the fight asks to be readied, and the holds that keep them.
class PreparingRenderer final : public platform::Renderer {
public:
    PreparingRenderer(std::set<std::string>& prepared, std::vector<std::weak_ptr<const void>>& holds)
        : prepared_(prepared), holds_(holds) {}
    void render(const platform::Display&) override {}
    // The caller gets the only strong reference and the list keeps a weak one, so an entry expires
    // when the last copy of its hold is dropped. A path requested twice is one entry in the set
    // but two holds.
    PictureHold prepare(const std::string& path, platform::BaseDirectory) override {
        prepared_.insert(path);
        auto hold = std::make_shared<const int>(0);
        holds_.push_back(hold);
        return hold;
    }

private:
    // References to the test's own containers: the platform takes over the renderer, yet the test
    // still has to read what was recorded.
    std::set<std::string>& prepared_;
    std::vector<std::weak_ptr<const void>>& holds_;
};

// With held true no hold may have expired; with false all must have. An empty list passes either
// way, so the caller first checks that there are holds.
bool allHeld(const std::vector<std::weak_ptr<const void>>& holds, bool held) {
    return std::all_of(holds.begin(), holds.end(), [&](const auto& h) { return h.expired() != held; });
}

// Stops at a hidden or fully transparent object, so a visible picture inside a hidden group does
// not count as shown.
void shownPictures(const platform::DisplayObject& o, std::set<std::string>& out) {
    if (!o.isVisible() || o.alpha() <= 0) return;
    if (o.kind() == platform::DisplayObject::Kind::Image)
        out.insert(static_cast<const platform::Image&>(o).path());
    if (o.kind() == platform::DisplayObject::Kind::Group)
        for (const auto& c : static_cast<const platform::Group&>(o).children())
            if (c) shownPictures(*c, out);
}

// Every picture that first shows during the exchanges was asked to be decoded before them, so that none is
// still being decoded when it appears; they are kept ready while the fight runs, and let go when it is left.
TEST(SceneBattle4, ReadiesThePicturesOfItsExchangesBeforeTheFirst) {
    SceneFixture s({.seed = 7});
    std::set<std::string> prepared, before, late;
    std::vector<std::weak_ptr<const void>> holds;
    // Installed before the fight starts, so that requests made while the scene is being set up are
    // recorded too.
    s.f.game->platform().setRenderer(std::make_unique<PreparingRenderer>(prepared, holds));
    bool exchanging = false, over = false;
    auto watch = s.f.game->platform().onEnterFrame([&](double) {
        auto* scene = s.scene();
        if (!scene || over) return;
        const auto state = scene->controller().state();
        // Stays true once the first exchange has been drawn, so later returns to other states
        // still count as exchanging.
        exchanging = exchanging || state == BattleState::processDrawing;
        over = state == BattleState::processGameOver;
        std::set<std::string> shown;
        shownPictures(s.display().stage(), shown);
        // Pictures seen before the first exchange need no request. After it, a picture is late if
        // it was neither seen then nor requested by the frame in which it shows.
        for (const auto& p : shown)
            if (!exchanging)
                before.insert(p);
            else if (!before.contains(p) && !prepared.contains(p))
                late.insert(p);
    });
    s.start(rival());
    ASSERT_TRUE(s.play(scripted(7)));
    // Without both flags the watch would have covered no exchanges or not reached the end, and an
    // empty late set would prove nothing.
    EXPECT_TRUE(exchanging && over);
    EXPECT_THAT(late, ::testing::IsEmpty());
    EXPECT_TRUE(prepared.contains("data/image/effect/tfm_cmnhit00.png"));
    EXPECT_TRUE(prepared.contains("data/ui/number_9.png"));
    ASSERT_FALSE(holds.empty());
    EXPECT_TRUE(allHeld(holds, true));
    auto& scenes = s.f.game->platform().scenes();
    scenes.registerScene("test.away", [] { return std::make_unique<platform::Scene>(); });
    scenes.gotoScene("test.away");
    ASSERT_TRUE(s.until([&] { return scenes.currentSceneName() == "test.away" && !scenes.inTransition(); }));
    EXPECT_TRUE(allHeld(holds, false));
}

} // namespace

namespace {

// Runs frames until the player's tap window has charged to at least the share.
bool chargeTo(SceneFixture& s, double share) {
    // Waits through the opponent's attacks, as only an open window of the player's counts. A
    // missing percent is taken as 0.
    return s.until([&] {
        const auto& tap = s.controller().tap();
        return s.controller().state() == BattleState::processDrawing &&
               tap.attacker() == battle::Side::Player && tap.windowOpen() && tap.percent.value_or(0) >= share;
    });
}

TEST(SceneBattle4Screens, TheFightFromItsOpeningToTheKnockOut) {
    SceneFixture s({.seed = 11});
    s.player().UnlockAchievement("dol_01");
    s.start(rival());
    s.frames(40); // the backdrops slide apart
    EXPECT_TRUE(s.shot("battle_opening"));

    ASSERT_TRUE(s.untilState(BattleState::processDraw, 60 * 10));
    ASSERT_TRUE(chargeTo(s, 0.6));
    EXPECT_TRUE(s.shot("battle_windup_charging"));
    EXPECT_GT(s.scene()->exchangeView().powerMeter->powerMeterRatio, 0.5);

    // A tap in the critical window: the reaction shakes, flashes and shows the critical effect.
    ASSERT_TRUE(s.until([&] { return s.controller().tap().criticalOpened; }));
    s.tap(s.stagePoint());
    ASSERT_TRUE(s.untilState(BattleState::processDamaging));
    s.frames(14);
    EXPECT_TRUE(s.shot("battle_critical_reaction"));

    s.player().SetRageRate(100);
    ASSERT_TRUE(s.untilState(BattleState::processSlotmachine));
    s.frames(20);
    EXPECT_TRUE(s.shot("battle_reel_spinning"));

    // Skipped to the end: the stage slides the loser's half away.
    ASSERT_TRUE(s.untilState(BattleState::processDraw));
    // Pressed only after the fight has come back from the reel to a new draw.
    s.tapObject(*s.scene()->hud().bar->skipBattleButton->group);
    ASSERT_TRUE(s.untilState(BattleState::processWaitVoice));
    s.frames(50);
    EXPECT_TRUE(s.shot("battle_skip_fade"));
}

TEST(SceneBattle4Screens, TheKnockOutSlide) {
    SceneFixture s({.seed = 7});
    s.start(SceneFixture::opponent());
    battle::FightScript script;
    script.taps.assign(20, {TapPlan::Kind::Critical});
    battle::FightScriptPlayer player(script);
    // The script player only says when to tap; the touch itself goes through the stage, as a
    // player's would.
    ASSERT_TRUE(s.until([&] {
        const auto t = player.next(s.controller(), 1);
        if (t.tapLayer) s.touch(s.stagePoint());
        return s.controller().state() == BattleState::processWaitVoice;
    }));
    s.frames(15);
    EXPECT_TRUE(s.shot("battle_knockout_slide"));
}

TEST(SceneBattle4Screens, LetterboxedOnATallerAndAWiderScreen) {
    // Against 640 x 960 the first size is taller and the second wider, so the spare space falls
    // above and below or at the sides.
    for (auto [w, h, name] :
         {std::tuple{640, 1136, "battle_letterbox_tall"}, std::tuple{800, 960, "battle_letterbox_wide"}}) {
        SceneFixture s({.seed = 3, .screenWidth = w, .screenHeight = h});
        s.start(rival());
        ASSERT_TRUE(s.untilState(BattleState::processDraw, 60 * 10));
        ASSERT_TRUE(chargeTo(s, 0.3));
        EXPECT_TRUE(s.shot(name));
    }
}

} // namespace
