/*
 * Creates the common backdrop of small profile views as one rounded rectangle; a caller makes it
 * first so later content lies over it.
 */
#include "profile/darkbox.h"

namespace profile {

std::shared_ptr<platform::Rect> newDarkBox(platform::Display& display, platform::Group* parent, double width,
                                           double height, double radius) {
    auto box = display.newRoundedRect(parent, 0, 0, width, height, radius);
    box->setFillColor({0, 0, 0, 255});
    box->setStrokeColor({180, 180, 180, 255});
    box->setStrokeWidth(10);
    return box;
}

} // namespace profile
