#pragma once

// The random encounter: a challenger that may turn up after a plain quest step. The challenger animation,
// then the challenger's card with its reward and one Fight priced in battle points; the fight returns to
// the mission screen.

#include "quest/questscreens.h"

#include <nlohmann/json.hpp>

namespace quest::randomencounter {

void New(const Context& ctx, const nlohmann::json& npc);

} // namespace quest::randomencounter
