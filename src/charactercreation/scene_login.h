#pragma once

#include "charactercreation/screens.h"

namespace charactercreation {

// The name screen "charactercreation.scene_login": the name dialog over the background, without header,
// footer or BACK; a name that passes is stored and leads to the roster.
void registerSceneLogin(const Context& c);

} // namespace charactercreation
