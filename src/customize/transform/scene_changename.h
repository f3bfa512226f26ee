#pragma once

#include "charactercreation/screens.h"

namespace customize::transform {

// The paid change of name "customize.transform.scene_changename": the name box, priced at the params' cost;
// SUBMIT checks the name, charges and then renames.
void registerSceneChangeName(const charactercreation::Context& c);

} // namespace customize::transform
