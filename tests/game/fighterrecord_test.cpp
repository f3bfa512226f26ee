/*
 * Checks the number CalcFPI makes of a fighter record and the text NormalizeUid makes of a user
 * id. A power case alters a fresh copy of one base fighter and gives the expected result, or
 * nullopt where a needed value is missing or the input is no fighter.
 */
#include "game/fighterrecord.h"

#include <functional>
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
    struct Case {
        const char* what;
        std::function<void(json&)> change;
        std::optional<std::int64_t> fpi;
    };
    // The base skills sum to 190 and the physical values to 420 + 35 + 45 + 25 = 525, which count
    // 393.75, so 583.75 is cut to 583. Another 14 skill points give 597.75 and so 597; 4 more
    // Defense add 3 and give 586.
    const Case cases[] = {
        {"own values only: floor(190 + 393.75)", [](json&) {}, 583},
        {"bonus and apprentice parts count whole",
         [](json& f) {
             f["fightingSkills"]["bonus"]["Boxing"] = 10;
             f["fightingSkills"]["apprentice"]["Karate"] = 4;
         },
         597},
        {"physical bonus counts three quarters", [](json& f) { f["physicalData"]["bonus"]["Defense"] = 4; },
         586},
        {"no bonus maps at all", [](json& f) { f["fightingSkills"].erase("bonus"); }, 583},
        {"an own value missing", [](json& f) { f["fightingSkills"]["self"].erase("Karate"); }, std::nullopt},
        {"no physical values", [](json& f) { f.erase("physicalData"); }, std::nullopt},
        {"not a fighter", [](json& f) { f = "not a fighter"; }, std::nullopt},
    };
    for (const auto& c : cases) {
        json f = fighter();
        c.change(f);
        EXPECT_EQ(game::CalcFPI(f), c.fpi) << c.what;
    }
}

TEST(FighterRecord, UserIdsAreTextWhetherTheyCameAsTextOrAsNumbers) {
    // A whole number stored as a float loses its fraction, so 1001.0 and 1001 give the same text.
    const std::pair<json, std::optional<std::string>> cases[] = {
        {"abc_01", "abc_01"}, {1001, "1001"},         {1001.0, "1001"},
        {-7, "-7"},           {json(), std::nullopt}, {true, std::nullopt}};
    for (const auto& [uid, text] : cases)
        EXPECT_EQ(game::NormalizeUid(uid), text) << uid.dump();
}

} // namespace
