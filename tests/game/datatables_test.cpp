// The shipped data tables: their shapes, the values they must hold, and the ids they name in each other.
#include "game/statnames.h"
#include "modelfakes.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace {

using gametest::dataTable;
using gametest::keysOf;
using nlohmann::json;

// Requires every physical stat to be present as a whole number of zero or more. Extra keys pass,
// so callers that want an exact set check the size themselves. A failed ASSERT leaves only this
// helper, and the calling test carries on with its next row.
void expectPhysicalEntries(const json& entries, const std::string& where) {
    for (auto name : game::PhysicalData) {
        ASSERT_TRUE(entries.contains(name)) << where << " " << name;
        EXPECT_TRUE(entries[std::string(name)].is_number_integer()) << where << " " << name;
        EXPECT_GE(entries[std::string(name)], 0) << where << " " << name;
    }
}

TEST(DataTablesTest, TrainingCatalogue) {
    const json server = dataTable("training/trainingServer");
    ASSERT_EQ(server.size(), 78u);
    // The length check is needed because all_of is true for an empty range: without it a bare
    // "ite_" would pass. "ite_101" passes and "ite_1a" does not.
    const auto idForm = [](const std::string& id) {
        return id.size() > 4 && id.starts_with("ite_") &&
               std::all_of(id.begin() + 4, id.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    for (const auto& [id, row] : server.items()) {
        EXPECT_TRUE(idForm(id)) << id;
        EXPECT_GE(row["unlockLevel"], 1) << id;
        // Together with the next check this means one currency per training, dollars or gold,
        // never both.
        EXPECT_EQ(row["price"].size(), 1u) << id;
        EXPECT_TRUE(row["price"].contains("dollar") || row["price"].contains("gold")) << id;
        EXPECT_GT(row["durationMin"], 0) << id;
        // Rejects surplus stats, which the helper on the next line would let through.
        EXPECT_EQ(row["training"].size(), 4u) << id;
        expectPhysicalEntries(row["training"], id);
    }
    struct Given {
        const char* id;
        int level, dollar;
        double modifier;
        int minutes, stamina;
    };
    // Listed by rising unlock level, not by id: ite_107 opens at 54, between ite_109 at 42 and
    // ite_110 at 66.
    for (const auto& g :
         {Given{"ite_101", 1, 200, 0.2, 1, 10}, Given{"ite_102", 8, 350, 0.18, 15, 20},
          Given{"ite_103", 12, 380, 0.16, 90, 30}, Given{"ite_104", 16, 600, 0.14, 180, 50},
          Given{"ite_105", 20, 1100, 0.12, 360, 100}, Given{"ite_108", 30, 1840, 0.3, 15, 35},
          Given{"ite_109", 42, 1880, 0.28, 90, 50}, Given{"ite_107", 54, 2700, 0.26, 180, 75},
          Given{"ite_110", 66, 4290, 0.24, 360, 130}, Given{"ite_111", 78, 6000, 0.22, 720, 200}}) {
        const json& row = server.at(g.id);
        EXPECT_EQ(row["unlockLevel"], g.level) << g.id;
        EXPECT_EQ(row["price"], (json{{"dollar", g.dollar}})) << g.id;
        // Exact comparison of doubles works here because the same decimal text in the table and in
        // the source gives the same nearest value.
        EXPECT_EQ(row["increase modifier"], g.modifier) << g.id;
        EXPECT_EQ(row["durationMin"], g.minutes) << g.id;
        EXPECT_EQ(
            row["training"],
            (json{{"Stamina", g.stamina}, {"Standing Strength", 0}, {"Ground Strength", 0}, {"Defense", 0}}))
            << g.id;
    }
}

TEST(DataTablesTest, TrainingDisplayOrderNamesEveryTrainingOnce) {
    const json server = dataTable("training/trainingServer");
    const json client = dataTable("training/trainingClient");
    ASSERT_EQ(client.size(), 78u);
    std::vector<std::string> expected;
    // Four groups of 18 suffixes make 72 ids, and the six added afterwards bring the list to 78.
    // Group 1 runs from ite_101 to ite_1002. The order is the one on display, with 07 after 09 and
    // 13 after 15, so the suffixes must not be sorted.
    for (int n = 1; n <= 4; ++n)
        for (const char* s : {"01", "02", "03", "04", "05", "08", "09", "07", "10", "11", "14", "15", "13",
                              "16", "17", "000", "001", "002"})
            expected.push_back("ite_" + std::to_string(n) + s);
    for (const char* id : {"ite_501", "ite_502", "ite_601", "ite_602", "ite_701", "ite_702"})
        expected.push_back(id);
    // The size asserted above equals the length of expected, so the index stays in range. As the
    // expected ids are all different and the server table is held to 78 rows as well, finding each
    // one there means that both tables name the same trainings.
    for (std::size_t i = 0; i < client.size(); ++i) {
        EXPECT_EQ(client[i]["id"], expected[i]) << i;
        EXPECT_TRUE(server.contains(client[i]["id"].get<std::string>())) << i;
    }
}

TEST(DataTablesTest, LimitBreakSteps) {
    const json table = dataTable("training/limitbreakServer");
    // Compared as sets, so the order of the stats does not matter, but a missing or additional
    // stat fails.
    ASSERT_EQ(keysOf(table), (std::set<std::string>(game::PhysicalData.begin(), game::PhysicalData.end())));
    const std::vector<int> dollars = {150,     1000,    3900,    8900,    16300,   26100,   39000,   71000,
                                      114000,  170000,  240000,  320000,  420000,  540000,  680000,  840000,
                                      1020000, 1230000, 1470000, 1750000, 2070000, 2430000, 2850000, 3340000};
    const std::vector<int> levels = {1,  5,   10,  15,  20,  25,  30,  40,  50,  60,  70,  80,
                                     90, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200};
    for (const auto& [stat, steps] : table.items()) {
        // Has to be an ASSERT: the loop indexes levels and dollars, which hold 24 entries each, by
        // the step number.
        ASSERT_EQ(steps.size(), 24u) << stat;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const json& step = steps[i];
            expectPhysicalEntries(step, stat);
            EXPECT_EQ(step["unlockLevel"], levels[i]) << stat << i;
            EXPECT_EQ(step["price"], (json{{"dollar", dollars[i]}})) << stat << i;
            for (auto other : game::PhysicalData) {
                // A step raises its own stat and leaves the others at 0. The first step gives 10,
                // where the rule would give 5 x 1 = 5; from the second on it is five times the
                // unlock level, so 25 at level 5 and 1000 at level 200.
                const int expected = other != stat ? 0 : i == 0 ? 10 : 5 * levels[i];
                EXPECT_EQ(step[std::string(other)], expected) << stat << i << other;
            }
        }
    }
}

TEST(DataTablesTest, GymLevels) {
    const json server = dataTable("gym/gymServer");
    const json client = dataTable("gym/gymClient");
    ASSERT_EQ(keysOf(server), std::set<std::string>{"gym_001"});
    ASSERT_EQ(keysOf(client), std::set<std::string>{"gym_001"});
    const std::vector<int> ranks = {1, 10, 20, 30, 50, 70, 90, 110};
    const std::vector<int> dollars = {100, 3000, 10000, 50000, 150000, 320000, 800000, 2000000};
    ASSERT_EQ(server["gym_001"].size(), 8u);
    ASSERT_EQ(client["gym_001"].size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(server["gym_001"][i]["unlock rank"], ranks[i]);
        EXPECT_EQ(server["gym_001"][i]["price"], (json{{"dollar", dollars[i]}}));
        // Names count from 1 while the index counts from 0: gym01 to gym08. The fixed zero in
        // front fits as long as there are fewer than ten levels.
        EXPECT_EQ(client["gym_001"][i]["name"], "gym0" + std::to_string(i + 1));
        EXPECT_TRUE(client["gym_001"][i]["image"].is_string());
    }
    // The first two levels share a picture, so an image does not identify a level.
    EXPECT_EQ(client["gym_001"][0]["image"], client["gym_001"][1]["image"]);
    EXPECT_EQ(client["gym_001"][2]["image"], "Training_gym.jpg");
    EXPECT_EQ(client["gym_001"][7]["image"], "gold_gym.jpg");
}

TEST(DataTablesTest, GrowthRows) {
    const json rows = dataTable("playergrowth");
    // Only the first 16 rows are pinned to exact values. The table may be longer, and its later
    // rows are held to the rules in the second loop.
    ASSERT_GE(rows.size(), 16u);
    const std::vector<std::vector<int>> given = {
        {15, 15, 10, 5, 2, 2, 1, 4},       {30, 15, 13, 6, 2, 2, 1, 4},
        {60, 30, 15, 6, 2, 2, 1, 4},       {105, 45, 16, 7, 2, 2, 1, 4},
        {170, 65, 17, 7, 2, 2, 1, 4},      {260, 90, 18, 8, 2, 4, 1, 4},
        {380, 120, 19, 8, 4, 4, 2, 8},     {535, 155, 20, 9, 4, 4, 2, 8},
        {730, 195, 21, 9, 4, 4, 2, 8},     {945, 215, 22, 10, 4, 4, 2, 8},
        {1184, 239, 23, 10, 6, 4, 2, 12},  {1452, 268, 24, 11, 6, 4, 2, 12},
        {1755, 303, 25, 11, 8, 4, 3, 16},  {2099, 344, 26, 11, 10, 6, 3, 20},
        {2490, 391, 27, 12, 10, 6, 3, 20}, {2935, 445, 28, 12, 10, 6, 3, 20}};
    const char* fields[] = {"exp",           "dExp",          "energy",         "battlepoint",
                            "expTarget_Low", "expTarget_Mid", "expTarget_High", "expTarget_Min"};
    for (std::size_t l = 0; l < given.size(); ++l)
        for (std::size_t k = 0; k < 8; ++k)
            EXPECT_EQ(rows[l][fields[k]], given[l][k]) << "level " << l + 1 << " " << fields[k];
    // Starting from 0 makes the first row's dExp equal to its exp, 15. Row 2 then gives 30 - 15 =
    // 15 and row 3 gives 60 - 30 = 30. With dExp above zero everywhere, the experience needed
    // rises strictly from level to level.
    std::int64_t previous = 0;
    for (std::size_t l = 0; l < rows.size(); ++l) {
        const json& row = rows[l];
        EXPECT_EQ(row["dExp"].get<std::int64_t>(), row["exp"].get<std::int64_t>() - previous) << l + 1;
        EXPECT_GT(row["dExp"], 0) << l + 1;
        for (const char* target : {"expTarget_Low", "expTarget_Mid", "expTarget_High", "expTarget_Min"})
            EXPECT_GT(row[target], 0) << l + 1;
        // The first row has nothing before it to compare with. Energy and battle points may stay
        // level, as battle points do at 6 on levels 2 and 3, but may not fall.
        if (l > 0) {
            EXPECT_GE(row["energy"], rows[l - 1]["energy"]) << l + 1;
            EXPECT_GE(row["battlepoint"], rows[l - 1]["battlepoint"]) << l + 1;
        }
        // Must come last, after this row's difference was checked against the old value.
        previous = row["exp"];
    }
}

TEST(DataTablesTest, RankTitles) {
    const json server = dataTable("ranking/ranktitleServer");
    const json client = dataTable("ranking/ranktitleClient");
    ASSERT_EQ(server.size(), 17u);
    ASSERT_EQ(client.size(), 17u);
    const std::vector<int> ranges = {0,    100,  300,   600,   1040,  1640,  2420,  3400, 4600,
                                     6040, 8040, 10790, 14390, 19590, 27290, 38540, 54540};
    const std::vector<int> apprentices = {3, 5, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
    for (std::size_t r = 0; r < 17; ++r) {
        EXPECT_EQ(server[r]["range"], ranges[r]) << r + 1;
        EXPECT_EQ(server[r]["apprentice"], apprentices[r]) << r + 1;
        EXPECT_EQ(server[r]["friend"], 0) << r + 1;
        char file[16];
        // File numbers start at 0, so the first title uses rank_000 and the last rank_016, while
        // the failure messages above count titles from 1. Eight characters and the terminator fit
        // the buffer.
        std::snprintf(file, sizeof file, "rank_%03zu", r);
        EXPECT_EQ(client[r]["file"], file);
    }
    EXPECT_EQ(server[0]["title"], "Beginner");
    EXPECT_EQ(server[10]["title"], "1st_dan");
    EXPECT_EQ(server[16]["title"], "Grand_Master");
}

TEST(DataTablesTest, RankItems) {
    const json server = dataTable("rankitem/rankitemServer");
    const json client = dataTable("rankitem/rankitemClient");
    ASSERT_EQ(server.size(), 203u);
    // Equal key sets mean that no item has points without a picture entry or the reverse.
    EXPECT_EQ(keysOf(server), keysOf(client));
    struct Given {
        const char* id;
        int point;
    };
    // A sample across the id families. The table is const, so at() is used: it throws on a missing
    // id, where operator[] would be undefined.
    for (const auto& g :
         {Given{"gen_000", 5}, Given{"gen_004", 100}, Given{"wre_003", 100}, Given{"kun_103", 200},
          Given{"jiu_203", 500}, Given{"euf_002", 250}, Given{"hrb_103", 1000}, Given{"gra_000", 10},
          Given{"gra_005", 500}, Given{"gra_100", 20}, Given{"gra_500", 500}, Given{"gra_505", 16000},
          Given{"MMA_05", 100}, Given{"wrestling_07", 2000}, Given{"deadly_07", 4000}, Given{"ug_02", 1000},
          Given{"special_3k_05", 3000}})
        EXPECT_EQ(server.at(g.id)["point"], g.point) << g.id;
    // The picture cannot be worked out from the id: kun_000 uses a kar file, and two different
    // items share universe_trophy.
    for (const auto& [id, file] : std::map<std::string, std::string>{{"gen_000", "box_2_1"},
                                                                     {"box_000", "box_1_1"},
                                                                     {"kun_000", "kar_2_1"},
                                                                     {"deadly_07", "universe_trophy"},
                                                                     {"hr_01", "hr_01"},
                                                                     {"special_2k_03", "eagle_trophy_2"},
                                                                     {"special_5k_07", "universe_trophy"}})
        EXPECT_EQ(client.at(id)["file"], file) << id;
}

TEST(DataTablesTest, LevelsNamedByOtherTablesExist) {
    // Growth rows stand for levels 1, 2, 3 and so on, so the number of rows is also the highest
    // level.
    const auto highest = static_cast<std::int64_t>(dataTable("playergrowth").size());
    // Kept in a local because items() only refers to its table; before C++23 a temporary would be
    // gone by the time the loop body ran.
    const json trainings = dataTable("training/trainingServer");
    for (const auto& [id, row] : trainings.items())
        EXPECT_LE(row["unlockLevel"], highest) << id;
    const json limitBreak = dataTable("training/limitbreakServer");
    // The last limit break step is pinned at level 200 in its own test, so the growth table needs
    // at least 200 rows, far more than the 16 that its own size check asks for.
    for (const auto& [stat, steps] : limitBreak.items())
        for (const auto& step : steps)
            EXPECT_LE(step["unlockLevel"], highest) << stat;
    const json gym = dataTable("gym/gymServer");
    // Despite its key, the gym's "unlock rank" is held to the same limit as the player levels. Its
    // top value of 110 is well below the 200 needed for the limit breaks.
    for (const auto& level : gym["gym_001"])
        EXPECT_LE(level["unlock rank"], highest);
}

} // namespace
