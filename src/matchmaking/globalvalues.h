#pragma once

#include "lib/gameglobal.h"

namespace matchmaking {

// Attaches the launch contract to the context: startBattle keeps the mode's settings record (a new one when
// none) with the handlers beside it and goes to the battle scene; the hooks forward to the handlers and
// answer the contract's defaults when one is absent; startTournament leads to the tournament scene.
void SetGameGlobals(lib::GameGlobal& gg);

} // namespace matchmaking
