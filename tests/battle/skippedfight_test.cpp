/*
 * Runs whole skipped fights through SimulateSkippedFight and checks only what they leave behind:
 * the two HP bars, the BattleResult and what the callbacks report. One seeded generator feeds the
 * rules, the bars and the simulation, so a seed and a pair of fighters fix the outcome. Two tests
 * go through a shared helper, while the last builds its own fight because it needs a pending
 * special and a record of the blows.
 */
#include "battle/skippedfight.h"
#include "battlefixture.h"

#include <gtest/gtest.h>

using namespace battle;

namespace {

struct Skipped {
    BattleResult result;
    bool playerWon = false;
    double rage = 0;
};

Skipped skipFight(std::uint64_t seed, const game::FightParameters& player,
                  const game::FightParameters& opponent, bool winAlways = false) {
    const auto& values = battletest::shippedGameValues();
    SeededRandom random(seed);
    BattleSystem rules(player, opponent, battletest::allSkills(), battletest::bothStances(), values, random);
    HpBar playerBar(player, values, random), opponentBar(opponent, values, random);
    Skipped s;
    // Left empty, so these fights open without a queued special.
    std::optional<SpecialMove> pending;
    SimulateSkippedFight(rules, playerBar, opponentBar, s.result, pending, values,
                         {winAlways, [&](double r) { s.rage += r; }, {}});
    s.playerWon = playerBar.isAlive();
    // Exactly one side may survive; a draw or a double knock-out fails here, for every seed tried.
    EXPECT_NE(playerBar.isAlive(), opponentBar.isAlive());
    EXPECT_FALSE(playerBar.isActive() || opponentBar.isActive()) << "both bars end drained";
    return s;
}

TEST(SkippedFight, TheSameSeedAndFightersGiveTheSameFight) {
    const auto a = skipFight(42, battletest::level100(), battletest::level100());
    const auto b = skipFight(42, battletest::level100(), battletest::level100());
    EXPECT_EQ(a.result.toJson(), b.result.toJson());
    EXPECT_EQ(a.playerWon, b.playerWon);
    EXPECT_TRUE(a.result.skipped);
    EXPECT_EQ(a.result.finishBlow, false);
    EXPECT_EQ(a.result.critical + a.result.normal + a.result.miss, 0);
    EXPECT_GT(a.rage, 0);
    // A different seed must change the result, or the equality above would also hold for a
    // simulation that ignored its generator.
    const auto c = skipFight(43, battletest::level100(), battletest::level100());
    EXPECT_NE(a.result.toJson(), c.result.toJson());
}

TEST(SkippedFight, EqualFightersWinHalfTheTime) {
    int wins = 0;
    constexpr int n = 2000;
    for (std::uint64_t seed = 1; seed <= n; ++seed)
        wins += skipFight(seed, battletest::level100(), battletest::level100()).playerWon;
    // The margin allows 900 to 1100 wins in 2000, over four standard deviations for a fair coin,
    // and fixed seeds make the count repeatable.
    EXPECT_NEAR(wins / double(n), 0.5, 0.05);
}

TEST(SkippedFight, ThePendingSpecialIsTheFirstBlowAndWinAlwaysIgnoresTheOpponent) {
    const auto& values = battletest::shippedGameValues();
    SeededRandom random(5);
    auto weakling = battletest::fighter({{"Boxing", 10}}, {{"Stamina", 100}});
    auto brute = battletest::level100();
    BattleSystem rules(weakling, brute, battletest::allSkills(), battletest::bothStances(), values, random);
    rules.reset(Side::Enemy);
    HpBar player(weakling, values, random), opponent(brute, values, random);
    BattleResult result;
    // The simulation takes this by reference and must empty it once the special is used.
    std::optional<SpecialMove> pending = *battletest::shippedTables().moves.find("Default_Special_01");
    std::vector<DamageInfo> blows;
    SimulateSkippedFight(rules, player, opponent, result, pending, values,
                         {true, {}, [&](const DamageInfo& d, const NetResult&) { blows.push_back(d); }});
    EXPECT_FALSE(pending);
    ASSERT_FALSE(blows.empty());
    EXPECT_TRUE(blows.front().special);
    EXPECT_EQ(blows.front().damage, 50);
    EXPECT_TRUE(player.isAlive());
    EXPECT_EQ(player.HP(), 100);
    EXPECT_EQ(result.nReceived, 0);
    // The blow callback runs once per counted attack; with nothing received, every recorded blow
    // is the player's.
    EXPECT_EQ(static_cast<std::size_t>(result.nAttacked), blows.size());
}

} // namespace
