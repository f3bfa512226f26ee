/*
 * Fixes the stat names and their order; StatValues sorts by name instead, so walking a map of the
 * fighting skills starts Boxing, Jujutsu, Karate, unlike the array.
 */
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// Every per-stat table is keyed by these names, in these orders.
inline constexpr std::array<std::string_view, 5> FightingSkills{"Boxing", "KungFu", "Wrestling", "Jujutsu",
                                                                "Karate"};
inline constexpr std::array<std::string_view, 4> PhysicalData{"Stamina", "Standing Strength",
                                                              "Ground Strength", "Defense"};

using StatValues = std::map<std::string, std::int64_t>;

template <std::size_t N>
std::vector<std::string> statNameList(const std::array<std::string_view, N>& names) {
    // The braces pick the iterator-range constructor, which builds one string per view, in array
    // order.
    return {names.begin(), names.end()};
}

} // namespace game
