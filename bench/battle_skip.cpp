// A skipped fight between two level-100 fighters, and the win rate of equal fighters over 10,000 seeds.
#include "battle/skippedfight.h"

#include <benchmark/benchmark.h>
#include <fstream>

using namespace battle;

namespace {

// Both sides of a fight are filled from here, which is what makes them equal: a change to one
// number changes both fighters.
game::FightParameters level100() {
    game::FightParameters f;
    f._level = 100;
    f.fightingSkills.self = {
        {"Boxing", 260}, {"KungFu", 240}, {"Wrestling", 250}, {"Jujutsu", 230}, {"Karate", 270}};
    f.physicalData.self = {
        {"Stamina", 2400}, {"Standing Strength", 300}, {"Ground Strength", 300}, {"Defense", 300}};
    return f;
}

const nlohmann::json& gameValues() {
    // Read and parsed on the first call only; later fights share the same object. With exceptions
    // turned off, a file that does not parse gives a discarded value instead of a throw.
    static const nlohmann::json values = [] {
        std::ifstream in(std::string(FC_SOURCE_DIR) + "/data/gamevalues.json");
        return nlohmann::json::parse(in, nullptr, false);
    }();
    return values;
}

// Rules, bars and the simulation of one fight, from its seed.
bool playerWins(std::uint64_t seed, const game::FightParameters& a, const game::FightParameters& b) {
    static const nlohmann::json skills = {
        {"Boxing", true}, {"KungFu", true}, {"Wrestling", true}, {"Jujutsu", true}, {"Karate", true}};
    // One generator serves the rules and both bars, so a result depends on the seed and on the
    // order of the draws. Reordering these constructions can change which seeds win. It is
    // declared first so that it outlives everything built on it.
    SeededRandom random(seed);
    BattleSystem rules(a, b, skills, {true, true}, gameValues(), random);
    HpBar player(a, gameValues(), random), opponent(b, gameValues(), random);
    BattleResult result;
    std::optional<SpecialMove> pending;
    // The simulation works on the two bars directly; the verdict is read from the player's bar,
    // and result is not looked at.
    SimulateSkippedFight(rules, player, opponent, result, pending, gameValues(), {false, [](double) {}, {}});
    return player.isAlive();
}

void BM_SkippedFightLevel100(benchmark::State& state) {
    const auto a = level100(), b = level100();
    std::uint64_t seed = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(playerWins(++seed, a, b));
}
BENCHMARK(BM_SkippedFightLevel100)->Unit(benchmark::kMicrosecond);

// Every iteration plays the same seeds, 1 to 10,000, and starts its count at zero, so the rate
// belongs to one full pass: 5,000 wins give 0.5. The time shown is for the whole pass, not for one
// fight.
void BM_TenThousandSeededFights(benchmark::State& state) {
    const auto a = level100(), b = level100();
    int wins = 0;
    for (auto _ : state) {
        wins = 0;
        for (std::uint64_t seed = 1; seed <= 10000; ++seed)
            wins += playerWins(seed, a, b);
    }
    state.counters["winRate"] = wins / 10000.0;
}
BENCHMARK(BM_TenThousandSeededFights)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
