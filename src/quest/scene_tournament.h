#pragma once

#include "quest/questscreens.h"

#include <string>

namespace quest {

void registerSceneTournament(const Context& ctx);

// The title key of round r of n: "Round " and the number up to n - 2, then "Semi-Final", then "Final".
std::string roundTitle(int r, int n);

} // namespace quest
