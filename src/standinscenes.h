#pragma once

#include "lib/gameglobal.h"

namespace app {

// The fighter creation ("charactercreation.scene_login") and the news feed ("news.scene_news") until they
// are built: each shows its background and its name, so that a run shows where the player arrived; the news
// feed shows the header, as the screens after the title do.
void registerStandInScenes(lib::GameGlobal& gg);

} // namespace app
