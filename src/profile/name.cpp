/*
 * Builds a name plate whose font size follows the picture's height; without the picture a height
 * of 40 gives size 36.
 */
#include "profile/name.h"

namespace profile::name {

std::shared_ptr<platform::Group> New(lib::GameGlobal& gg, const std::string& text) {
    auto& d = gg.engine.display();
    auto group = d.newGroup();
    auto plate = d.newImage(group.get(), "data/ui/UI_template/player_name_box.png");
    const double h = plate ? plate->height() : 40;
    d.newText(group.get(), {.text = text, .fontSize = std::max(1.0, h - 4)});
    return group;
}

} // namespace profile::name
