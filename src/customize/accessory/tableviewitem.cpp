/*
 * Builds one list row for an accessory and keeps its frame and sale countdown in step with the
 * player's state. New asks the game whether the accessory may be chosen, gives up early when its
 * sale is not open, and otherwise lays out all the artwork once. After that update does the work:
 * it switches between three frames stacked at the same place and rewrites the countdown. Time does
 * not advance by itself here, so the countdown moves on when update is called.
 */
#include "customize/accessory/tableviewitem.h"

#include "customize/accessory/categorytableviewitem.h"
#include "customize/screenparts.h"
#include "game/gtimer.h"
#include "game/jsonfields.h"
#include "lib/ui.h"

#include <cstdio>

namespace customize::accessory {

namespace jf = game::jsonfields;
using nlohmann::json;

// Only the largest unit is shown: 90000 seconds is one day and one hour and gives the "day" text,
// 7200 gives two hours, 3599 gives "59:59". Zero still gives "00:00", since the sale counts as
// finished only below zero.
std::string rowCountdown(lib::Localizer& L, std::int64_t secondsLeft) {
    if (secondsLeft < 0) return L.localize("Sale Finished");
    const auto d = game::GetDHMSFromSec(secondsLeft);
    char buf[64];
    const auto count = [&](std::int64_t n, const char* key) {
        std::snprintf(buf, sizeof buf, "%lld ", static_cast<long long>(n));
        return buf + L.localize(key) + "+";
    };
    if (d.day > 1) return count(d.day, "days");
    if (d.day == 1) return count(1, "day");
    if (d.hour > 1) return count(d.hour, "hours");
    if (d.hour == 1) return count(1, "hour");
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", static_cast<long long>(d.min),
                  static_cast<long long>(d.sec));
    return buf;
}

std::shared_ptr<TableViewItem> TableViewItem::New(lib::GameGlobal& gg, game::Game& game,
                                                  const AccessoryTreeNode& node, double w, double h) {
    if (!node.accessory) return nullptr;
    const json verdict = game.Player_IsAccessorySelectable(*node.accessory);
    const bool selectable = verdict.value("selectable", false);
    const std::string reason = verdict.value("reason", std::string());
    // These two refusals leave before anything is put on the display. Other refusals still get a
    // row, which may carry a mark further down.
    if (!selectable && (reason == "Not In Sale Yet" || reason == "Sale Finished")) return nullptr;

    std::shared_ptr<TableViewItem> row(new TableViewItem(gg, game));
    row->accessory_ = *node.accessory;
    auto& d = gg.engine.display();
    row->group = d.newGroup();
    auto& g = *row->group;
    const auto box = [&](const char* path) {
        auto frame = lib::newGraphicFrame(gg, w, h, path, 256, 256, 40, 40);
        g.insert(frame);
        return frame;
    };
    row->owned_ = box("data/ui/UI_template/customize_box.png");
    row->worn_ = box("data/ui/UI_template/customize_red_box.png");
    row->notOwned_ = box("data/ui/UI_template/customize_white_box.png");
    if (auto bg = d.newImageRect(&g, "data/ui/UI_template/tattoo_bkgd.png", w - 40, h - 40))
        bg->setPosition(w / 2, h / 2);
    if (auto icon = newNodeIcon(gg, g, node.icon, 120, h - 60, w / 2, h / 2))
        if (node.blendMode == "BlendMode.MULTIPLY") icon->setBlendMode(platform::BlendMode::Multiply);
    // The countdown text and end_ are set together, and only for a sale with a numeric end time.
    if (const json* sale = jf::find(row->accessory_, "sale"))
        if (const auto end = jf::number(*sale, "endTime")) {
            row->end_ = jf::floorToInt(*end);
            row->countdown_ = d.newText(&g, {.text = "", .fontSize = 30});
            row->countdown_->setPosition(w / 2, h - 15 - 15);
        }
    if (!selectable && reason == "Excluded") {
        if (auto no = d.newImageRect(&g, "data/ui/prohibited.png", w - 40, h - 40))
            no->setPosition(w / 2, h / 2);
    } else if (!selectable && reason == "Locked") {
        auto locked = d.newText(&g, {.text = gg.Localizer.localize("Locked"), .fontSize = 50});
        locked->setPosition(w / 2, h / 2);
        // A long translation is squeezed in width only: with w at 200, a text 320 wide is scaled
        // by 160/320, half its width at full height.
        if (locked->width() > w - 40) locked->setScale((w - 40) / locked->width(), 1);
    }
    row->over = newHighlight(gg, g, w, h);
    row->group->setName("customize.item." + row->accessory_.value("id", std::string()) + "." +
                        row->accessory_.value("variation", std::string()));
    row->update(false);
    return row;
}

// Exactly one of the three frames is visible afterwards. Being equipped takes precedence, then
// being owned.
void TableViewItem::update(bool equipped) {
    const bool owned = !equipped && game_.Player_GetOwnAccessoryQuantity(accessory_) > 0;
    worn_->setVisible(equipped);
    owned_->setVisible(owned);
    notOwned_->setVisible(!equipped && !owned);
    if (owned && countdown_) {
        // What the player owns never runs out.
        countdown_->removeSelf();
        // Nothing after New creates the text again, so later calls stop at the check below.
        countdown_.reset();
    }
    if (!countdown_ || !end_) return;
    const auto text = rowCountdown(gg_.Localizer, *end_ - gg_.gtimer.GetCurrentTime());
    // While days or hours remain the text stays the same over many calls, so it is set only on a
    // change.
    if (countdown_->text() != text) countdown_->setText(text);
}

} // namespace customize::accessory
