#pragma once

#include "lib/gameglobal.h"

namespace app {

// Registers "scene_intro", the opening movie: it plays inside the content area until it ends or a touch
// ends it, then goes to the scene of the parameter `from`.
void registerSceneIntro(lib::GameGlobal& gg);

} // namespace app
