/*
 * Turns fighter definitions into full fighter records and checks the result, first by calling
 * InitCharacters directly and then through a BaseCharacters roster that gets its table from a
 * loader callback. Each test makes its own FeatureFixture, which supplies both the definitions and
 * the sources passed to the code under test, so no test depends on another. Clothing checks go
 * through wornIds, which depends on the order of the accessory list. Nationalities and default
 * variations can be drawn, so tests look for membership or strip those fields instead of pinning a
 * value.
 */
#include "featurefixture.h"
#include "game/basecharacters.h"
#include "game/characters.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// Looks at the first team member only and keeps the list order, which the checks on the front item
// need. A red T-shirt becomes "tshirt:red".
std::vector<std::string> wornIds(const json& fighter) {
    std::vector<std::string> ids;
    for (const auto& a : fighter["team"][0]["equippedAccessories"])
        ids.push_back(a["id"].get<std::string>() + ":" + a["variation"].get<std::string>());
    return ids;
}

} // namespace

TEST(Characters, TheFirstDemoFighterIsBuiltAsGiven) {
    gametest::FeatureFixture f;
    const json demo = game::InitCharacters(f.npcGroups["demo"], f.sources);
    ASSERT_EQ(demo.size(), 33u);
    const json& first = demo["dpc_01"];
    EXPECT_EQ(first["_FPI"], 583);
    EXPECT_EQ(first["_level"], 30);
    EXPECT_EQ(first["rank"], 1);
    EXPECT_EQ(first["cost"], (json{{"battlePoint", 0}}));
    EXPECT_EQ(first["reward"], (json{{"expForPlayer", 765}, {"dollar", 876}}));
    EXPECT_EQ(first["ai"], f.touch["npcAI_3"]);
    EXPECT_EQ(first["fightingSkills"]["bonus"]["Boxing"], 0);
    EXPECT_EQ(first["fightingSkills"]["apprentice"]["Karate"], 0);
    EXPECT_FALSE(first["physicalData"].contains("apprentice"));
    EXPECT_FALSE(first.contains("uid"));
    EXPECT_EQ(first["team"][0]["id"], "pc_kar");
    // The listed items put on in turn over the defaults, each in front: the T-shirt replaces the default one.
    const auto worn = wornIds(first);
    // Because each item goes in front, index 0 holds the one put on last.
    EXPECT_EQ(worn[0], "tshirt:red");
    EXPECT_EQ(worn[1], "uncommon_gloves:lv2");
    // Counting by prefix also finds a leftover default T-shirt of another variation.
    EXPECT_EQ(
        std::count_if(worn.begin(), worn.end(), [](const std::string& w) { return w.starts_with("tshirt"); }),
        1);
    EXPECT_EQ(worn.size(), 4u) << testing::PrintToString(worn);
    for (const auto& a : first["team"][0]["equippedAccessories"])
        EXPECT_FALSE(a.contains("price"));
}

TEST(Characters, DefinitionsBecomeRecordsOfOneShape) {
    gametest::FeatureFixture f;
    // Four cases: a base named by baseID, a base found by the record's own key, two items for one
    // slot plus an unknown one, and a base that does not exist.
    const json definitions = {
        {"plain",
         {{"baseID", "pc_box"}, {"level", 3}, {"reward", {{"exp", 10}, {"bp", 4}, {"ragedrink", 1}}}}},
        {"pc_jiu", {{"name", "Own look"}, {"cost", 2}, {"nationality", "japan"}}},
        {"layered",
         {{"baseID", "pc_box"},
          {"accessories",
           {{{"accessory", "trunks"}, {"variation", "red"}},
            {{"accessory", "trunks"}, {"variation", "blue"}},
            {{"accessory", "cape"}, {"variation", "x"}}}}}},
        {"lost", {{"baseID", "pc_nobody"}}},
    };
    const json records = game::InitCharacters(definitions, f.sources);
    EXPECT_FALSE(records["plain"].contains("cost"));
    EXPECT_FALSE(records["plain"].contains("ai"));
    // exp and ragedrink come out under new names, while bp is dropped.
    EXPECT_EQ(records["plain"]["reward"], (json{{"expForPlayer", 10}, {"rageDrink", 1}}));
    EXPECT_EQ(records["plain"]["_FPI"], 0);
    EXPECT_EQ(records["plain"]["fightingSkills"]["self"].size(), 5u);
    EXPECT_TRUE(std::find(f.nationalities.begin(), f.nationalities.end(), records["plain"]["nationality"]) !=
                f.nationalities.end());
    EXPECT_EQ(records["pc_jiu"]["team"][0]["id"], "pc_jiu");
    EXPECT_EQ(records["pc_jiu"]["cost"], (json{{"battlePoint", 2}}));
    EXPECT_EQ(records["pc_jiu"]["nationality"], "japan");
    EXPECT_EQ(records["pc_jiu"]["reward"], json::object());
    // Items of one slot: the later one stays; an item the set lacks is skipped.
    const auto worn = wornIds(records["layered"]);
    // Red goes on first, blue then replaces it, and the cape is skipped, so blue is in front.
    EXPECT_EQ(worn.front(), "trunks:blue");
    EXPECT_EQ(
        std::count_if(worn.begin(), worn.end(), [](const std::string& w) { return w.starts_with("trunks"); }),
        1);
    // An unknown base still yields a record with a team member, only without clothes.
    EXPECT_TRUE(records["lost"]["team"][0]["equippedAccessories"].empty());
    EXPECT_EQ(game::InitCharacters(json(), f.sources), json::object());

    // Two builds of one group differ at most in drawn nationalities and default variations.
    const auto strip = [](json r) {
        // r is a copy, so the erasing leaves a and b whole.
        for (auto& [id, fighter] : r.items()) {
            fighter.erase("nationality");
            for (auto& a : fighter["team"][0]["equippedAccessories"])
                a.erase("variation");
        }
        return r;
    };
    const json a = game::InitCharacters(f.npcGroups["miniboss"], f.sources);
    const json b = game::InitCharacters(f.npcGroups["miniboss"], f.sources);
    EXPECT_EQ(strip(a), strip(b));
}

TEST(BaseCharacters, TheRosterIsMadeOnceFromTheDownloadedTableAndStaysLive) {
    gametest::FeatureFixture f;
    int loads = 0;
    game::BaseCharacters roster(
        [&] {
            ++loads;
            return std::optional<json>(f.bases);
        },
        f.sources);
    // Constructing the roster must not call the loader; the first request does.
    EXPECT_EQ(loads, 0);
    // Must stay a reference: with a copy, the rename below would not reach the roster.
    json& live = roster.GetMorvaneCharacters();
    EXPECT_EQ(live.size(), 5u);
    EXPECT_EQ(live["pc_lch"]["team"][0]["id"], "pc_lch");
    EXPECT_FALSE(live["pc_lch"]["team"][0]["equippedAccessories"].empty());
    live["pc_box"]["name"] = "Renamed";
    EXPECT_EQ(roster.GetMorvaneCharacters()["pc_box"]["name"], "Renamed");
    EXPECT_EQ(loads, 1);

    game::BaseCharacters missing([] { return std::optional<json>(); }, f.sources);
    EXPECT_TRUE(missing.GetMorvaneCharacters().empty());
}

// A look brings no flag the player never picked; one that its row names it keeps.
TEST(BaseCharacters, ALookCarriesOnlyTheNationalityItsRowNames) {
    gametest::FeatureFixture f;
    json bases = f.bases;
    bases["pc_jiu"]["nationality"] = "brazil";
    game::BaseCharacters roster([&] { return std::optional<json>(bases); }, f.sources);
    // A missing nationality reads as null here, so every fighter but pc_jiu must have none.
    for (const auto& [id, fighter] : roster.GetMorvaneCharacters().items())
        EXPECT_EQ(fighter.value("nationality", json()), id == "pc_jiu" ? json("brazil") : json()) << id;
}
