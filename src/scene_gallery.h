#pragma once

#include "lib/gameglobal.h"

namespace app {

// The widget kit on one screen, for looking at it and for screenshots: registers "scene_gallery" and goes
// there. The back key closes the open box; the "More" button turns to the pages of the lists and the pickers.
void showGallery(lib::GameGlobal& gg);

} // namespace app
