/*
 * Shows a fighter's physical values as text lines on a dark box. New creates the lines, sizes the
 * box from their heights and calls Update, which can be called again to rewrite and place the same
 * lines. Line i belongs to PhysicalData[i] in both.
 */
#include "profile/physical.h"

#include "game/jsonfields.h"
#include "game/statnames.h"
#include "lib/ui.h"
#include "profile/darkbox.h"

namespace profile {

using nlohmann::json;
namespace jf = game::jsonfields;

namespace {

constexpr double kLeft = 20, kTop = 50;

} // namespace

std::shared_ptr<PhysicalView> PhysicalView::New(lib::GameGlobal& gg, const json& record) {
    if (!jf::find(record, "physicalData")) return nullptr;
    auto& d = gg.engine.display();
    auto view = std::make_shared<PhysicalView>(gg);
    view->group = d.newGroup();
    view->group->attach(view);
    // The lines are made without a parent so that their total height is known first and the box
    // goes in behind them.
    double height = 0;
    for (std::size_t i = 0; i < view->lines.size(); ++i) {
        view->lines[i] = d.newText(
            nullptr, {.text = gg.Localizer.localize(std::string(game::PhysicalData[i])), .fontSize = 40});
        height += view->lines[i]->height();
    }
    newDarkBox(d, view->group.get(), 300, height + 40);
    for (auto& line : view->lines)
        view->group->insert(line);
    view->Update(record);
    return view;
}

void PhysicalView::Update(const json& record) {
    const json* values = jf::find(record, "physicalData");
    // A record without the values leaves the old text standing.
    if (!values) return;
    double y = kTop;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string name(game::PhysicalData[i]);
        lines[i]->setText(gg_.Localizer.localize(name) + ": " +
                          std::to_string(jf::floorToInt(jf::numberOr(*values, name, 0))));
        // Subtracting half the height makes the lines touch: at height 46 the first covers 27 to
        // 73, y becomes 96 and the next starts at 73.
        lib::placeBox(*lines[i], platform::ReferencePoint::TopLeft, kLeft, y - lines[i]->height() / 2);
        y += lines[i]->height();
    }
}

} // namespace profile
