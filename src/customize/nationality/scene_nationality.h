#pragma once

#include "game/game.h"
#include "lib/gameglobal.h"

namespace customize::nationality {

inline constexpr const char* kScene = "customize.nationality.scene_nationality";

// Registers "customize.nationality.scene_nationality": one flag row per country; a tap sets the flag, a tap
// on the fighter's own flag clears it.
void registerSceneNationality(lib::GameGlobal& gg, game::Game& game);

} // namespace customize::nationality
