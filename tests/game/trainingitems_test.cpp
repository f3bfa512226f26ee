/*
 * Checks prices, durations and level gates that the training, limit break and gym objects work out
 * from their data tables. The fixture builds these objects anew for each test, while viewWith
 * supplies the player's side as trained values. Most expected numbers come from the tables under
 * training and gym, so an edit to that data can fail a test here without any change in the code.
 */
#include "game/gymtables.h"
#include "game/limitbreak.h"
#include "game/trainingitems.h"
#include "modelfakes.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// Sets just the trained values and leaves the rest of the view at its defaults, so a price can
// differ between cases only through them.
game::TrainingData viewWith(game::StatValues current) {
    game::TrainingData d;
    d.current = std::move(current);
    return d;
}

class TrainingTablesTest : public ::testing::Test {
protected:
    game::TrainingItems items{gametest::dataTable("training/trainingServer")};
    game::LimitBreak limitBreak{gametest::dataTable("training/limitbreakServer")};
    game::GymTables gym{gametest::dataTable("gym/gymServer"), gametest::dataTable("gym/gymClient")};
    // A multiplier of 1 keeps the durations of the table. GoogleTest makes a new fixture per test,
    // so a test may overwrite it freely.
    json tuning = {{"eve_durationMin_multiplier", 1}};
};

TEST_F(TrainingTablesTest, DollarPriceGrowsWithTheTrainedValues) {
    struct Case {
        const char* id;
        game::StatValues current;
        std::int64_t dollar;
    };
    // For ite_101 the price is 200 untrained and 400 at Stamina 50. Stamina 37 gives 340, not the
    // 348 of a straight line between them, so the rise is not strictly proportional. Defense 500
    // adds nothing to this item.
    for (const auto& c : {Case{"ite_101", {{"Stamina", 37}}, 340}, Case{"ite_101", {{"Stamina", 50}}, 400},
                          Case{"ite_101", {}, 200}, Case{"ite_101", {{"Defense", 500}}, 200},
                          Case{"ite_111", {{"Stamina", 0}}, 6000}}) {
        auto info = items.getTrainingInfo(viewWith(c.current), c.id, tuning);
        ASSERT_TRUE(info) << c.id;
        EXPECT_EQ(info->price.dollar, c.dollar) << c.id;
        EXPECT_EQ(items.getTrainingList(viewWith(c.current), tuning).at(c.id).price.dollar, c.dollar) << c.id;
    }
}

TEST_F(TrainingTablesTest, PricesWithoutAModifierOrInGoldStay) {
    // ite_a has no modifier, and ite_g has one but is priced in gold. Stamina 1000 is high enough
    // to show a rise if either price were scaled.
    const game::TrainingItems plain(
        json{{"ite_a", {{"price", {{"dollar", 500}}}, {"durationMin", 1}, {"training", {{"Stamina", 10}}}}},
             {"ite_g",
              {{"price", {{"gold", 7}}},
               {"increase modifier", 0.5},
               {"durationMin", 1},
               {"training", {{"Stamina", 10}}}}}});
    const auto view = viewWith({{"Stamina", 1000}});
    EXPECT_EQ(plain.getTrainingInfo(view, "ite_a", tuning)->price, (game::Price{500, std::nullopt}));
    EXPECT_EQ(plain.getTrainingInfo(view, "ite_g", tuning)->price, (game::Price{std::nullopt, 7}));
    EXPECT_FALSE(plain.getTrainingInfo(view, "ite_none", tuning));
}

TEST_F(TrainingTablesTest, DurationsFollowTheEventMultiplier) {
    tuning["eve_durationMin_multiplier"] = 0.5;
    const auto view = viewWith({});
    EXPECT_EQ(items.getTrainingInfo(view, "ite_102", tuning)->durationSec, 450);
    EXPECT_EQ(items.getTrainingList(view, tuning).at("ite_102").durationSec, 450);
    // Without the key the duration counts as unscaled: 900 seconds, against 900 * 0.5 = 450 above.
    EXPECT_EQ(items.getTrainingList(view, json::object()).at("ite_102").durationSec, 900);
}

TEST_F(TrainingTablesTest, TrainingsAboveLevelOneUnlockByLevel) {
    const auto& conditions = items.getTrainingUnlockConditions();
    EXPECT_FALSE(conditions.contains("ite_101"));
    // The entry has the form of a trophy row: a list of groups of clauses, here one group with the
    // single clause level >= 8.
    EXPECT_EQ(conditions.at("ite_102"),
              (json{{"condition", {{{{"operator", ">="}, {"operand", {"level", 8}}}}}},
                    {"WhenAchieved", "receive"},
                    {"WhenReceived", "queueTraining"},
                    {"silent", "x"}}));
}

TEST_F(TrainingTablesTest, LimitBreakStepsByNumber) {
    const auto* second = limitBreak.GetLimitBreakInfo("Stamina", 2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->unlockLevel, 5);
    EXPECT_EQ(second->price.dollar, 1000);
    EXPECT_EQ(second->increments.at("Stamina"), 25);
    // A stat that gains nothing is still present with 0, so at() does not throw.
    EXPECT_EQ(second->increments.at("Defense"), 0);
    const auto* last = limitBreak.GetLimitBreakInfo("Stamina", 24);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->price.dollar, 3340000);
    EXPECT_EQ(last->increments.at("Stamina"), 1000);
    // Steps run from 1 to 24; a number outside them or an unknown stat gives null.
    EXPECT_FALSE(limitBreak.GetLimitBreakInfo("Stamina", 25));
    EXPECT_FALSE(limitBreak.GetLimitBreakInfo("Stamina", 0));
    EXPECT_FALSE(limitBreak.GetLimitBreakInfo("Karate", 1));
}

TEST_F(TrainingTablesTest, NextGymLevelWaitsForTheFighterLevel) {
    const std::string id = game::GymTables::kGymId;
    EXPECT_FALSE(gym.next(id, 1, 9));
    ASSERT_TRUE(gym.next(id, 1, 10));
    EXPECT_EQ(gym.next(id, 1, 10)->price.dollar, 3000);
    EXPECT_EQ(gym.next(id, 1, 10)->level, 2);
    // Level 8 is the last one, so even fighter level 300 opens no further level.
    EXPECT_FALSE(gym.next(id, 8, 300));
    EXPECT_EQ(gym.last(id)->level, 8);
    EXPECT_EQ(gym.backdrop(id, 5), "data/image/background/gym/Octogon_gym.jpg");
    EXPECT_FALSE(gym.has("gym_002"));
}

} // namespace
