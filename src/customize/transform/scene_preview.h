#pragma once

#include "charactercreation/screens.h"

namespace customize::transform {

// The change of look's confirmation "customize.transform.scene_preview": OK, priced at costForChangeChar,
// charges and then replaces the look alone.
void registerScenePreview(const charactercreation::Context& c);

} // namespace customize::transform
