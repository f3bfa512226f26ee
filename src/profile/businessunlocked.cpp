/*
 * Shows the popup for an unlocked business. card draws the picture and name found in the
 * "businessClient" display table, and open passes that drawing to the shared unlock popup together
 * with a function that takes the next id from the game's queue.
 */
#include "profile/businessunlocked.h"

#include "game/jsonfields.h"
#include "lib/ui.h"
#include "profile/unlockpopup.h"

namespace profile::businessunlocked {

using nlohmann::json;
namespace jf = game::jsonfields;

std::shared_ptr<platform::Group> card(lib::GameGlobal& gg, game::Game& game, const std::string& id) {
    auto& d = gg.engine.display();
    auto card = d.newGroup();
    const json& table = game.displayTable("businessClient");
    // A table that is not an array is read as empty, which leaves the card with just its shortcut
    // row.
    for (const auto& row : table.is_array() ? table : json::array()) {
        if (jf::text(row, "id") != id) continue;
        if (const auto file = jf::text(row, "picture file"))
            if (auto picture = d.newImage(nullptr, "data/image/business/" + *file)) {
                // The picture fills 80% of the content width: 400 wide on a 640 wide screen gives
                // a scale of 1.28. The lower bound of 1 prevents a division by zero.
                picture->setScale(0.8 * d.contentWidth() / std::max(1.0, picture->width()));
                unlockpopup::stackCentred(*card, picture, 0);
            }
        if (const auto name = jf::text(row, "name"))
            unlockpopup::stackCentred(
                *card, d.newText(nullptr, {.text = gg.Localizer.localize(*name), .fontSize = 50}), 0);
        break;
    }
    unlockpopup::addShortcutRow(
        gg, *card, {.picture = "data/ui/business.png", .caption = gg.Localizer.localize("BUSINESS")},
        "ModeUnlocked");
    return card;
}

void open(lib::GameGlobal& gg, game::Game& game, const std::string& id, std::function<void()> onDone) {
    // Both functions hold gg and game by reference, so the two must outlive the popup.
    unlockpopup::open(gg,
                      {.card = [&gg, &game](const std::string& id) { return card(gg, game, id); },
                       .next = [&game] { return game.Player_DequeueUnlockedBusiness(); }},
                      id, std::move(onDone));
}

} // namespace profile::businessunlocked
