#include "battle/battlerandom.h"

#include <cmath>

namespace battle {

namespace {

std::uint64_t splitmix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

std::uint64_t rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

} // namespace

std::int64_t uniformInt(RandomSource& random, std::int64_t a, std::int64_t b) {
    const double span = static_cast<double>(b - a) + 1;
    const auto offset = static_cast<std::int64_t>(std::floor(random.uniform() * span));
    // A draw just below 1 may round up to the span itself.
    return a + (offset > b - a ? b - a : offset);
}

SeededRandom::SeededRandom(std::uint64_t seed) {
    for (auto& word : s_)
        word = splitmix64(seed);
}

std::uint64_t SeededRandom::next() {
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

double SeededRandom::uniform() {
    // The top 53 bits as a fraction: exact in a double, and never 1.
    return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

BattleRandom::BattleRandom(std::uint64_t seed) : gameplay(seed), cosmetic(seed ^ 0x5bd1e9955bd1e995ULL) {}

} // namespace battle
