#pragma once

#include "lib/gameglobal.h"

namespace matchmaking {

// Registers "matchmaking.scene_battlemenu": the Street Fight and Championship rows, guarded by the
// tutorial's steps.
void registerSceneBattleMenu(lib::GameGlobal& gg);

} // namespace matchmaking
