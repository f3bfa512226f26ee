#pragma once

#include "lib/gameglobal.h"
#include "platform/display.h"

#include <memory>
#include <string>

namespace charactercreation::backbutton {

// A back arrow on a dark rounded plate, 96 by 72, drawn from its top-left corner at its origin; a tap leads
// back to the scene (sliding right, with the sound "menu").
std::shared_ptr<platform::Group> New(lib::GameGlobal& gg, const std::string& scene);

} // namespace charactercreation::backbutton
