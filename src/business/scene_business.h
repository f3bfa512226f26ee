#pragma once

#include "game/game.h"
#include "lib/gameglobal.h"

namespace business {

inline constexpr const char* kScene = "business.scene_business";

// Registers "business.scene_business": the money-flow bar and one row per business, kept current every
// frame, with the start and invest dialog.
void registerSceneBusiness(lib::GameGlobal& gg, game::Game& game);

} // namespace business
