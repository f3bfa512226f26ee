#pragma once

#include "charactercreation/screens.h"

namespace customize::transform {

// The change of look's roster "customize.transform.scene_base", under the header, from the shop: it starts at
// the fighter's own character and leads to the face screen or the confirmation.
void registerSceneBase(const charactercreation::Context& c);

} // namespace customize::transform
