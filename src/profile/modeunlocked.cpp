/*
 * Builds the pop-up that announces an unlocked screen of the home menu. open hands the shared
 * unlockpopup two callbacks: one builds the card for an id, the other takes the next id from the
 * player's queue. The card looks its id up in the modeClient table, shows that row's icon and
 * translated name as a button, and adds a home shortcut.
 */
#include "profile/modeunlocked.h"

#include "game/jsonfields.h"
#include "lib/buttonwithtext.h"
#include "lib/ui.h"
#include "profile/unlockpopup.h"

namespace profile::modeunlocked {

using nlohmann::json;
namespace jf = game::jsonfields;

// The row of the mode table, shared with the sub-mode pop-up; null when the id has none.
const json& modeRow(game::Game& game, const std::string& id) {
    // Static because the function returns a reference: the null row must outlive the call.
    static const json kNone;
    const json& table = game.displayTable("modeClient");
    if (!table.is_array()) return kNone;
    for (const auto& row : table)
        if (jf::text(row, "id") == id) return row;
    return kNone;
}

std::shared_ptr<platform::Group> card(lib::GameGlobal& gg, game::Game& game, const std::string& id) {
    auto& d = gg.engine.display();
    auto card = d.newGroup();
    const json& row = modeRow(game, id);
    // Sizes follow the content width: at 960 the button is 240 wide and 202.5 high.
    const double w = d.contentWidth() / 4, h = 0.84375 * w;
    // An id without a row still gets a card, with empty strings for icon and name.
    auto button = lib::ButtonWithText::New(gg, jf::text(row, "icon").value_or(""),
                                           gg.Localizer.localize(jf::text(row, "name").value_or("")), w, h,
                                           0.16 * h, 1);
    unlockpopup::stackCentred(*card, button->group, 0);
    const double side = d.contentWidth() / 9;
    unlockpopup::addShortcutRow(gg, *card,
                                {.picture = "data/ui/home.png",
                                 .caption = "",
                                 .width = side,
                                 .height = side,
                                 .fontSize = side / 4,
                                 .baseWidth = 1.5 * side},
                                "ModeUnlocked");
    return card;
}

void open(lib::GameGlobal& gg, game::Game& game, const std::string& id, std::function<void()> onDone) {
    unlockpopup::open(gg,
                      {.card = [&gg, &game](const std::string& id) { return card(gg, game, id); },
                       .next = [&game] { return game.Player_DequeueUnlockedMode(); }},
                      id, std::move(onDone));
}

} // namespace profile::modeunlocked
