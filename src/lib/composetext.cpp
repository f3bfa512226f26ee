/*
 * Turns plain text into page groups in three steps. The text is split into units, each visible
 * unit becomes a display object that is measured, and the shared layout code places the measured
 * items. The pages are then built from that layout and the same objects.
 */
#include "lib/composetext.h"

#include "lib/gameglobal.h"
#include "lib/markuptext.h"
#include "lib/textunit.h"

namespace lib {

namespace {

// The fractions of a box that a reference point names.
platform::Point fractionsOf(platform::ReferencePoint point) {
    // Relies on the points being numbered row by row from the top left, three to a row. Index 5
    // gives x = (5 % 3) / 2.0 = 1 and y = (5 / 3) / 2.0 = 0.5, the middle of the right edge; 5 / 3
    // must stay an integer division.
    const int index = static_cast<int>(point);
    return {(index % 3) / 2.0, (index / 3) / 2.0};
}

} // namespace

std::shared_ptr<ComposedText> ComposedText::New(GameGlobal& gg, std::string_view text,
                                                ComposedTextOptions o) {
    if (text.empty()) return nullptr;
    auto& d = gg.engine.display();
    auto ct = std::make_shared<ComposedText>();
    ct->group = d.newGroup();
    std::vector<LayoutItem> items;
    std::vector<std::shared_ptr<platform::DisplayObject>> objects;
    for (const TextUnit& unit : tokenizePlain(text)) {
        using Kind = LayoutItem::Kind;
        // Stays null for blanks and line feeds, which take up room in the layout but draw nothing.
        std::shared_ptr<platform::DisplayObject> obj;
        LayoutItem item{.kind = unit.type == TextUnit::Type::Space  ? Kind::Space
                                : unit.type == TextUnit::Type::Crlf ? Kind::LineFeed
                                                                    : Kind::Unit,
                        .breakable = unit.breakable};
        if (item.kind == Kind::Space) item.width = o.fontSize / 3;
        if (item.kind == Kind::Unit) {
            obj = newTextUnit(d, unit.text, o.font, o.fontSize, std::nullopt);
            ct->group->insert(obj);
            item.width = obj->width();
            item.height = obj->height();
        }
        // Both lists grow together, null objects included, so an index into the items also finds
        // the matching object.
        items.push_back(item);
        objects.push_back(std::move(obj));
    }
    const LayoutRules rules{.width = o.width,
                            .maxHeight = o.maxHeight,
                            .emptyLine = o.fontSize,
                            .centreUnits = false,
                            .pageByContent = false,
                            .anchor = fractionsOf(o.anchor)};
    ct->page = buildPages(d, *ct->group, layOutUnits(items, rules), objects);
    ct->group->attach(ct);
    return ct;
}

} // namespace lib
