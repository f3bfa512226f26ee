#pragma once

#include <array>
#include <cstdint>

namespace battle {

// A stream of uniform numbers in [0, 1). The fight draws from one stream and the views from another, so the
// same seed and inputs give the same fight with or without the views.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual double uniform() = 0;
};

// A whole number from a to b, both included (a <= b), from one uniform draw.
std::int64_t uniformInt(RandomSource& random, std::int64_t a, std::int64_t b);

// A seeded generator (xoshiro256**, seeded through splitmix64) with our own conversion to a uniform number,
// so a seed draws the same numbers with every compiler and library.
class SeededRandom final : public RandomSource {
public:
    explicit SeededRandom(std::uint64_t seed);
    double uniform() override;
    std::uint64_t next();

private:
    std::array<std::uint64_t, 4> s_{};
};

// The two streams of one fight: the gameplay one for the rules, the tap and the slot, the cosmetic one for
// the views (effect placement, backdrops).
struct BattleRandom {
    explicit BattleRandom(std::uint64_t seed);
    SeededRandom gameplay;
    SeededRandom cosmetic;
};

} // namespace battle
