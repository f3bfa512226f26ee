/*
 * Makes a button that fits its image, or a plain square if there is none, into 80 by 80 and calls
 * onPress if one was given.
 */
#include "battle/skipbutton.h"

#include "lib/gameglobal.h"
#include "lib/ui.h"

#include <algorithm>

namespace battle {

std::shared_ptr<lib::ButtonEx> newSkipButton(lib::GameGlobal& gg, std::function<void()> onPress) {
    constexpr double kSize = 80;
    auto& d = gg.engine.display();
    std::shared_ptr<platform::DisplayObject> face = d.newImage(nullptr, "data/ui/skip_button.png");
    if (!face) face = d.newRect(nullptr, 0, 0, kSize, kSize);
    // The smaller ratio keeps the proportions: 160 by 100 is scaled by 0.5 to 80 by 50.
    if (face->width() > 0 && face->height() > 0)
        face->setScale(std::min(kSize / face->width(), kSize / face->height()));
    face->setReferencePoint(platform::ReferencePoint::TopLeft);
    face->setPosition(0, 0);
    return lib::newButtonEx(gg, face, {}, [onPress = std::move(onPress)](lib::ButtonEx&) {
        if (onPress) onPress();
    });
}

} // namespace battle
