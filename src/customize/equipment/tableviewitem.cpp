/*
 * Lays out a glove's row once and afterwards changes only its marks and tint. build places the
 * picture and a column of texts, measures them, and then makes a frame of that height to go behind
 * them. The quantity and the worn state are not stored in the row; they are asked from the game
 * each time, so a row is current once update has run.
 */
#include "customize/equipment/tableviewitem.h"

#include "customize/screenparts.h"
#include "game/accessory.h"
#include "game/jsonfields.h"
#include "game/statnames.h"
#include "lib/markuptext.h"
#include "lib/ui.h"
#include "profile/accessory.h"
#include "profile/raregloves.h"

#include <cstdio>

namespace customize::equipment {

namespace jf = game::jsonfields;
using nlohmann::json;
using platform::ReferencePoint;

namespace {

constexpr double kSize = 30, kGap = 20;

// %g drops trailing zeros, so 1.50 reads "1.5" and 2 reads "2".
std::string factorText(double f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", f);
    return buf;
}

} // namespace

std::shared_ptr<TableViewItem> TableViewItem::New(lib::GameGlobal& gg, game::Game& game, const json& glove) {
    std::shared_ptr<TableViewItem> row(new TableViewItem(gg, game));
    row->accessory = glove;
    row->build();
    return row;
}

void TableViewItem::build() {
    auto& d = gg_.engine.display();
    const double W = d.contentWidth();
    group = d.newGroup();
    auto info = d.newGroup(group.get());
    if (auto picture = profile::getPlayerSpecificGloves(gg_, getRarity())) {
        icon = picture->path;
        info->insert(picture->image);
        fitInto(*picture->image, 100, 90);
        lib::placeBox(*picture->image, ReferencePoint::TopLeft, 10, 0);
    } else {
        gg_.console.print("icon is missing");
    }
    auto column = d.newGroup(info.get());
    // y is the bottom of the column so far. Each part that is shown moves it down; a missing name
    // leaves no gap.
    double y = 0;
    if (auto name = lib::MarkupText::New(
            gg_, profile::GetAccessoryName(gg_, game_.Player_GetCharacterID(), accessory),
            {.width = W * 0.8, .fontSize = kSize})) {
        column->insert(name->group);
        lib::placeBox(*name->group, ReferencePoint::TopLeft, 0, y);
        y = lib::shownBox(*name->group).yMax + 4;
    }
    // Without boosters the stats below fall back to 0 and the multipliers to 1, the values that
    // print nothing.
    const json booster = accessory.value("booster", json::object());
    // Puts the positive stats of one group side by side. x runs along the line, and a missing icon
    // takes no room.
    const auto statLine = [&](const auto& names) {
        auto line = d.newGroup(column.get());
        double x = 0;
        for (auto stat : names) {
            const double v = jf::numberOr(booster, stat, 0);
            if (v <= 0) continue;
            if (auto i = d.newImageRect(line.get(), gg_.UiInfo.icon(stat).value_or(""), kSize, kSize)) {
                lib::placeBox(*i, ReferencePoint::TopLeft, x, 0);
                x += kSize;
            }
            auto t = d.newText(line.get(), {.text = "+" + factorText(v), .fontSize = kSize});
            lib::placeBox(*t, ReferencePoint::TopLeft, x, 0);
            x = lib::shownBox(*t).xMax + kGap;
        }
        // A group of stats with nothing to show leaves y alone, so no blank line appears.
        if (line->numChildren() == 0) return;
        lib::placeBox(*line, ReferencePoint::TopLeft, 0, y);
        y = lib::shownBox(*line).yMax + 4;
    };
    statLine(game::FightingSkills);
    statLine(game::PhysicalData);
    double x = 0;
    for (const char* key : {"Energy", "Spirit", "Business", "EXP", "Rage"}) {
        const double f = jf::numberOr(booster, key, 1);
        if (f == 1) continue;
        auto t = d.newText(column.get(), {.text = std::string(key) + "x" + factorText(f), .fontSize = kSize});
        if (x > 0 && x + t->width() > W - 120) {
            x = 0;
            y += kSize + 4;
        }
        lib::placeBox(*t, ReferencePoint::TopLeft, x, y);
        x = lib::shownBox(*t).xMax + kGap;
    }
    lib::placeBox(*column, ReferencePoint::TopLeft, 120, 0);
    // Content that is too wide is narrowed without changing its height: 800 in a width of 640 is
    // scaled by 0.8.
    if (const auto b = lib::shownBox(*info); b.width() > W) info->setScale(W / b.width(), 1);
    // The frame can be sized only now that the content is complete. The extra 40 becomes 20 above
    // and 20 below, as the content is centred.
    const double h = lib::shownBox(*info).height() + 40;
    frame = newBox(gg_, W, h, "data/ui/color_box/UI_dialogue_box_white.png");
    // Index 0 puts the frame behind the content, although it is made later.
    group->insert(0, frame);
    lib::placeBox(*info, ReferencePoint::CenterLeft, 0, h / 2);
    okMark = d.newImageRect(group.get(), "data/ui/ok.png", 60, 60);
    apprenticeMark = d.newImageRect(group.get(), "data/ui/apprentice.png", 60, 60);
    for (auto* mark : {okMark.get(), apprenticeMark.get()})
        if (mark) {
            // Both marks share one place, with their right edge at 600; update never shows them
            // together.
            lib::placeBox(*mark, ReferencePoint::TopRight, 600, 0);
            mark->setVisible(false);
        }
    over = newHighlight(gg_, *group, W, h);
    group->setName("customize.glove." + jf::idText(accessory.value("identifier", json(""))));
}

std::optional<std::string> TableViewItem::getRarity() const {
    return jf::text(accessory, "rarity");
}

int TableViewItem::getQuantity() const {
    return game_.Player_GetOwnAccessoryQuantity(accessory);
}

// A glove no longer owned keeps its last look and returns false, so it uses up no apprentice mark.
// For an owned one the result depends only on whether it is worn, not on markWish, which lets the
// caller count spare gloves.
bool TableViewItem::update(bool markWish) {
    if (getQuantity() <= 0) return false;
    const bool worn = game_.Player_IsAccessoryEquipped(accessory);
    if (okMark) okMark->setVisible(worn);
    if (apprenticeMark) apprenticeMark->setVisible(!worn && markWish);
    lib::setFillColor(*frame, worn ? kCurrentTint : kOtherTint);
    return !worn;
}

} // namespace customize::equipment
