#pragma once

#include "game/game.h"
#include "lib/gameglobal.h"

namespace matchmaking {

// Registers "matchmaking.scene_championshipschedule": the championship schedule's web page in the player's
// language under the "SCHEDULE" title; BACK returns to the screen before.
void registerSceneChampionshipSchedule(lib::GameGlobal& gg, game::Game& game);

} // namespace matchmaking
