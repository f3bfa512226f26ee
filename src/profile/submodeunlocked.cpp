/*
 * Builds the card of an unlocked battle sub-mode from its mode row and lets the shared unlock
 * pop-up show it. The pop-up receives one function that makes a card for an id and one that takes
 * the next id from the game's queue.
 */
#include "profile/submodeunlocked.h"

#include "game/jsonfields.h"
#include "lib/ui.h"
#include "profile/modeunlocked.h"
#include "profile/unlockpopup.h"

namespace profile::submodeunlocked {

namespace jf = game::jsonfields;

// The picture and the name are each left out when the row lacks them; the battle shortcut is added
// regardless.
std::shared_ptr<platform::Group> card(lib::GameGlobal& gg, game::Game& game, const std::string& id) {
    auto& d = gg.engine.display();
    auto card = d.newGroup();
    const auto& row = modeunlocked::modeRow(game, id);
    if (const auto icon = jf::text(row, "icon"))
        if (auto picture = d.newImage(nullptr, *icon)) {
            // The picture takes 80% of the content width: at a content width of 1000, one 400 wide
            // is doubled.
            picture->setScale(0.8 * d.contentWidth() / std::max(1.0, picture->width()));
            unlockpopup::stackCentred(*card, picture, 0);
        }
    if (const auto name = jf::text(row, "name"))
        unlockpopup::stackCentred(
            *card, d.newText(nullptr, {.text = gg.Localizer.localize(*name), .fontSize = 50}), 0);
    unlockpopup::addShortcutRow(gg, *card,
                                {.picture = "data/ui/battle.png", .caption = gg.Localizer.localize("BATTLE")},
                                "ModeUnlocked");
    return card;
}

// The two functions hold gg and game by reference, so both must outlive the pop-up.
void open(lib::GameGlobal& gg, game::Game& game, const std::string& id, std::function<void()> onDone) {
    unlockpopup::open(gg,
                      {.card = [&gg, &game](const std::string& id) { return card(gg, game, id); },
                       .next = [&game] { return game.Player_DequeueUnlockedSubMode(); }},
                      id, std::move(onDone));
}

} // namespace profile::submodeunlocked
