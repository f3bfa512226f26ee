#pragma once

#include "lib/gameglobal.h"

namespace app {

// The news feed ("news.scene_news") until it is built: it shows its background and its name, so that a run
// shows where the player arrived, and the header, as the screens after the title do.
void registerStandInScenes(lib::GameGlobal& gg);

} // namespace app
