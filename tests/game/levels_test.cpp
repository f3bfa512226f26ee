/*
 * Checks how experience turns into levels, points into ranks, and owned items into points. The
 * growth and rank tests ask tables that the fixture loads and change nothing, while the item tests
 * work through a fake storage whose file map they fill before a load or inspect after an add. The
 * item total is itself fed to the rank lookup, which ties the parts together. The expected numbers
 * come from the loaded tables, so a change to that data needs new numbers here.
 */
#include "game/playergrowth.h"
#include "game/rankitem.h"
#include "game/ranktitle.h"
#include "modelfakes.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// Googletest builds a new fixture object for each test, so no test sees state left by another.
class LevelsTest : public ::testing::Test {
protected:
    game::PlayerGrowth growth{gametest::dataTable("playergrowth")};
    game::RankTitle ranks{gametest::dataTable("ranking/ranktitleServer")};
};

TEST_F(LevelsTest, LevelFromExperienceAtTheTableEdges) {
    const std::int64_t maxExp = growth.GetMaximumExp();
    const std::int64_t top = growth.highestLevel();
    struct Case {
        std::int64_t exp, level;
    };
    // Limits are tried from both sides: 14 is still level 1 and 15 is level 2, so a level begins
    // exactly at its base experience. Negative input is held at level 1, and ten times the maximum
    // at the top level.
    for (const auto& c :
         {Case{-5, 1}, Case{0, 1}, Case{14, 1}, Case{15, 2}, Case{29, 2}, Case{30, 3}, Case{2934, 16},
          Case{2935, 17}, Case{maxExp - 1, top - 1}, Case{maxExp, top}, Case{maxExp * 10, top}})
        EXPECT_EQ(growth.GetLevelFromExp(c.exp), c.level) << c.exp;
    // A row's exp is where its level ends, so the top level begins at the exp of the row before
    // it.
    EXPECT_EQ(maxExp, growth.GetParams(top - 1)->exp);
}

TEST_F(LevelsTest, BaseExperienceAndRows) {
    EXPECT_EQ(growth.GetBaseExpFromLevel(0), 0);
    EXPECT_EQ(growth.GetBaseExpFromLevel(1), 0);
    EXPECT_EQ(growth.GetBaseExpFromLevel(2), 15);
    EXPECT_EQ(growth.GetBaseExpFromLevel(16), 2490);
    EXPECT_EQ(growth.GetParams(7)->expTarget_Min, 8);
    EXPECT_EQ(growth.GetParams(16)->energy, 28);
    // Levels count from 1, so 0 and one past the top have no row and give an empty answer.
    EXPECT_FALSE(growth.GetParams(0));
    EXPECT_FALSE(growth.GetParams(growth.highestLevel() + 1));
}

TEST_F(LevelsTest, ProgressStaysWithinTheLevel) {
    const std::int64_t maxExp = growth.GetMaximumExp();
    const auto start = growth.GetExpProgress(0);
    EXPECT_EQ(start.expToNext, 15);
    EXPECT_EQ(start.expToNextRatio, 0);
    // 40 lies 10 into a level 30 wide: the ratio is 10 / 30, and 60 - 40 = 20 remain.
    const auto part = growth.GetExpProgress(40); // level 3, 30 to 60
    EXPECT_EQ(part.level, 3);
    EXPECT_EQ(part.expToNext, 20);
    EXPECT_DOUBLE_EQ(part.expToNextRatio, 1.0 / 3);
    // The last level leads nowhere: its bar is full from the start and stays full.
    for (std::int64_t exp : {maxExp, maxExp + 1, maxExp * 2}) {
        const auto p = growth.GetExpProgress(exp);
        EXPECT_EQ(p.level, growth.highestLevel()) << exp;
        EXPECT_EQ(p.expToNext, 0) << exp;
        EXPECT_EQ(p.expToNextRatio, 1) << exp;
    }
    // One point short of the maximum, the bar must not round up to full.
    EXPECT_LT(growth.GetExpProgress(maxExp - 1).expToNextRatio, 1);
}

TEST_F(LevelsTest, TinyTables) {
    // With no rows the level is still 1, but the bar stays empty, unlike the full bar of a real
    // last level.
    const game::PlayerGrowth empty(json::array());
    EXPECT_EQ(empty.GetLevelFromExp(100), 1);
    EXPECT_EQ(empty.GetMaximumExp(), 0);
    EXPECT_EQ(empty.GetExpProgress(100).expToNextRatio, 0);
    // The outer braces make an array of one row. Its exp of 10 opens no second level, so 50 points
    // stay at level 1.
    const game::PlayerGrowth one(json{{{"exp", 10}, {"dExp", 10}}});
    EXPECT_EQ(one.GetMaximumExp(), 0);
    EXPECT_EQ(one.GetLevelFromExp(50), 1);
}

TEST_F(LevelsTest, RankFromPoints) {
    struct Case {
        std::int64_t points, rank;
    };
    for (const auto& c : {Case{-1, 1}, Case{0, 1}, Case{99, 1}, Case{100, 2}, Case{299, 2}, Case{54539, 16},
                          Case{54540, 17}, Case{10'000'000, 17}})
        EXPECT_EQ(ranks.getRankFromPoint(c.points), c.rank) << c.points;
}

TEST_F(LevelsTest, RankInfoAndTitles) {
    const auto second = ranks.getRankInfo(2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->title, "9th_kyu");
    EXPECT_EQ(second->apprentice, 5);
    EXPECT_EQ(second->toJson()["index"], 2);
    EXPECT_TRUE(ranks.getRankInfo(17));
    EXPECT_FALSE(ranks.getRankInfo(18));
    EXPECT_FALSE(ranks.getRankInfo(0));
    EXPECT_EQ(ranks.getRankFromTitle("Master"), 16);
    // An unknown title falls back to rank 1.
    EXPECT_EQ(ranks.getRankFromTitle("Emperor"), 1);
}

class RankItemTest : public LevelsTest {
protected:
    static constexpr const char* kFile = "rankitem_tst_device.json";
    game::RankItemSet set() {
        return game::RankItemSet(gametest::dataTable("rankitem/rankitemServer"), &f.env);
    }
    gametest::ModelFixture f;
};

TEST_F(RankItemTest, PointsFromAStoredFile) {
    f.storage.files[kFile] = {{"gen_001", 2}, {"box_003", 1}};
    auto items = set();
    items.load();
    EXPECT_EQ(items.getTotal(), 120);
    // 120 points fall in the range 100 to 299, which is rank 2.
    EXPECT_EQ(ranks.getRankFromPoint(items.getTotal()), 2);
    EXPECT_EQ(items.getOwn("gen_001"), 2);
    EXPECT_EQ(items.getOwn("gra_505"), 0);
    EXPECT_EQ(items.getPoint("gra_505"), 16000);
    EXPECT_EQ(items.getPoint("special_5k_07"), 5000);
}

TEST_F(RankItemTest, AddWritesTheFileAtOnce) {
    auto items = set();
    EXPECT_TRUE(items.add("deadly_07", 1));
    EXPECT_EQ(f.storage.files.at(kFile), (json{{"deadly_07", 1}}));
    // A second set reads the count back, which shows that add needs no separate save.
    auto again = set();
    again.load();
    EXPECT_EQ(again.getTotal(), 4000);
}

TEST_F(RankItemTest, IdsTheTableLacksAreKeptButNotCounted) {
    f.storage.files[kFile] = {{"gen_000", 1}, {"old_item", 3}};
    auto items = set();
    items.load();
    EXPECT_EQ(items.getTotal(), 5);
    EXPECT_EQ(items.getOwn("old_item"), 0);
    EXPECT_FALSE(items.getPoint("old_item"));
    EXPECT_FALSE(items.add("old_item", 1));
    // This add rewrites the file, and the unknown entry must survive with its count of 3.
    items.add("gen_000", 1);
    EXPECT_EQ(f.storage.files.at(kFile), (json{{"gen_000", 2}, {"old_item", 3}}));
}

TEST_F(RankItemTest, LoadResetsCountsOnlyWhenAFileExists) {
    auto items = set();
    items.add("gen_004", 1);
    // Without a file, load keeps the counts in memory. With one it replaces them, so gen_004,
    // absent from the new file, drops to 0.
    f.storage.files.clear();
    items.load();
    EXPECT_EQ(items.getOwn("gen_004"), 1);
    f.storage.files[kFile] = {{"gen_003", 1}};
    items.load();
    EXPECT_EQ(items.getOwn("gen_004"), 0);
    EXPECT_EQ(items.getTotal(), 50);
}

} // namespace
