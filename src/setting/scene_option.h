#pragma once

#include "setting/sidescreen.h"

namespace setting {

// The option menu ("setting.scene_option"), the hub of the side screens: Settings, FAQ, Credit, Play Movie,
// Receipts and Battle Tutorial, and the player ID, whose 3-second hold is a second way to the receipts.
void registerSceneOption(const Context& ctx);

// Whether web pages open in the desktop's browser in place of the in-app web view: in the simulator.
bool opensPagesInBrowser(const lib::GameGlobal& gg);

} // namespace setting
