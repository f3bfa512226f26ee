#pragma once

#include "setting/sidescreen.h"

namespace setting {

// The FAQ page ("setting.scene_faq"): the game's FAQ web page in the player's language, in the web view
// under the title bar while the screen is shown; the header's buttons are off meanwhile.
void registerSceneFaq(const Context& ctx);

} // namespace setting
