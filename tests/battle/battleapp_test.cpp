#include "app.h"
#include "battle/fightrunner.h"
#include "battlefixture.h"
#include "support/harness.h"

#include <gtest/gtest.h>

namespace {

// A fight on the frames of a running App, with the tables and tuning the App loaded and the player's own
// fighter as the model builds it.
TEST(BattleInTheApp, AFightRunsOnTheAppsFramesWithItsTablesAndThePlayersFighter) {
    support::Harness h;
    platform::PlatformOptions options;
    options.dirs = h.dirs();
    auto clock = std::make_unique<platform::VirtualClock>();
    auto* virtualClock = clock.get();
    options.clock = std::move(clock);
    options.httpTransport = std::make_unique<platform::FakeHttpTransport>();
    app::App game(std::move(options), h.settings());
    auto& gg = game.gameGlobal();

    const auto tables = battle::loadBattleTables(gg.json, gg.gameValues);
    EXPECT_EQ(tables.moves.size(), 61u);
    EXPECT_GT(tables.patterns.size(), 200u);

    // The fighter a new player makes, with trained values.
    game.model().player()._SetMember(
        {{"team", {{{"id", "pc_box"}, {"equippedAccessories", nlohmann::json::array()}}}},
         {"physicalData",
          {{"self",
            {{"Stamina", 600}, {"Standing Strength", 60}, {"Ground Strength", 40}, {"Defense", 50}}}}},
         {"fightingSkills",
          {{"self", {{"Boxing", 80}, {"KungFu", 30}, {"Wrestling", 20}, {"Jujutsu", 20}, {"Karate", 40}}}}}});
    battle::FightSetup setup;
    setup.player = game.model().player().GetFightParameters();
    setup.opponent = battletest::fighter({{"Boxing", 30}, {"Karate", 20}},
                                         {{"Stamina", 200}, {"Defense", 20}}, 5, "npcAI_5");
    setup.setting =
        battle::BattleSetting::fromJson({{"allowedSkills", battletest::allSkills()},
                                         {"allowedPositions", {{"Standing", true}, {"Ground", true}}}});
    setup.type = "FY";
    battle::FightScript script;
    script.seed = 99;
    script.taps.assign(100, {battle::TapPlan::Kind::At, 400});
    battle::GameBattleModel model(game.game()); // the fight reads and changes the player through the facade
    battle::FightRunner runner(setup, tables, gg.gameValues, script, {}, &model);
    auto frames = game.platform().onEnterFrame([&](double t) { runner.frame(t); });
    for (int i = 0; i < 60 * 300 && !runner.log().closed; ++i) {
        virtualClock->advanceFrames(1);
        game.step();
    }
    ASSERT_TRUE(runner.log().closed);
    EXPECT_EQ(runner.log().calls, (std::vector<std::string>{"checkOutBattle", "getRewards", "closeBattle"}));
    EXPECT_EQ(runner.controller().result().win, true);
    EXPECT_GT(runner.controller().playerBar().MaxHP(), 100) << "the model's stamina";
    EXPECT_GT(runner.log().blows.size(), 0u);
    // The fight's rage and its critical count are the player's own.
    const auto& record = game.model().player().record();
    EXPECT_EQ(record.NoCriticalInARow, runner.controller().result().critical == 0 ? 1 : 0);
    EXPECT_EQ(model.Player_GetRageMeter(), record.rageMeter.rage);
    EXPECT_EQ(model.Player_GetAchievementRewardInfo("nothing"), nullptr);
    model.Player_TutorialGivingAway({{"staminaDrink", 1}});
    EXPECT_EQ(model.Player_GetPlayerStats("HPDrink"), 1);
}

} // namespace
