#pragma once

#include "lib/gameglobal.h"

namespace app {

// The fighter creation ("charactercreation.scene_login") until it is built: it shows its background and its
// name, so that a run shows where the player arrived.
void registerStandInScenes(lib::GameGlobal& gg);

} // namespace app
