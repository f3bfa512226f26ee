/*
 * Lays four equal cells across the width of the screen and keeps their texts current. New places
 * the icons and leaves the texts empty; update fills them and remembers in each cell what it drew,
 * so unchanged texts are not laid out again.
 */
#include "training/physicaldata.h"

#include "lib/ui.h"

namespace training {

using platform::ReferencePoint;

namespace {
std::int64_t valueOf(const game::StatValues& values, std::string_view name) {
    const auto it = values.find(std::string(name));
    return it == values.end() ? 0 : it->second;
}
} // namespace

std::shared_ptr<PhysicalData> PhysicalData::New(lib::GameGlobal& gg) {
    auto& d = gg.engine.display();
    auto strip = std::make_shared<PhysicalData>();
    strip->group = d.newGroup();
    const double w = d.actualContentWidth();
    if (auto bg = d.newImageRect(strip->group.get(), "data/ui/UI_template/top_blue_bar.png", w, kHeight))
        lib::placeBox(*bg, ReferencePoint::TopLeft, 0, 0);
    // At a width of 640 a cell takes 160, so the third icon starts at 328 and its text at 374.
    const double cell = w / 4;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string name(game::PhysicalData[i]);
        const double x = cell * static_cast<double>(i);
        if (auto icon = d.newImageRect(strip->group.get(), gg.UiInfo.icon(name).value_or(""), 40, 40))
            lib::placeBox(*icon, ReferencePoint::CenterLeft, x + 8, kHeight / 2);
        strip->cells[i].text = d.newText(strip->group.get(), {.text = "", .fontSize = 22});
        strip->cells[i].x = x + 54;
    }
    strip->group->setX(d.screenOriginX());
    return strip;
}

void PhysicalData::update(const game::TrainingData& data) {
    for (std::size_t i = 0; i < 4; ++i) {
        Cell& c = cells[i];
        const auto value = valueOf(data.current, game::PhysicalData[i]);
        const auto limit = valueOf(data.limit, game::PhysicalData[i]);
        // Cells start at -1/-1, so the first update draws even 0/0.
        if (value == c.value && limit == c.limit) continue;
        c.value = value;
        c.limit = limit;
        c.text->setText(std::to_string(value) + "/" + std::to_string(limit));
        // The text's width changes with its digits; placing it again keeps its left edge fixed.
        lib::placeBox(*c.text, ReferencePoint::CenterLeft, c.x, kHeight / 2);
    }
}

} // namespace training
