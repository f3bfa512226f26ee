#pragma once

#include "platform/display.h"

#include <memory>

namespace profile {

// The dark box of the small profile views: black, rounded, with a grey border 10 wide; top-left at the
// parent's origin.
std::shared_ptr<platform::Rect> newDarkBox(platform::Display& display, platform::Group* parent, double width,
                                           double height, double radius = 10);

} // namespace profile
