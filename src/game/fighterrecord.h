#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace game {

// Every fighter the player meets (a computer fighter, a bot, another player's fighter, a base character)
// travels as one JSON shape, the fighter record:
//   {"name", "uid" (players' fighters only), "_level", "rank", "nationality",
//    "team": [appearance, ...] (entry 1 the fighter's look),
//    "fightingSkills": {"self", "bonus", "apprentice"} (maps over the five skills),
//    "physicalData": {"self", "bonus"} (maps over the four physical values),
//    "_FPI", "ai" (a tap-timing row), "cost": {"battlePoint"}, "reward": {reward key: amount}}
// Records come from other players through the game server, so every read of them is tolerant.

// Stat name -> value, as fighters from other players carry them (not always whole).
using StatNumbers = std::map<std::string, double>;

// The fighting power index: floor(S + P * 3 / 4), S the five skills' three parts, P the four physical
// values' two. None when one of the nine own values is missing; a missing bonus or apprentice part counts 0.
std::optional<std::int64_t> CalcFPI(const nlohmann::json& fighter);

// The numbers of the "self" map of a group ("fightingSkills", "physicalData"); none when the fighter has no
// such map. Values that are no numbers are left out.
std::optional<StatNumbers> SelfValues(const nlohmann::json& fighter, std::string_view group);

// User ids arrive as text or as numbers ("1001" and 1001 are one fighter): they are kept and compared as
// text. A whole number gives its digits; anything that is neither text nor number gives none.
std::optional<std::string> NormalizeUid(const nlohmann::json& uid);

} // namespace game
