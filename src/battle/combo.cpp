/*
 * Lays out a combo count as a caption with digit pictures to its left, and lists the paths of
 * those pictures. Both functions take their paths from the same constant and helper, so the list
 * and the display agree.
 */
#include "battle/combo.h"

#include "lib/gameglobal.h"
#include "lib/ui.h"
#include "platform/display.h"

#include <string>

namespace battle {

namespace {

const char* const kComboCaption = "data/ui/hit.png";

std::string comboDigit(int digit) {
    return "data/ui/number_" + std::to_string(digit) + ".png";
}

} // namespace

std::vector<std::string> comboPictures() {
    std::vector<std::string> out{kComboCaption};
    for (int digit = 0; digit < 10; ++digit)
        out.push_back(comboDigit(digit));
    return out;
}

std::shared_ptr<platform::Group> newCombo(lib::GameGlobal& gg, std::optional<int> count) {
    if (!count) return nullptr;
    auto& d = gg.engine.display();
    auto group = d.newGroup();
    double left = 0;
    auto lay = [&](const std::string& path) {
        auto image = d.newImage(group.get(), path);
        if (!image) return;
        lib::placeBox(*image, platform::ReferencePoint::CenterRight, left, 0);
        // A picture that did not load returned above, so it takes no width and leaves no gap.
        left -= image->width();
    };
    lay(kComboCaption);
    // Right to left: the last digit stands next to the caption.
    for (int n = *count < 0 ? -*count : *count; n > 0; n /= 10)
        lay(comboDigit(n % 10));
    return group;
}

} // namespace battle
