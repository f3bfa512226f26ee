#include "battle/combo.h"

#include "lib/gameglobal.h"
#include "lib/ui.h"
#include "platform/display.h"

#include <string>

namespace battle {

std::shared_ptr<platform::Group> newCombo(lib::GameGlobal& gg, std::optional<int> count) {
    if (!count) return nullptr;
    auto& d = gg.engine.display();
    auto group = d.newGroup();
    double left = 0;
    auto lay = [&](const std::string& path) {
        auto image = d.newImage(group.get(), path);
        if (!image) return;
        lib::placeBox(*image, platform::ReferencePoint::CenterRight, left, 0);
        left -= image->width();
    };
    lay("data/ui/hit.png");
    // Right to left: the last digit stands next to the caption.
    for (int n = *count < 0 ? -*count : *count; n > 0; n /= 10)
        lay("data/ui/number_" + std::to_string(n % 10) + ".png");
    return group;
}

} // namespace battle
