#pragma once

#include <algorithm>
#include <cstdint>

// Sums of currencies and counts that never wrap: every balance, price and count the model adds goes
// through these, and every stored one is brought into [0, kMax] where it is read.
namespace game::money {

// Beyond anything a player can earn, and exact as a JSON double, so that the files, the server and the
// screens all read the same number.
inline constexpr std::int64_t kMax = 999'999'999'999'999;

// A stored amount as the record holds it.
constexpr std::int64_t clamp(std::int64_t v) {
    return std::clamp<std::int64_t>(v, 0, kMax);
}

// a + b, held within [-kMax, kMax].
constexpr std::int64_t add(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) sum = b > 0 ? kMax : -kMax;
    return std::clamp<std::int64_t>(sum, -kMax, kMax);
}

// a - b, held within [-kMax, kMax].
constexpr std::int64_t sub(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference)) difference = b < 0 ? kMax : -kMax;
    return std::clamp<std::int64_t>(difference, -kMax, kMax);
}

} // namespace game::money
