/*
 * Covers how a player advances: experience into levels, rank items into ranks, and apprentices
 * into unlocked businesses. UpdateExp announces a level-up through an event before it changes the
 * record, then raises the maxima and refills the meters. AddRankItem turns items into points and
 * leaves one entry per rank gained, which GetRankUpInfo hands out one at a time. Businesses are
 * noticed by the tick of UpdatePlayerEverySec and wait in a queue until taken.
 */
#include "game/player.h"
#include "playerfixture.h"

#include <gtest/gtest.h>

using game::RankUpInfo;
using gametest::PlayerFixture;
using nlohmann::json;

TEST(PlayerProgress, ExperienceRaisesLevelsWithTheirGains) {
    // The cases give the starting experience, the gain, the answer of UpdateExp and the level
    // reached. The answer is 1 however many levels are gained, so it is a flag and not a count.
    // Bonus points grow by 3 a level: four levels give 12.
    const struct {
        const char* what;
        std::int64_t exp, gain;
        int answer;
        std::int64_t level;
        std::optional<json> deltas; // of the one level-up event
    } cases[] = {
        {"within the level", 0, 14, 0, 1, std::nullopt},
        // A new fighter's 15 energy is above the rows of levels 2 and 3: the maximum stays and no gain is
        // announced.
        {"one level", 0, 15, 1, 2,
         json{{"dStamina", 0}, {"dBattlePoint", 1}, {"dBonusPoint", 3}, {"dLevel", 1}}},
        {"two levels at once", 0, 30, 1, 3,
         json{{"dStamina", 0}, {"dBattlePoint", 1}, {"dBonusPoint", 6}, {"dLevel", 2}}},
        {"past the starting maximum", 0, 105, 1, 5,
         json{{"dStamina", 2}, {"dBattlePoint", 2}, {"dBonusPoint", 12}, {"dLevel", 4}}},
    };
    for (const auto& c : cases) {
        PlayerFixture f;
        f.sessionFile() = {{"exp", c.exp}};
        std::vector<json> levelUps;
        // Subscribed before the player is started, the handler reaches it through f.player only
        // when the event fires.
        auto sub = f.events.subscribe("game_level_up", [&](const json& e) {
            // The pop-up reads the old values while the event runs.
            EXPECT_EQ(f.player->record()._level, 1);
            levelUps.push_back(e);
        });
        auto& p = f.started();
        // Takes the meter from 15 down to 5, so that the refill on a level-up can be told from a
        // meter that was full anyway.
        EXPECT_TRUE(p.UpdateStamina(-10));
        // Must be asked before UpdateExp, as it counts levels from the present experience: a gain
        // of 105 from 0 answers 4.
        EXPECT_EQ(p.IsGoingToLevelUp(c.gain), c.level - 1) << c.what;
        EXPECT_EQ(p.UpdateExp(c.gain), c.answer) << c.what;
        const auto& r = p.record();
        EXPECT_EQ(r._level, c.level) << c.what;
        EXPECT_EQ(r.exp, c.exp + c.gain) << c.what;
        if (!c.deltas) {
            EXPECT_TRUE(levelUps.empty()) << c.what;
            EXPECT_EQ(r.stamina.val, 5) << c.what;
            continue;
        }
        ASSERT_EQ(levelUps.size(), 1u) << c.what;
        // "level" is the old level and the deltas cover the whole jump, so a rise of several
        // levels is one event. The log below is also single, but names the level reached.
        EXPECT_EQ(levelUps[0], (json{{"level", 1}, {"deltas", *c.deltas}})) << c.what;
        EXPECT_EQ(f.services.logsOf("levelup"),
                  (std::vector<json>{{{"int:pl_lvl", c.level}, {"int:pl_rnk", 1}}}))
            << c.what;
        // The maxima rise by what was announced, never fall, and both meters are full.
        EXPECT_EQ(r.stamina.maximum(), 15 + (*c.deltas)["dStamina"].get<double>()) << c.what;
        EXPECT_EQ(r.stamina.val, r.stamina.maximum()) << c.what;
        EXPECT_EQ(r.battlePoint.maximum(), 5 + (*c.deltas)["dBattlePoint"].get<double>()) << c.what;
        EXPECT_EQ(r.battlePoint.val, r.battlePoint.maximum()) << c.what;
        EXPECT_EQ(r.bonusPoints, (*c.deltas)["dBonusPoint"]) << c.what;
    }
}

TEST(PlayerProgress, ExperienceStopsAtTheLastLevelUntilNoLevelIsLeftToRaise) {
    PlayerFixture f;
    const std::int64_t max = f.growth.GetMaximumExp();
    f.sessionFile() = {{"exp", max - 10}};
    auto& p = f.started();
    // Only 10 of the 100 fit below the maximum, and the rest is dropped. The answer is still 1
    // because this gain reaches the last level.
    EXPECT_EQ(p.UpdateExp(100), 1);
    EXPECT_EQ(p.record().exp, max);
    EXPECT_EQ(p.record()._level, f.growth.highestLevel());
    // At the highest level the cap no longer applies, so the experience goes on to max + 50. The
    // negative amount after it changes nothing.
    EXPECT_EQ(p.UpdateExp(50), 0);
    EXPECT_EQ(p.record().exp, max + 50);
    EXPECT_EQ(p.UpdateExp(-50), 0);
    EXPECT_EQ(p.record().exp, max + 50);
}

TEST(PlayerProgress, ExperienceRewardsAndSkillPoints) {
    // 10 × 1.5 is exactly 15, while 10 × 1.25 is 12.5 and comes back as 12.
    for (const auto& [multiplier, reward] : {std::pair{1.5, 15}, {1.25, 12}}) {
        PlayerFixture f;
        f.sessionFile() = {{"expMultiplier", multiplier}};
        EXPECT_EQ(f.started().CalcExpReward(10), reward);
    }
    PlayerFixture f;
    auto& p = f.started();
    // A new player has no bonus points, and a change that would go below zero is refused.
    EXPECT_FALSE(p.UpdateBonusPoint(-1));
    EXPECT_TRUE(p.UpdateBonusPoint(3));
    const int dirty = p.dirtyCount();
    p.UpdateBaseFightingSkills({{"Boxing", 3}});
    EXPECT_GT(p.dirtyCount(), dirty);
    EXPECT_EQ(p.GetFightingSkills().self.at("Boxing"), 3);
}

TEST(PlayerProgress, RankItemsRaiseTheRankOneStepAtATime) {
    PlayerFixture f;
    auto& p = f.started();
    EXPECT_TRUE(p.AddRankItem("box_003", 1)); // 100 points: rank 2
    EXPECT_EQ(p.GetCurrentRank(), 2);
    EXPECT_EQ(p.GetRankUpInfo(), (RankUpInfo{2, 0, 2}));
    // Reading an entry removes it, so the single step to rank 2 is gone after one call.
    EXPECT_FALSE(p.GetRankUpInfo());

    // 100 + 5 × 100 = 600. Ranks 3 and 4 are passed in one call but reported as two entries,
    // lowest first.
    EXPECT_TRUE(p.AddRankItem("gen_004", 5)); // 600 points: rank 4
    EXPECT_EQ(p.GetRankUpInfo(), (RankUpInfo{3, 0, 2}));
    EXPECT_EQ(p.GetRankUpInfo(), (RankUpInfo{4, 0, 2}));
    // Each step adds 2 apprentice slots: 3 at rank 1, 9 at rank 4.
    EXPECT_EQ(p.record()._nMaxApprentices, 9);
    EXPECT_EQ(p.record().rankItemPoint, 600);
    EXPECT_EQ(f.services.logsOf("rankup").size(), 2u); // one per gain, with the rank reached
    EXPECT_EQ(f.services.logsOf("rankup").back()["int:pl_rnk"], 4);

    // Worth 5 points, which makes 605 and is too little for another rank. The purchase is logged
    // all the same, with the present rank and level.
    EXPECT_TRUE(p.AddRankItem("gen_000", 1));
    EXPECT_FALSE(p.GetRankUpInfo());
    EXPECT_EQ(f.services.logsOf("rankup").size(), 2u);
    EXPECT_EQ(f.services.logsOf("accquire_rnk").back(),
              (json{{"varchar:rnk_id", "gen_000"}, {"int:amount", 1}, {"int:pl_rnk", 4}, {"int:pl_lvl", 1}}));
    EXPECT_EQ(p.GetOwnRankItem("gen_004"), 5);
    EXPECT_EQ(p.GetRankItemPoint("gen_004"), 100);
    EXPECT_FALSE(p.GetRankItemPoint("nothing"));

    // Counts that are not positive and ids that are no rank item change nothing.
    for (const auto& [id, count] : {std::pair{"gen_004", -5}, {"gen_004", 0}, {"nothing", 1}}) {
        EXPECT_FALSE(p.AddRankItem(id, count)) << id << count;
        EXPECT_EQ(p.GetTotalRankItemPoint(), 605) << id << count;
    }
    // No onFrame() ran in this test, so the accepted adds wrote the file themselves, and the
    // refused ones left no trace in it.
    EXPECT_EQ(f.storage.files[f.file("rankitem_")], (json{{"box_003", 1}, {"gen_000", 1}, {"gen_004", 5}}));
}

TEST(PlayerProgress, ABusinessIsUnlockedOnceEnoughApprenticesAreThere) {
    PlayerFixture f;
    f.tables.businessServer = {{"biz_0004", {{"unlock apprentice", 4}}},
                               {"biz_0001", {{"unlock apprentice", 0}}}};
    f.apprentices.count = 3;
    auto& p = f.started();
    p.UpdatePlayerEverySec(f.clock.now);
    // "biz_0001" asks for 0 apprentices and is met from the start, yet it is not announced.
    // "biz_0004" is still one short.
    EXPECT_TRUE(p.record().unlockedBusinessQueue.empty());
    f.apprentices.count = 4;
    p.UpdatePlayerEverySec(++f.clock.now);
    // The second tick with 4 apprentices must not queue the business again, nor may the tick after
    // it has been taken out.
    p.UpdatePlayerEverySec(++f.clock.now);
    EXPECT_EQ(p.record().unlockedBusinessQueue, (std::vector<std::string>{"biz_0004"}));
    EXPECT_EQ(p.DequeueUnlockedBusiness(), "biz_0004");
    p.UpdatePlayerEverySec(++f.clock.now);
    EXPECT_FALSE(p.DequeueUnlockedBusiness());
}
