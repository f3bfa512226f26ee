#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

namespace game {

// The fighting power index of a fighter record ({"fightingSkills": {"self", "bonus", "apprentice"},
// "physicalData": {"self", "bonus"}}): floor(S + P * 3 / 4), S the five skills' three parts, P the four
// physical values' two. None when one of the nine own values is missing; a missing bonus or apprentice
// part counts 0.
std::optional<std::int64_t> CalcFPI(const nlohmann::json& fighter);

} // namespace game
