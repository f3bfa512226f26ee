/*
 * Checks how game::Quest answers from its tree of quests, areas and tournaments: amounts and mini
 * bosses are scaled by the factor of the asked round, rewards go once they are paid, and an
 * unknown id gives an empty result. One test builds a small table so that its numbers can be
 * followed by hand; the others read the shipped table through a fixture that loads the characters
 * too. Server messages change the same object, so the last test sends them only after its checks
 * of the shipped tree.
 */
#include "featurefixture.h"
#include "game/quest.h"

#include <cmath>
#include <gtest/gtest.h>

using nlohmann::json;

namespace {

struct QuestFixture : gametest::FeatureFixture {
    // The body runs once quest is built, so the characters are in place before a test asks for a
    // mini boss or an encounter.
    QuestFixture() { quest.InitCharacterData(npcGroups, sources); }
    json gameValues = {{"QuestMaxEnergyCost", 30}, {"QuestMaxBPCost", 5}};
    // Members are built in the order they are declared: gameValues has to stay above quest, which
    // is constructed from it.
    game::Quest quest{gametest::dataTable("tournament"), gameValues, &services};
};

} // namespace

TEST(Quest, RoundFactorsGoOnPastTheirList) {
    // Past the end the last step repeats: from 1.5 to 2 is 0.5, so round 4 gives 2 + 0.5 and round
    // 5 gives 2 + 2 x 0.5. An empty list or null gives 1, which leaves amounts as they are.
    const json factors = {1, 1.5, 2};
    const struct {
        json list;
        std::int64_t round;
        double factor;
    } cases[] = {
        {factors, 1, 1},
        {factors, 2, 1.5},
        {factors, 3, 2},
        {factors, 4, 2.5},
        {factors, 5, 3},
        {factors, 0, 1},
        {json{0.7}, 1, 0.7},
        // A one-entry list has no trend: its entry stands for every later round.
        {json{0.7}, 4, 0.7},
        {json::array(), 2, 1},
        {json(), 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(game::Quest::roundFactor(c.list, c.round), c.factor) << c.list << " " << c.round;
}

TEST(Quest, AQuestIsScaledByItsAreasRound) {
    gametest::FeatureFixture f;
    const json gameValues = {{"QuestMaxEnergyCost", 30}, {"QuestMaxBPCost", 5}};
    const json table = {{"que_aaa",
                         {{{"id", "que_aaa_01"},
                           {"exp_min", 1},
                           {"exp_max", 1},
                           {"dollar_min", 8},
                           {"dollar_max", 12},
                           {"stamina", 12},
                           {"bp", 2},
                           {"spiritDrink_ratio", 0.001},
                           {"a_bonus", {{{"dollar", 5}}, {{"gold", 1}}}}}}},
                        {"que_zzz", {{{"id", "que_zzz_01"}, {"dollar_min", 3}, {"dollar_max", 3}}}},
                        {"que_ccc", {{{"id", "que_ccc_01"}, {"dollar_min", 10}, {"dollar_max", 30}}}},
                        {"area",
                         {{{"id", "area_a"}, {"quest_id", "que_aaa"}, {"quest_multiplier", {0.5, 1, 3}}},
                          {{"id", "area_c"}, {"quest_id", "que_ccc"}, {"quest_multiplier", {1.1}}}}},
                        {"tournament", json::array()}};
    game::Quest quest(table, gameValues);
    const json r1 = *quest.GetQuestInfo("que_aaa_01", 0, 1);
    // Round 1 has the factor 0.5: 8 becomes 4 and 12 becomes 6. Fractions go up, so a small amount
    // does not drop to 0.
    EXPECT_EQ(r1["dollar_min"], 4);
    EXPECT_EQ(r1["dollar_max"], 6);
    EXPECT_EQ(r1["exp_min"], 1); // ceil(0.5)
    EXPECT_EQ(r1["stamina"], 6);
    EXPECT_EQ(r1["bp"], 1);
    // A ratio is a chance, not an amount, and stays unscaled.
    EXPECT_EQ(r1["spiritDrink_ratio"], 0.001);
    // 5 x 0.5 is 2.5, rounded up to 3.
    EXPECT_EQ(r1["a_bonus"], (json{{{"dollar", 3}}, {{"gold", 1}}}));
    const json r3 = *quest.GetQuestInfo("que_aaa_01", std::nullopt, 3);
    // The factor 3 is applied first and the cap from gameValues after it. Only the costs have a
    // cap: dollar_max goes to 12 x 3.
    EXPECT_EQ(r3["stamina"], 30); // 36 capped
    EXPECT_EQ(r3["bp"], 5);       // 6 capped
    EXPECT_EQ(r3["dollar_max"], 36);
    // 10 x 1.1 is 11, though its binary product lies a hair above; a one-entry list holds for later rounds.
    const json c = *quest.GetQuestInfo("que_ccc_01", 0, 4);
    EXPECT_EQ(c["dollar_min"], 11);
    EXPECT_EQ(c["dollar_max"], 33);
    // A code that no area names is not scaled; an unknown quest is none.
    EXPECT_EQ((*quest.GetQuestInfo("que_zzz_01", 0, 3))["dollar_min"], 3);
    // Two ways to miss: a known code without that entry, and a code that the table lacks.
    EXPECT_FALSE(quest.GetQuestInfo("que_aaa_09", 0, 1));
    EXPECT_FALSE(quest.GetQuestInfo("que_bbb_01", 0, 1));
    // The table itself is not changed.
    EXPECT_EQ((*quest.GetQuestList("area_a"))[0]["dollar_min"], 8);
}

TEST(Quest, TheTutorialMiniBossIsScaledAndPaysOnce) {
    QuestFixture f;
    // The fighter as the character table holds it, unscaled; the expected values below are worked
    // out from it.
    const json& boss = *f.quest.GetNpcInfo("qbc_tut_01");
    const json first = *f.quest.GetQuestInfo("que_tut_03", 0, 1);
    ASSERT_TRUE(first.contains("middleboss"));
    const json& scaled = first["middleboss"];
    // The factor of round 1 is 0.7 here. It applies to the "self" values, each rounded up, while
    // "bonus" and _FPI stay as they are.
    for (const char* group : {"fightingSkills", "physicalData"})
        for (const auto& [stat, value] : boss[group]["self"].items())
            EXPECT_EQ(scaled[group]["self"][stat], std::ceil(value.get<double>() * 0.7)) << stat;
    EXPECT_EQ(scaled["fightingSkills"]["bonus"], boss["fightingSkills"]["bonus"]);
    EXPECT_EQ(scaled["_FPI"], boss["_FPI"]);
    // Unlike the fighter's values, the reward keeps its fraction at this point.
    EXPECT_DOUBLE_EQ(scaled["reward"]["dollar"].get<double>(), boss["reward"]["dollar"].get<double>() * 0.7);
    EXPECT_DOUBLE_EQ(scaled["reward"]["expForPlayer"].get<double>(),
                     boss["reward"]["expForPlayer"].get<double>() * 0.7);
    EXPECT_EQ(first["miniBossBackground"], "/street/paradise.jpg");

    // The second argument is now 1 instead of 0: the reward is emptied, but the boss is still
    // there with the same scaled skills.
    const json again = *f.quest.GetQuestInfo("que_tut_03", 1, 1);
    EXPECT_EQ(again["middleboss"]["reward"], json::object());
    EXPECT_EQ(again["middleboss"]["fightingSkills"], scaled["fightingSkills"]);
    // Round 2 uses the second factor; the shipped list holds one per round.
    const json round2 = *f.quest.GetQuestInfo("que_tut_03", 0, 2);
    EXPECT_EQ(round2["middleboss"]["physicalData"]["self"]["Stamina"],
              std::ceil(boss["physicalData"]["self"]["Stamina"].get<double>() * 42));
}

TEST(Quest, AreasTournamentsAndServerUpdates) {
    QuestFixture f;
    EXPECT_EQ(game::Quest::GetQuestCodeFromQuestID("que_chi_01"), "que_chi");
    // This is the live list, as the pointer comparison below shows. The update further down
    // replaces the tree, so the ids are copied into strings and areas is not read after it.
    const json& areas = f.quest.GetAreaList();
    ASSERT_GE(areas.size(), 2u);
    const std::string first = areas[0]["id"], second = areas[1]["id"], last = areas.back()["id"];
    EXPECT_EQ(f.quest.GetNextArea(first), second);
    EXPECT_FALSE(f.quest.GetNextArea(last));
    EXPECT_FALSE(f.quest.GetNextArea("area_nowhere"));
    EXPECT_EQ(f.quest.GetAreaInfo(second), areas[1]);
    EXPECT_EQ(f.quest.GetAreaInfoFromQuestCode("que_tut"), &areas[0]);
    EXPECT_EQ((*f.quest.GetQuestList(first))[0]["id"], "que_tut_01");

    const std::string tournament = areas[0]["tournament_id"][0];
    // Progress 0 and 1 leave the tournament's prizes in place; 2 means it is won, which empties
    // the bonus and the drop rates but keeps the opponents.
    for (double progress : {0.0, 1.0}) {
        const json open = *f.quest.GetTournamentInfo(tournament, progress);
        EXPECT_FALSE(open["a_comp_bonus"].empty());
        EXPECT_FALSE(open["droprate"].empty());
    }
    const json won = *f.quest.GetTournamentInfo(tournament, 2);
    EXPECT_EQ(won["a_comp_bonus"], json::array());
    EXPECT_EQ(won["droprate"], json::array());
    EXPECT_FALSE(won["a_opponents"].empty());
    EXPECT_FALSE(f.quest.GetTournamentInfo("tou_nowhere", 0));

    // The game server may replace the whole tree; copies handed out before stay as they were.
    const json before = *f.quest.GetAreaInfo(first);
    // The handlers are keyed by message name and work on f.quest, so calling one stands for a
    // message from the server.
    auto messages = f.quest.serverMessages();
    messages["questUpdateInfo"]({{"area", {{{"id", "area_new"}, {"quest_id", "que_new"}}}},
                                 {"que_new", {{{"id", "que_new_01"}}}},
                                 {"tournament", json::array()}});
    // The new tree replaces the old one whole: no shipped area is left beside area_new.
    EXPECT_EQ(f.quest.GetAreaList(), (json{{{"id", "area_new"}, {"quest_id", "que_new"}}}));
    EXPECT_EQ(f.services.printed.back(), "TournamentData updated.");
    EXPECT_EQ(before["id"], first);
    messages["questUpdateStats"]({{"que_new_01", 3}});
    messages["questUpdateAreaStats"]({{"area_new", 1}});
    EXPECT_EQ(f.quest.QuestStats(), (json{{"que_new_01", 3}}));
    EXPECT_EQ(f.quest.AreaStats(), (json{{"area_new", 1}}));
    // Encounter characters do not come from the replaced tree, so they are still found. This
    // lookup does not know the mini boss, though GetNpcInfo finds the same id.
    EXPECT_TRUE(f.quest.GetEntounterCharacterInfo("enc_00000000"));
    EXPECT_FALSE(f.quest.GetEntounterCharacterInfo("qbc_tut_01"));
}
