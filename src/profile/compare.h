#pragma once

// The player against an opponent, value by value: a bar per physical value and fighting skill, split by
// the two sides' shares, the player's part green from the left and the opponent's red to the right.

#include "lib/gameglobal.h"
#include "platform/display.h"

#include <memory>
#include <nlohmann/json.hpp>

namespace profile::compare {

inline constexpr double kBarWidth = 150, kBarHeight = 20;

// The width of the player's part of a bar; none when both sides are 0.
std::optional<int> playerShare(double player, double opponent);

// Both fight records {"physicalData": {"self", "bonus"}, "fightingSkills": {"self", "bonus", "apprentice"}}
// (Player_GetFightParameters' shape). The bars are centred on x 0.
std::shared_ptr<platform::Group> New(lib::GameGlobal& gg, const nlohmann::json& player,
                                     const nlohmann::json& opponent);

} // namespace profile::compare
