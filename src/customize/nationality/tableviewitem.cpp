/*
 * Makes a flag row of fixed size and tints it by whether its code is the current one. A row exists
 * only if its picture loads, so flag and frame are present in every row returned.
 */
#include "customize/nationality/tableviewitem.h"

#include "customize/screenparts.h"
#include "lib/composetext.h"
#include "lib/ui.h"
#include "lib/util.h"

namespace customize::nationality {

std::shared_ptr<TableViewItem> TableViewItem::New(lib::GameGlobal& gg, const std::string& code) {
    auto& d = gg.engine.display();
    auto row = std::make_shared<TableViewItem>();
    row->group = d.newGroup();
    row->nationality = code;
    row->frame = newBox(gg, kW, kH, "data/ui/color_box/UI_dialogue_box_white.png");
    row->group->insert(row->frame);
    // The code becomes part of a file path, so it is tested before any loading is tried.
    auto flag =
        lib::IsPlainName(code) ? d.newImage(row->group.get(), "data/ui/flag/" + code + ".png") : nullptr;
    if (!flag) {
        gg.console.print(code + ".png is missing");
        // The group was already created on the display, so it is removed explicitly when the row
        // is given up.
        row->group->removeSelf();
        return nullptr;
    }
    fitInto(*flag, 170, kH * 0.9);
    lib::placeBox(*flag, platform::ReferencePoint::CenterLeft, 30, kH / 2);
    if (auto name = lib::ComposedText::New(gg, gg.Localizer.localize(code), {.width = 400, .fontSize = 50})) {
        row->group->insert(name->group);
        // Starts from the measured edge of the flag, as flags differ in width after fitting.
        lib::placeBox(*name->group, platform::ReferencePoint::CenterLeft, lib::shownBox(*flag).xMax + 10,
                      kH / 2);
    }
    row->over = newHighlight(gg, *row->group, kW, kH);
    row->group->setName("customize.flag." + code);
    return row;
}

void TableViewItem::update(const nlohmann::json& current) {
    // A null or other non-string value matches no row, so with no nationality set all rows get the
    // same tint.
    const bool mine = current.is_string() && current.get<std::string>() == nationality;
    lib::setFillColor(*frame, mine ? kCurrentTint : kOtherTint);
}

} // namespace customize::nationality
