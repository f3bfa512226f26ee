#pragma once

#include "lib/gameglobal.h"

#include <string>

namespace app {

// Registers "scene_intro", the opening movie: it plays inside the content area until it ends or a touch
// ends it, then goes to the scene of the parameter `from`, fading through black for leaveMs. The demo has
// its own copy under another name.
void registerSceneIntro(lib::GameGlobal& gg, const std::string& name = "scene_intro", double leaveMs = 1000);

} // namespace app
