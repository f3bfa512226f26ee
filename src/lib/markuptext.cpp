/*
 * Turns marked-up prose into display objects grouped by page and line. New splits the text into
 * units, makes and measures an object for each drawable one, passes the sizes to layOutUnits and
 * has buildPages move the objects to their places. Items and objects are parallel lists, because
 * the layout names an object by the index of its item. Afterwards link pieces answer touches in
 * onLinkTouch, sharing one pressed_ and one mask per text, while buttons call onLink_ from their
 * own handler.
 */
#include "lib/markuptext.h"

#include "lib/gameglobal.h"
#include "lib/ui.h"

#include <utility>

namespace lib {

using platform::DisplayObject;
using platform::Group;
using platform::ReferencePoint;
using platform::TouchEvent;
using platform::TouchPhase;
using Type = TextUnit::Type;

namespace {

// A Unit leaves here without a size; New fills it in from the finished object. Spaces have a fixed
// width whatever the font size.
LayoutItem itemOf(const TextUnit& unit) {
    using Kind = LayoutItem::Kind;
    switch (unit.type) {
    case Type::Space: return {.kind = Kind::Space, .width = MarkupText::kSpace};
    case Type::Crlf: return {.kind = Kind::LineFeed};
    case Type::NewPage: return {.kind = Kind::NewPage};
    case Type::Center: return {.kind = Kind::Center};
    case Type::Left: return {.kind = Kind::Left};
    case Type::Text: return {.kind = Kind::Unit, .breakable = unit.breakable};
    // These leave the switch for the return below: they are never breakable, whatever the unit
    // says. Only plain text carries its own flag.
    case Type::Image:
    case Type::Word:
    case Type::Button: break;
    }
    return {.kind = Kind::Unit, .breakable = false};
}

} // namespace

std::shared_ptr<platform::Text> newTextUnit(platform::Display& d, const std::string& text,
                                            const std::string& font, double fontSize,
                                            std::optional<platform::Color> color) {
    platform::TextOptions o{.text = text, .font = font, .fontSize = fontSize};
    // Without a color the default of TextOptions stays, which linkPiece reads back from the label
    // for its underline.
    if (color) o.color = *color;
    return d.newText(nullptr, o);
}

std::vector<std::shared_ptr<Group>> buildPages(platform::Display& d, Group& parent,
                                               const std::vector<LaidPage>& pages,
                                               const std::vector<std::shared_ptr<DisplayObject>>& objects) {
    std::vector<std::shared_ptr<Group>> out;
    for (const LaidPage& p : pages) {
        auto pageGroup = d.newGroup(&parent);
        for (const LaidLine& l : p.lines) {
            auto line = d.newGroup(pageGroup.get());
            for (const PlacedUnit& u : l.units) {
                const auto& obj = objects[u.item];
                // Spaces and breaks have an empty slot in objects.
                if (!obj) continue;
                line->insert(obj);
                placeBox(*obj, ReferencePoint::TopLeft, u.left, u.top);
            }
            // The units were placed in the line's own coordinates, so the scale squeezes gaps and
            // objects together: at 0.5 a unit with left 100 shows 50 from the line's origin.
            line->setXScale(l.xScale);
            line->setPosition(l.x, l.y);
        }
        // True for the first page only, so this has to come before the push_back.
        pageGroup->setVisible(out.empty());
        out.push_back(std::move(pageGroup));
    }
    return out;
}

std::shared_ptr<MarkupText> MarkupText::New(GameGlobal& gg, std::string_view text, MarkupTextOptions o) {
    auto& d = gg.engine.display();
    // Must be owned by a shared_ptr before any unit is made, since makeUnit and listen call
    // shared_from_this.
    auto mt = std::make_shared<MarkupText>(gg);
    mt->onLink_ = o.onLink;
    mt->group = d.newGroup();
    // Units are made here first; the layout then moves each into its line, and what it leaves out goes.
    auto holder = d.newGroup();
    std::vector<LayoutItem> items;
    std::vector<std::shared_ptr<DisplayObject>> objects;
    for (const TextUnit& unit : tokenizeMarkup(text)) {
        LayoutItem item = itemOf(unit);
        std::shared_ptr<DisplayObject> obj;
        if (item.kind == LayoutItem::Kind::Unit) {
            obj = mt->makeUnit(unit, o);
            // Skips both lists at once, which keeps their indices equal.
            if (!obj) continue;
            holder->insert(obj);
            const auto box = shownBox(*obj);
            item.width = box.width();
            item.height = box.height();
            // A button answers its own presses.
            if (unit.link && unit.type != Type::Button && mt->onLink_) mt->listen(obj, *unit.link);
        }
        items.push_back(item);
        objects.push_back(std::move(obj));
    }
    const LayoutRules rules{.width = o.width, .maxHeight = o.maxHeight, .emptyLine = o.fontSize};
    mt->page = buildPages(d, *mt->group, layOutUnits(items, rules), objects);
    // Has to follow buildPages, or the units would be removed before they reach their lines.
    holder->removeSelf();
    if (mt->group->width() <= 0) {
        mt->group->removeSelf();
        return nullptr;
    }
    mt->group->attach(mt);
    return mt;
}

std::shared_ptr<DisplayObject> MarkupText::makeUnit(const TextUnit& unit, const MarkupTextOptions& o) {
    switch (unit.type) {
    case Type::Text: return newTextUnit(gg_.engine.display(), unit.text, o.font, o.fontSize, unit.color);
    case Type::Image: return makeImage(unit, o.fontSize);
    case Type::Word: return linkPiece(unit, o);
    case Type::Button: {
        // The text holds its group and the group holds the button, so a strong capture would let
        // the text keep itself alive.
        std::weak_ptr<MarkupText> weak = shared_from_this();
        // A button's label is a key for the localizer, while text and link words are drawn as
        // written. A button without a link reports an empty id.
        auto button = newGameButton(gg_, gg_.Localizer.localize(unit.text),
                                    [weak, id = unit.link.value_or("")](GameButton&) {
                                        auto self = weak.lock();
                                        if (self && self->onLink_) self->onLink_(id);
                                    },
                                    {.width = unit.width});
        return button->group;
    }
    default: return nullptr;
    }
}

std::shared_ptr<DisplayObject> MarkupText::makeImage(const TextUnit& unit, double fontSize) {
    auto& d = gg_.engine.display();
    // Only the two folders pictures live in; the platform refuses absolute paths and "..".
    auto image = d.newImage(nullptr, unit.text, platform::BaseDirectory::Resource);
    if (!image) image = d.newImage(nullptr, unit.text, gg_.folders.cdnDataBaseLocation);
    const bool inLink = unit.link.has_value();
    // A picture without a size is treated like a missing one, which also keeps the divisions below
    // from dividing by zero. Inside a link it is dropped, as New skips a null unit; elsewhere the
    // mark takes its place.
    if (!image || image->width() <= 0 || image->height() <= 0)
        return inLink ? nullptr : placeholder(fontSize);
    // One factor for both axes keeps the proportions. At font size 20 a 200 x 100 picture becomes
    // 40 x 20; with width 50 it becomes 50 x 25. Inside a link the width is ignored and the height
    // follows the text.
    image->setScale(unit.width && !inLink ? *unit.width / image->width() : fontSize / image->height());
    return image;
}

std::shared_ptr<DisplayObject> MarkupText::placeholder(double fontSize) {
    auto& d = gg_.engine.display();
    auto g = d.newGroup();
    auto square = d.newRoundedRect(g.get(), 0, 0, fontSize, fontSize, fontSize / 10);
    square->setFillColor({0, 0, 0, 255});
    square->setStrokeColor({255, 255, 255, 255});
    square->setStrokeWidth(3);
    d.newText(g.get(), {.text = "?", .x = fontSize / 2, .y = fontSize / 2, .fontSize = 0.8 * fontSize});
    return g;
}

std::shared_ptr<DisplayObject> MarkupText::linkPiece(const TextUnit& unit, const MarkupTextOptions& o) {
    auto& d = gg_.engine.display();
    auto g = d.newGroup();
    auto label = newTextUnit(d, unit.text, o.font, o.fontSize, unit.color);
    g->insert(label);
    placeBox(*label, ReferencePoint::TopLeft, 0, 0);
    // Starts where the label ends, so a link word is 2 taller than the same plain text, and the
    // layout measures it that way.
    auto underline = d.newRect(g.get(), 0, label->height(), label->width(), 2);
    underline->setFillColor(unit.color.value_or(label->color()));
    return g;
}

void MarkupText::listen(const std::shared_ptr<DisplayObject>& piece, const std::string& id) {
    std::weak_ptr<MarkupText> weak = shared_from_this();
    // The raw pointer is enough because the piece itself owns this listener. Once the text is
    // gone, touches on the piece are still taken but do nothing.
    piece->addTouchListener([weak, p = piece.get(), id](const TouchEvent& e) {
        auto self = weak.lock();
        return !self || self->onLinkTouch(*p, id, e);
    });
}

bool MarkupText::onLinkTouch(DisplayObject& piece, const std::string& id, const TouchEvent& e) {
    auto& input = gg_.engine.input();
    auto letGo = [&] {
        removeHighlight();
        // The focus is cleared only while this piece holds it, so another object's focus for the
        // same touch stays.
        if (input.focus(e.id) == &piece) input.clearFocus(e.id);
    };
    switch (e.phase) {
    case TouchPhase::Began:
        // There is one mask per text: a second finger on another link takes the highlight over
        // from the first.
        removeHighlight();
        // The rectangle joins the piece's own line, so it is squeezed and moved with it.
        if (auto* line = piece.parent()) {
            const auto b = shownBox(piece);
            mask = gg_.engine.display().newRect(line, b.xMin, b.yMin, b.width(), b.height());
            mask->setFillColor(kLinkHighlight);
        }
        // With the focus set, later phases of this touch come here even when the finger is off the
        // piece, which Moved relies on.
        input.setFocus(piece.shared_from_this(), e.id);
        pressed_ = &piece;
        break;
    case TouchPhase::Moved:
        // Leaving the piece gives the press up for good: sliding back does not restore it, and
        // Ended then fires nothing.
        if (pressed_ == &piece && !piece.contentBounds().contains({e.x, e.y})) {
            removeHighlight();
            pressed_ = nullptr;
        }
        break;
    case TouchPhase::Cancelled:
        letGo();
        pressed_ = nullptr;
        break;
    case TouchPhase::Ended: {
        letGo();
        // Clears the press whichever piece it belonged to, and fires only if it began on this one
        // and never left it.
        const bool fire = std::exchange(pressed_, nullptr) == &piece;
        if (fire && onLink_) {
            auto self = shared_from_this(); // the handler may close what holds the text
            auto onLink = onLink_;
            onLink(id);
        }
        break;
    }
    }
    return true;
}

void MarkupText::removeHighlight() {
    // The member is emptied before the removal, so a repeated call finds nothing to do.
    if (mask) std::exchange(mask, nullptr)->removeSelf();
}

} // namespace lib
