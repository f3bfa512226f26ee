// The tables of the trophy sets, tips, accessories, rosters and quests: the values they must hold, and the
// ids they name in each other.
#include "game/accessory.h"
#include "game/statnames.h"
#include "modelfakes.h"

#include <gtest/gtest.h>
#include <set>

using gametest::clause;
using gametest::contentTable;
using gametest::dataTable;
using gametest::keysOf;
using gametest::one;
using nlohmann::json;

namespace {

// Gathers one text field of each row into a set, so a repeated id collapses and the order is lost.
// Comparing the result with keysOf proves that two tables name the same ids, not that they have
// equally many rows. The field must hold text, because get<std::string> throws on another type.
std::set<std::string> idsOf(const json& list, const char* field = "id") {
    std::set<std::string> out;
    for (const auto& row : list)
        out.insert(row[field].get<std::string>());
    return out;
}

// The keys the reward applier pays.
const std::set<std::string> kRewardKeys = {
    "dollar",       "fightMoney", "gold",         "energyDrink", "spiritDrink",  "halfSpiritDrink",
    "staminaDrink", "rageDrink",  "expForPlayer", "battlePoint", "battleTicket", "apprentice",
    "audience",     "accessory",  "rankItem",     "boost",       "win",          "lose"};

// Names the trophy evaluator reads itself; any other text in a condition is a row of the set.
const std::set<std::string> kTrophyOperands = {
    "level",           "rank",     "dollar",    "playhour",   "daysinarow",
    "legendarygloves", "win",      "sfwin",     "sffought",   "tnwin",
    "lgwin",           "friends",  "vip",       "apprentice", "trainingequipment",
    "traininghours",   "audience", "business",  "karate",     "jujutsu",
    "kungfu",          "boxing",   "wrestling", "skill",      "boughtaccessories",
    "cleared"};
// Held in lower case because rowNames lowers a text before it looks here. "true" and "false" are
// listed since tip rules compare against them as text, and they would otherwise be taken for row
// ids.
const std::set<std::string> kTipOperands = {"true",
                                            "false",
                                            "skillpoints",
                                            "staminarate",
                                            "defenserate",
                                            "strikingrate",
                                            "grapplingrate",
                                            "apprenticerate",
                                            "unclaimedchallenges",
                                            "minimumbusinessefficiency",
                                            "usedstaminadrink",
                                            "usedragedrink",
                                            "usedcritical",
                                            "playerhaschampionshipequipment",
                                            "apprenticeequippedrate",
                                            "1stquestareafinished",
                                            "staminalimitbreakable",
                                            "defenselimitbreakable",
                                            "strikinglimitbreakable",
                                            "grapplinglimitbreakable"};

// The cast to unsigned char is needed because std::tolower is undefined for a negative char value.
std::string lower(std::string s) {
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The texts of a condition list that are not operands of the evaluator.
std::set<std::string> rowNames(const json& condition, const std::set<std::string>& operands) {
    std::set<std::string> out;
    // Callers pass value("condition", json()), so a row without a condition arrives as null and
    // names nothing.
    if (!condition.is_array()) return out;
    // A condition is a list of groups, a group is a list of clauses, and a clause keeps its
    // operands in a list. Numbers are skipped. The operand set is searched in lower case, but the
    // name is kept as spelled, because the row ids it is later looked up in are case-sensitive.
    // The StaminaRate tip, with StaminaRate < 0.3 and TrainingScreenUnlock = "true", leaves just
    // TrainingScreenUnlock.
    for (const auto& group : condition)
        for (const auto& c : group)
            for (const auto& operand : c["operand"])
                if (operand.is_string() && !operands.contains(lower(operand.get<std::string>())))
                    out.insert(operand.get<std::string>());
    return out;
}

// Each test builds its own copy. Looking up a missing key with [] on these non-const members
// inserts a null row, and that insertion then stays within the one test.
struct Tables {
    json trophyServer = dataTable("achievements/trophyServer");
    json achievementServer = dataTable("achievements/achievementServer");
    json moveServer = dataTable("achievements/moveServer");
    json modeServer = dataTable("achievements/modeServer");
    json reviewServer = dataTable("achievements/reviewServer");
    json tournament = dataTable("tournament");
    json npc = dataTable("npc/charactersServer");
    json serverAccessories = contentTable("data/characters/serverAccessories");
    json bases = contentTable("data/characters/baseCharactersServer");

    // Every row id of the player's achievements set that the tables make.
    std::set<std::string> achievementIds() const {
        // Merges the ids of four tables into one set. The rows of reviewServer are left out, so a
        // condition that names one of them counts as naming an unknown id.
        std::set<std::string> ids;
        for (const json* t : {&trophyServer, &achievementServer, &moveServer, &modeServer})
            ids.merge(keysOf(*t));
        return ids;
    }
    // Goes from a base character to its "accessory" key and from there to the set of that key.
    // Both steps use at, which throws for an unknown id, so the caller checks the base first. The
    // reference is valid only while this object lives.
    const json& setOf(const std::string& baseId) const {
        return serverAccessories.at(bases.at(baseId)["accessory"].get<std::string>());
    }
};

} // namespace

TEST(FeatureTables, LevelModeAndReviewRows) {
    Tables t;
    // Nine level rows and five rows without a condition make up the 14, so the two loops that
    // follow name the whole table.
    ASSERT_EQ(t.achievementServer.size(), 14u);
    // The position gives the id: levels[0] = 2 belongs to ach_01 and levels[8] = 30 to ach_09. The
    // fixed "ach_0" prefix works for up to nine rows.
    const int levels[] = {2, 4, 5, 7, 8, 10, 15, 20, 30};
    for (int i = 0; i < 9; ++i) {
        const json& row = t.achievementServer["ach_0" + std::to_string(i + 1)];
        EXPECT_EQ(row["condition"], one(clause("level", ">=", levels[i]))) << i;
        EXPECT_EQ(row["WhenReceived"], "notify");
    }
    for (const char* id : {"Finished1stTournament", "ach_quest1Round", "ach_quest2Round", "ach_quest3Round",
                           "facebookConnect"}) {
        // Finished1stTournament and facebookConnect are also operands of the NoFacebookConnect
        // tip, so renaming either means changing that rule too.
        EXPECT_FALSE(t.achievementServer[id].contains("condition")) << id;
        EXPECT_FALSE(t.achievementServer[id].contains("WhenReceived")) << id;
    }
    for (const auto& [id, row] : t.achievementServer.items()) {
        // max may be left out and then reads as 1; a row that gives it must say 1 as well.
        EXPECT_EQ(row.value("max", 1), 1) << id;
        EXPECT_EQ(row["WhenAchieved"], "receive") << id;
        EXPECT_EQ(row["silent"], "x") << id;
    }

    // The order here is the order of modeClient, which is a list compared by position, while
    // modeServer is looked up by id.
    const struct {
        const char* id;
        int level;
        const char* word;
        const char* name;
        const char* icon;
    } modes[] = {{"BusinessScreenUnlock", 6, "queueMode", "BUSINESS", "data/ui/business.png"},
                 {"TrainingScreenUnlock", 4, "queueMode", "TRAINING", "data/ui/training.png"},
                 {"ChampionshipUnlock", 8, "queueSubMode", "Championship",
                  "data/ui/UI_template/championship_tab.png"}};
    ASSERT_EQ(t.modeServer.size(), 3u);
    const json client = dataTable("achievements/modeClient");
    ASSERT_EQ(client.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& m = modes[i];
        // Comparing the whole object also fails on an additional key, such as a max or a reward.
        // Key order does not matter in a json object.
        EXPECT_EQ(t.modeServer[m.id], (json{{"condition", one(clause("level", ">=", m.level))},
                                            {"WhenAchieved", "receive"},
                                            {"WhenReceived", m.word},
                                            {"silent", "x"}}));
        EXPECT_EQ(client[i], (json{{"id", m.id}, {"name", m.name}, {"icon", m.icon}}));
    }

    // review_05 is the one row that must not carry "silent". Operands are compared here exactly as
    // spelled, in mixed case, though rowNames ignores case when it looks them up.
    const struct {
        const char* id;
        json condition;
        bool silent;
    } reviews[] = {{"review_01", one(clause("level", ">=", 40)), true},
                   {"review_02", one(clause("rank", ">=", 5)), true},
                   {"review_05", one(clause("LegendaryGloves", ">", 0)), false},
                   {"review_06", one(clause("win", ">=", 350)), true},
                   {"review_07", one(clause("DaysInARow", "=", 5)), true}};
    ASSERT_EQ(t.reviewServer.size(), 5u);
    for (const auto& r : reviews) {
        json expected = {
            {"condition", r.condition}, {"max", 1}, {"WhenAchieved", "receive"}, {"WhenReceived", "review"}};
        // The key is either "x" or absent; a stored false would not match.
        if (r.silent) expected["silent"] = "x";
        EXPECT_EQ(t.reviewServer[r.id], expected) << r.id;
    }
}

TEST(FeatureTables, SpecialMoveRows) {
    Tables t;
    const json client = dataTable("achievements/moveClient");
    // Seven families of five levels make 35. The size has to be asserted before the loop, because
    // indexing a const json list past its end is undefined.
    ASSERT_EQ(client.size(), 35u);
    ASSERT_EQ(t.moveServer.size(), 35u);
    const struct {
        const char* prefix;
        const char* kind;
        const char* operand; // the skill the rows test, or none
        const char* icon;
    } families[] = {{"box", "Boxing", "boxing", "Boxing_icon.png"},
                    {"kar", "Karate", "karate", "Karate_icon.png"},
                    {"kun", "KungFu", "kungfu", "Kungfu_icon.png"},
                    {"jiu", "Jujutsu", "jujutsu", "Jujutsu_icon.png"},
                    {"wre", "Wrestling", "wrestling", "Wrestling_icon.png"},
                    {"dol", "Dollar", nullptr, nullptr},
                    {"exp", "Exp", nullptr, nullptr}};
    // One threshold per level, shared by the five skill families: level 3 of box, kar, kun, jiu
    // and wre needs 60.
    const int thresholds[] = {15, 30, 60, 120, 180};
    // i runs on across the families and so fixes the order of the display list. box takes 0 to 4,
    // kar starts at 5, and kar_03 is row 7.
    std::size_t i = 0;
    for (const auto& f : families)
        for (int n = 1; n <= 5; ++n, ++i) {
            const std::string id = std::string(f.prefix) + "_0" + std::to_string(n);
            // The levels of a skill family share one text for the locked state, such as
            // kar_locked, while dol and exp have one per row, such as dol_03_locked.
            json expected = {{"id", id},
                             {"name", id + "_name"},
                             {"toUnlock", f.operand ? std::string(f.prefix) + "_locked" : id + "_locked"},
                             {"description", id + "_desc"},
                             {"kind", f.kind},
                             {"level", n}};
            if (f.icon) expected["icon"] = f.icon;
            EXPECT_EQ(client[i], expected) << id;
            const json& row = t.moveServer[id];
            // The move is named after the kind, not the prefix: kun_02 gives KungFu_Special_02.
            EXPECT_EQ(
                row["reward"],
                json::array({clause("move", "=", std::string(f.kind) + "_Special_0" + std::to_string(n))}))
                << id;
            // dol and exp have no skill to test, so their condition is left open here.
            if (f.operand) {
                EXPECT_EQ(row["condition"], one(clause(f.operand, ">=", thresholds[n - 1]))) << id;
            }
            EXPECT_EQ(row["WhenAchieved"], "receive");
            EXPECT_EQ(row["WhenReceived"], "queueMove");
            EXPECT_EQ(row["silent"], "x");
            EXPECT_EQ(row["max"], 1);
        }
}

TEST(FeatureTables, TrophyRows) {
    Tables t;
    const struct {
        const char* id;
        const char* operand;
        double threshold;
        const char* key;
        int amount;
    } given[] = {
        {"tro_02", "dollar", 10000, "spiritDrink", 1},   {"tro_03", "dollar", 100000, "spiritDrink", 2},
        {"tro_04", "dollar", 1000000, "spiritDrink", 3}, {"tro_05", "dollar", 10000000, "spiritDrink", 4},
        {"tro_06", "dollar", 1000000000, "gold", 1},     {"tro_07", "win", 10, "energyDrink", 1},
        {"tro_08", "win", 50, "energyDrink", 2},         {"tro_09", "win", 250, "energyDrink", 3},
        {"tro_10", "win", 1000, "energyDrink", 4}};
    // These nine rows are compared whole. The threshold is a double, yet it matches an integer in
    // the table, since json compares numbers by value across number types.
    for (const auto& g : given)
        EXPECT_EQ(t.trophyServer[g.id], (json{{"condition", one(clause(g.operand, ">=", g.threshold))},
                                              {"max", 1},
                                              {"reward", {clause(g.key, "=", g.amount)}},
                                              {"WhenReceived", "notify"}}))
            << g.id;
    // tro_45 to tro_69 are 25 rows without a condition. contains is false for a missing row too,
    // which [] adds as null, so it is the read of WhenReceived that proves the row exists: on a
    // const null it throws.
    for (int n = 45; n <= 69; ++n) {
        const json& series = t.trophyServer["tro_" + std::to_string(n)];
        EXPECT_FALSE(series.contains("condition")) << n;
        EXPECT_EQ(series["WhenReceived"], "notify");
    }
    // Trophy rows differ here from the rows of achievementServer, which must have both
    // WhenAchieved and silent.
    for (const auto& [id, row] : t.trophyServer.items()) {
        EXPECT_FALSE(row.contains("WhenAchieved")) << id;
        EXPECT_FALSE(row.contains("silent")) << id;
        // Rewards name keys the reward applier pays.
        for (const auto& r : row["reward"]) {
            // The first operand is the key to pay, as gold in the clause of tro_06. Keys are
            // matched with their case, so "spiritdrink" would fail.
            EXPECT_EQ(r["operator"], "=") << id;
            EXPECT_TRUE(kRewardKeys.contains(r["operand"][0].get<std::string>())) << id << " " << r;
        }
    }

    const json client = dataTable("achievements/trophyClient");
    ASSERT_EQ(client.size(), 40u);
    // A sample of ten rows. The hidden trophies among them are just those with the filter Secret.
    const struct {
        const char* id;
        int value;
        const char* icon;
        bool hidden;
        const char* filter;
        const char* shelf;
    } rows[] = {{"tro_02", 2, "money_medal_blue.png", false, "Carrier", "Money"},
                {"tro_06", 7, "money_medal_gold.png", true, "Secret", "Money"},
                {"tro_13", 10, "star_medal_gold.png", true, "Secret", "Total Wins"},
                {"tro_16", 3, "wing_medal_bronze.png", false, "Charisma", "Apprentice"},
                {"tro_20", 1, "training_equipment_medal.png", false, "Carrier", "Training"},
                {"tro_28", 1, "power_medal_gold.png", true, "Secret", "Street Fight"},
                {"tro_35", 1, "world_trophy.png", true, "Secret", "Quest"},
                {"tro_44", 1, "skill_medal_gold.png", true, "Secret", "Championship"},
                {"tro_72", 1, "wing_medal_gold.png", true, "Secret", "Accessory"},
                {"tro_98", 1, "f_icon.png", false, "Charisma", "Social"}};
    for (const auto& r : rows) {
        // The sample does not follow list positions, so a row is searched by id, and the iterator
        // is checked before it is read.
        const auto it =
            std::find_if(client.begin(), client.end(), [&](const json& c) { return c["id"] == r.id; });
        ASSERT_NE(it, client.end()) << r.id;
        // Drops "tro_" to get the number that the text keys end in: tro_13 gives 13, and so
        // tro_name_13 and tro_desc_13.
        const std::string nn = std::string(r.id).substr(4);
        json expected = {{"id", r.id},       {"name", "tro_name_" + nn}, {"description", "tro_desc_" + nn},
                         {"value", r.value}, {"icon", r.icon},           {"filter", r.filter},
                         {"shelf", r.shelf}};
        // A visible trophy has no hidden key at all; a stored 0 would fail the comparison.
        if (r.hidden) expected["hidden"] = 1;
        EXPECT_EQ(*it, expected);
    }
    // Three fixed points, at 0, 15 and the end, guard the order of the display list, which the
    // search by id above does not see.
    EXPECT_EQ(client.front()["id"], "tro_02");
    EXPECT_EQ(client[15]["id"], "tro_19");
    EXPECT_EQ(client.back()["id"], "tro_98");
}

TEST(FeatureTables, TipRulesAndContents) {
    const json rules = dataTable("tips/tipsServer");
    // Asserted first because the rules are read by position below, up to 22.
    ASSERT_EQ(rules.size(), 23u);
    // at is the position in the rule list, so moving a rule fails here even if its content is
    // unchanged. Double braces put two clauses into one group, where one(...) serves the rules
    // with a single clause. The right side "true" is text, not a json bool.
    const struct {
        std::size_t at;
        const char* id;
        json condition;
        int priority;
    } given[] = {
        {0, "UnusedSkillPoints", one(clause("skillpoints", ">", 6)), 1},
        {1,
         "StaminaRate",
         {{clause("StaminaRate", "<", 0.3), clause("TrainingScreenUnlock", "=", "true")}},
         1},
        {6,
         "ApprenticeRate2",
         {{clause("ApprenticeRate", "<", 0.2), clause("1stQuestAreaFinished", "=", "true")}},
         2},
        {11, "UnclaimedChallenges", one(clause("UnclaimedChallenges", ">", 2)), 3},
        {12,
         "MinimumBusinessEfficiency",
         {{clause("MinimumBusinessEfficiency", "=", 0), clause("BusinessScreenUnlock", "=", "true")}},
         3},
        {14, "UsedStaminadrink2", one(clause("UsedStaminaDrink", "<", 1)), 2},
        {19, "UsedCritical", one(clause("UsedCritical", "=", 0)), 1},
        {21,
         "PlayerHasChampionshipEquipment",
         {{clause("PlayerHasChampionshipEquipment", "=", "false"),
           clause("ChampionshipUnlock", "=", "true")}},
         1},
        {22,
         "NoFacebookConnect",
         {{clause("facebookConnect", "=", "false"), clause("Finished1stTournament", "=", "true")}},
         1},
    };
    for (const auto& g : given)
        EXPECT_EQ(rules[g.at], (json{{"id", g.id}, {"condition", g.condition}, {"priority", g.priority}}))
            << g.id;
    const json contents = dataTable("tips/tipsClient");
    // Holds in both directions: a rule without contents and contents without a rule both fail.
    EXPECT_EQ(idsOf(rules), keysOf(contents));
    EXPECT_EQ(contents["StaminaRate"],
              (json{{"message", "StaminaRate"}, {"picture1", "TRAINING"}, {"picture2", "ui/stamina.png"}}));
    // The message key need not equal the tip id: ApprenticeRate2 has ApprenticeRate02. A tip with
    // one picture has no picture2 key.
    EXPECT_EQ(contents["ApprenticeRate2"], (json{{"message", "ApprenticeRate02"}, {"picture1", "Friends"}}));
    EXPECT_EQ(contents["UsedCritical"],
              (json{{"message", "UsedCritical"}, {"picture1", "image/tutorial/timingbar.png"}}));
    EXPECT_EQ(contents["NoFacebookConnect"],
              (json{{"message", "NoFacebookConnect"}, {"picture1", "ui/f_icon.png"}}));
}

TEST(FeatureTables, RareGradesListsAndQuestRows) {
    const json grades = dataTable("rareitem/rareitem");
    // The table has to hold exactly the grades of game::RareGrades, neither more nor fewer, so a
    // new grade must be added in both places.
    ASSERT_EQ(keysOf(grades), (std::set<std::string>(game::RareGrades.begin(), game::RareGrades.end())));
    // The zeros of the two common grades stand for having no physical values, not for a range from
    // 0 to 0.
    const struct {
        const char* grade;
        int attributes, skillMin, skillMax, physicalMin, physicalMax, price;
    } rows[] = {{"common", 1, 8, 10, 0, 0, 80},      {"common+", 1, 17, 20, 0, 0, 150},
                {"uncommon", 2, 17, 20, 5, 10, 300}, {"uncommon+", 2, 27, 30, 11, 15, 400},
                {"rare", 3, 47, 50, 16, 20, 900},    {"rare+", 3, 67, 70, 21, 25, 1200},
                {"srare", 4, 67, 70, 30, 40, 2000},  {"srare+", 4, 107, 110, 50, 70, 2500}};
    for (const auto& r : rows) {
        // Builds the row from the two number ranges: rare gives a fighting skill rate 20 with 47
        // to 50, and a physical value rate 10 with 16 to 20.
        json expected = {{"attributes", r.attributes}, {"base price", r.price}};
        for (auto s : game::FightingSkills)
            expected[std::string(s)] = {{"rate", 20}, {"min", r.skillMin}, {"max", r.skillMax}};
        // A physicalMax of 0 means that the physical keys must be absent, so nothing is added for
        // common and common+.
        if (r.physicalMax)
            for (auto p : game::PhysicalData)
                expected[std::string(p)] = {{"rate", 10}, {"min", r.physicalMin}, {"max", r.physicalMax}};
        EXPECT_EQ(grades[r.grade], expected) << r.grade;
    }

    const json nations = dataTable("nationalities");
    // The first, one inner and the last entry pin the order of the list without repeating its 26
    // names.
    ASSERT_EQ(nations.size(), 26u);
    EXPECT_EQ(nations.front(), "argentina");
    EXPECT_EQ(nations[16], "russian_federation");
    EXPECT_EQ(nations.back(), "world");
    EXPECT_EQ(dataTable("image/background/icon/background"),
              (json{"electric.jpg", "flame.jpg", "typhoon.jpg", "explosion.jpg", "fireworks.jpg"}));
    const json street = dataTable("image/background/street/background");
    EXPECT_EQ(street.size(), 17u);
    EXPECT_EQ(street[7], "paradise.jpg");

    const json quests = dataTable("tournament");
    const json& tut = quests["que_tut"];
    // que_tut mixes two kinds: rows 0, 1 and 3 have num_to_finish and prizes, rows 2 and 4 are
    // mini boss fights. The size is asserted so that the indexes below are valid.
    ASSERT_EQ(tut.size(), 5u);
    for (std::size_t i : {0u, 1u, 3u}) {
        const json& q = tut[i];
        EXPECT_EQ(q["num_to_finish"], 5);
        EXPECT_EQ(q["stamina"], 1);
        EXPECT_EQ(q["exp_min"], 1);
        EXPECT_EQ(q["exp_max"], 1);
        EXPECT_EQ(q["dollar_min"], 8);
        EXPECT_EQ(q["dollar_max"], 12);
        // The four ratios are given as 0, not left out.
        for (const char* ratio :
             {"energyDrink_ratio", "spiritDrink_ratio", "staminaDrink_ratio", "rageDrink_ratio"})
            EXPECT_EQ(q[ratio], 0);
    }
    EXPECT_EQ(tut[2]["miniBossID"], "qbc_tut_01");
    EXPECT_EQ(tut[2]["miniBossMultiplier"], (json{0.7, 42, 60}));
    EXPECT_EQ(tut[2]["miniBossBackground"], "/street/paradise.jpg");
    EXPECT_EQ(tut[4]["miniBossID"], "qbc_tut_02");
    EXPECT_EQ(tut[4]["miniBossMultiplier"], (json{0.8, 42, 60}));
    EXPECT_EQ(tut[4]["miniBossBackground"], "/street/morvane_arena.jpg");
    // A mini boss row leaves these fields out instead of setting them to 0, so a reader has to ask
    // whether they exist before using them.
    for (std::size_t i : {2u, 4u})
        for (const char* none : {"num_to_finish", "stamina", "exp_min", "dollar_min"})
            EXPECT_FALSE(tut[i].contains(none));
    const json& chi = quests["que_chi"][0];
    EXPECT_EQ(chi["id"], "que_chi_01");
    EXPECT_EQ(chi["num_to_finish"], 20);
    EXPECT_EQ(chi["stamina"], 2);
    // Four numbers in one list make one comparison: 6 to 7 exp and 16 to 24 dollars, against 1 and
    // 8 to 12 in que_tut.
    EXPECT_EQ((json{chi["exp_min"], chi["exp_max"], chi["dollar_min"], chi["dollar_max"]}),
              (json{6, 7, 16, 24}));
    // An exact comparison works, since 0.001 in the table and 0.001 in the code parse to the same
    // double.
    EXPECT_EQ(chi["staminaDrink_ratio"], 0.001);
    EXPECT_EQ(chi["spiritDrink_ratio"], 0.001);
    EXPECT_EQ(chi["energyDrink_ratio"], 0);
    EXPECT_EQ(chi["rageDrink_ratio"], 0);
}

// Goes from the names used in one table to the rows of another, so a renamed or deleted row shows
// up at the place that still names it. EXPECT reports and goes on, while ASSERT stands where later
// lines depend on the result, and ends the whole test.
TEST(FeatureTables, EveryIdATableNamesIsInTheTableThatOwnsIt) {
    Tables t;
    // Display rows name rule rows, and every move rule has its plate.
    EXPECT_EQ(idsOf(dataTable("achievements/moveClient")), keysOf(t.moveServer));
    EXPECT_EQ(idsOf(dataTable("achievements/modeClient")), keysOf(t.modeServer));
    // One direction only: a trophy rule may lack a display row, whereas for moves and modes the
    // two id sets must be equal.
    for (const auto& id : idsOf(dataTable("achievements/trophyClient")))
        EXPECT_TRUE(t.trophyServer.contains(id)) << id;
    // Names in conditions that are no operands are rows of the set.
    const auto rows = t.achievementIds();
    // The conditions of reviewServer are searched too, although its own ids are not among the rows
    // they may name.
    for (const json* table :
         {&t.trophyServer, &t.achievementServer, &t.moveServer, &t.modeServer, &t.reviewServer})
        for (const auto& [id, row] : table->items())
            for (const auto& name : rowNames(row.value("condition", json()), kTrophyOperands))
                EXPECT_TRUE(rows.contains(name)) << id << " names " << name;
    // Tips share the id set of the achievements but have their own operands. TrainingScreenUnlock,
    // for example, is no tip operand and is found as a row of modeServer.
    for (const auto& rule : dataTable("tips/tipsServer"))
        for (const auto& name : rowNames(rule["condition"], kTipOperands))
            EXPECT_TRUE(rows.contains(name)) << rule["id"] << " names " << name;

    // The roster: every set key exists; every entry has a display entry; the gloves of every grade are there.
    const json display = contentTable("data/characters/clientAccessories");
    for (const auto& [baseId, definition] : t.bases.items()) {
        const std::string key = definition["accessory"];
        // Has to stop here, because [] with a missing key would add a null entry to the table that
        // the next loop walks through.
        ASSERT_TRUE(t.serverAccessories.contains(key)) << baseId;
        // A set needs the glove of every grade, which relies on GloveByRarity having an answer for
        // each grade in RareGrades.
        for (auto grade : game::RareGrades)
            EXPECT_TRUE(t.serverAccessories[key].contains(*game::GloveByRarity(grade))) << key << grade;
    }
    for (const auto& [key, set] : t.serverAccessories.items())
        for (const auto& [id, entry] : set.items()) {
            // An empty list would let the loop below pass without a single check.
            ASSERT_FALSE(entry["variation"].empty()) << id;
            // The display list has a row for each pair of id and variation, so both have to match.
            // id is captured by name because it is a structured binding, which a default capture
            // did not cover before C++20.
            for (const auto& variation : entry["variation"])
                EXPECT_TRUE(std::any_of(
                    display[key].begin(), display[key].end(),
                    [&, &id = id](const json& d) { return d["id"] == id && d["variation"] == variation; }))
                    << key << " " << id << " " << variation;
            // Accessory conditions use the operands of the trophies, so they are held against the
            // same set.
            for (const auto& name : rowNames(entry.value("condition", json()), kTrophyOperands))
                EXPECT_TRUE(rows.contains(name)) << id << " names " << name;
        }
    // Both preset tables have the same shape: set key, then face, then a list of pairs of
    // accessory id and variation.
    for (const json& presets : {dataTable("presethead"), contentTable("data/presethead")})
        for (const auto& [key, faces] : presets.items())
            for (const auto& [face, preset] : faces.items())
                for (const auto& pair : preset["Accessories"]) {
                    // at throws for an unknown set or accessory, which ends the test; a wrong
                    // variation is merely reported with its face.
                    const json& entry = t.serverAccessories.at(key).at(pair[0].get<std::string>());
                    EXPECT_TRUE(std::find(entry["variation"].begin(), entry["variation"].end(), pair[1]) !=
                                entry["variation"].end())
                        << face;
                }

    // NPCs: their looks, items, tap timing and nationality.
    const json touch = dataTable("touch");
    const json nations = dataTable("nationalities");
    // Definitions spell their rewards in lower case and say exp, where kRewardKeys has spiritDrink
    // and expForPlayer, so the two sets cannot replace each other.
    const std::set<std::string> definitionRewards = {"dollar", "exp",          "spiritdrink", "energydrink",
                                                     "gold",   "staminadrink", "ragedrink"};
    for (const auto& [group, definitions] : t.npc.items())
        for (const auto& [id, d] : definitions.items()) {
            // Adds the group and the id to the failures below, most of which do not name the NPC
            // themselves.
            SCOPED_TRACE(group + " " + id);
            const std::string base = d["baseID"];
            // Guards setOf, which throws for an unknown base.
            ASSERT_TRUE(t.bases.contains(base));
            // An NPC may wear nothing. What it wears must come from the set of its own base; being
            // known in another set is not enough.
            for (const auto& item : d.value("accessories", json::array())) {
                const json& entry = t.setOf(base).at(item["accessory"].get<std::string>());
                EXPECT_TRUE(std::find(entry["variation"].begin(), entry["variation"].end(),
                                      item["variation"]) != entry["variation"].end());
            }
            EXPECT_TRUE(touch.contains(d["ai"].get<std::string>()));
            // nationality is optional, but a given one must be in the list exactly as spelled.
            if (d.contains("nationality")) {
                EXPECT_TRUE(std::find(nations.begin(), nations.end(), d["nationality"]) != nations.end());
            }
            // Kept in a variable because items() refers to the object, and before C++23 a
            // temporary made inside the range expression is gone when the loop body runs.
            const json reward = d.value("reward", json::object());
            for (const auto& [key, amount] : reward.items())
                EXPECT_TRUE(definitionRewards.contains(key)) << key;
        }
    const json portraits = dataTable("npc/charactersClient");
    EXPECT_EQ(portraits.size(), 107u);
    const json folders = contentTable("data/characters/character_list");
    const json client = contentTable("data/characters/baseCharactersClient");
    for (const auto& [id, p] : portraits.items()) {
        // The definition may stand in one of three groups. The search does not stop at a hit, so
        // an id present in two groups takes the later one: encounter wins over miniboss, and
        // miniboss over demo.
        const json* d = nullptr;
        for (const char* group : {"demo", "miniboss", "encounter"})
            if (t.npc[group].contains(id)) d = &t.npc[group][id];
        // d stays null when no group has the id, and the next line dereferences it.
        ASSERT_TRUE(d) << id;
        // The portrait repeats the file name of the base character, so changing it in
        // baseCharactersClient means changing the portraits of the NPCs built on that base.
        EXPECT_EQ(p["filename"], client[(*d)["baseID"].get<std::string>()]["filename"]) << id;
        EXPECT_TRUE(std::find(folders.begin(), folders.end(), p["filename"]) != folders.end());
    }

    // Quests: areas, their quest lists and tournaments, the fighters and the prizes they name.
    const json grades = dataTable("rareitem/rareitem");
    const json sounds = dataTable("sound/soundlist");
    const auto tournaments = idsOf(t.tournament["tournament"]);
    for (const auto& area : t.tournament["area"]) {
        SCOPED_TRACE(area["id"].get<std::string>());
        // quest_id is itself a key of the tournament table, and its value there is the area's list
        // of quests, as with que_chi.
        const std::string code = area["quest_id"];
        ASSERT_TRUE(t.tournament.contains(code));
        EXPECT_GE(area["tournament_id"].size(), 2u);
        // The two lists must be equally long, with one multiplier for each tournament_id.
        EXPECT_EQ(area["quest_multiplier"].size(), area["tournament_id"].size());
        for (const auto& id : area["tournament_id"])
            EXPECT_TRUE(tournaments.contains(id.get<std::string>())) << id;
        for (const char* key : {"random_encounter_01", "random_encounter_02", "random_encounter_03"}) {
            if (!area.contains(key)) continue;
            // The entry is either one map from NPC to chance or a list of such maps. Wrapping a
            // single one with json::array lets the loop treat both alike.
            const json maps = area[key].is_array() ? area[key] : json::array({area[key]});
            for (const auto& m : maps)
                for (const auto& [npc, chance] : m.items())
                    EXPECT_TRUE(t.npc["encounter"].contains(npc)) << npc;
        }
        for (const auto& q : t.tournament[code]) {
            // The underscore belongs to the comparison: que_chi is 7 long, so the first 8
            // characters of que_chi_01 must be que_chi_. Without it an id like que_china_01 would
            // pass.
            EXPECT_EQ(q["id"].get<std::string>().substr(0, code.size() + 1), code + "_");
            if (q.contains("miniBossID")) {
                EXPECT_TRUE(t.npc["miniboss"].contains(q["miniBossID"].get<std::string>()));
            }
            if (q.contains("sfx")) {
                EXPECT_TRUE(sounds.contains(q["sfx"].get<std::string>()));
            }
            // A missing a_bonus reads as an empty list. The keys of a bonus are checked, not the
            // amounts.
            for (const auto& bonus : q.value("a_bonus", json::array()))
                for (const auto& [key, amount] : bonus.items())
                    EXPECT_TRUE(kRewardKeys.contains(key)) << key;
        }
    }
    for (const auto& tour : t.tournament["tournament"]) {
        SCOPED_TRACE(tour["id"].get<std::string>());
        // Tournament opponents come from the miniboss group; an id known just in encounter would
        // fail.
        for (const auto& npc : tour["a_opponents"])
            EXPECT_TRUE(t.npc["miniboss"].contains(npc.get<std::string>())) << npc;
        // The weights are neither summed nor compared; just the grade names count here.
        for (const auto& drop : tour["droprate"])
            for (const auto& [grade, weight] : drop.items())
                EXPECT_TRUE(grades.contains(grade)) << grade;
        for (const auto& bonus : tour["a_comp_bonus"])
            for (const auto& [key, amount] : bonus.items())
                EXPECT_TRUE(kRewardKeys.contains(key)) << key;
    }
    // Asked for by name, because the loops above start from names in use and would not notice the
    // loss of a row that no table mentions.
    EXPECT_TRUE(t.npc["miniboss"].contains("pra_01"));
}

TEST(FeatureTables, EveryTextKeyOfTheTablesHasAnEnglishText) {
    const json texts = dataTable("translations");
    // Keys are collected first, so a text shared by several rows is looked up once. A failure then
    // names the key, not the row it came from.
    std::set<std::string> keys;
    for (const auto& row : dataTable("achievements/trophyClient"))
        keys.insert({row["name"], row["description"]});
    for (const auto& row : dataTable("achievements/moveClient"))
        keys.insert({row["name"], row["description"], row["toUnlock"]});
    for (const auto& row : dataTable("achievements/modeClient"))
        keys.insert(row["name"].get<std::string>());
    // Named for the sake of items(), which would otherwise refer to a temporary that is already
    // gone.
    const json tips = dataTable("tips/tipsClient");
    for (const auto& [id, tip] : tips.items())
        keys.insert(tip["message"].get<std::string>());
    const json quests = dataTable("tournament");
    // The five texts of an area are required, while a quest may leave out some of its four. Quests
    // are reached through quest_id, so a list that no area points to is not read.
    for (const auto& area : quests["area"]) {
        for (const char* k :
             {"area_name", "opening_text", "closing_text", "tournament_name", "tournament_description"})
            keys.insert(area[k].get<std::string>());
        for (const auto& q : quests[area["quest_id"].get<std::string>()])
            for (const char* k : {"name", "description", "action text", "finish text"})
                if (q.contains(k)) keys.insert(q[k].get<std::string>());
    }
    const json display = contentTable("data/characters/clientAccessories");
    for (const auto& [key, set] : display.items())
        for (const auto& entry : set)
            keys.insert(entry["name"].get<std::string>());
    // Written out by hand, because the loops above collect names, messages and descriptions from
    // rows, not these reasons.
    for (const char* reason : {"Not In Sale Yet", "Sale Finished", "Locked", "Excluded"})
        keys.insert(reason);
    // contains comes first and && stops there, because [] on a const json with a missing key is
    // undefined.
    for (const auto& key : keys)
        EXPECT_TRUE(texts.contains(key) && texts[key].contains("US")) << key;
}
