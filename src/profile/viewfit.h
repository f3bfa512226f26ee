#pragma once

// Sizing helpers of the fighter views.

#include "platform/display.h"

#include <algorithm>

namespace profile {

// Scales the object uniformly so that it fits into w by h; an object without size keeps its scale.
inline void fitInto(platform::DisplayObject& object, double w, double h) {
    const double ow = object.width(), oh = object.height();
    if (ow <= 0 || oh <= 0) return;
    object.setScale(std::min(w / ow, h / oh));
}

// Scales the object uniformly to that height; an object without height keeps its scale.
inline void scaleToHeight(platform::DisplayObject& object, double h) {
    if (object.height() > 0) object.setScale(h / object.height());
}

} // namespace profile
