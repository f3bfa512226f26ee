#include "game/fighterrecord.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

json fighter() {
    return {
        {"fightingSkills",
         {{"self", {{"Karate", 30}, {"Jujutsu", 40}, {"KungFu", 50}, {"Boxing", 40}, {"Wrestling", 30}}},
          {"bonus", json::object()},
          {"apprentice", json::object()}}},
        {"physicalData",
         {{"self", {{"Stamina", 420}, {"Ground Strength", 35}, {"Standing Strength", 45}, {"Defense", 25}}},
          {"bonus", json::object()}}}};
}

TEST(FighterRecord, FightingPowerCountsSkillsWholeAndPhysicalValuesByThreeQuarters) {
    auto f = fighter();
    EXPECT_EQ(game::CalcFPI(f), 583);
    f["fightingSkills"]["bonus"]["Boxing"] = 10;
    f["fightingSkills"]["apprentice"]["Karate"] = 4;
    EXPECT_EQ(game::CalcFPI(f), 597);
    f["fightingSkills"]["self"].erase("Karate");
    EXPECT_EQ(game::CalcFPI(f), std::nullopt);
    EXPECT_EQ(game::CalcFPI(json("not a fighter")), std::nullopt);
}

} // namespace
