#pragma once

#include "charactercreation/screens.h"

namespace customize::transform {

// The change of look's face presets "customize.transform.scene_face", from the built-in table.
void registerSceneFace(const charactercreation::Context& c);

} // namespace customize::transform
