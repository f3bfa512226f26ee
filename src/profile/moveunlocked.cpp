/*
 * Builds the pop-up for a newly unlocked move. open gives the shared unlockpopup a card builder, a
 * source of further ids and the name of a closing step. card stacks the skill plate, the
 * SkillUnlocked text and a row with the rage icon and bar, in that order.
 */
#include "profile/moveunlocked.h"

#include "game/jsonfields.h"
#include "lib/composetext.h"
#include "lib/ui.h"
#include "profile/skillplate.h"
#include "profile/unlockpopup.h"
#include "profile/viewfit.h"

namespace profile::moveunlocked {

using nlohmann::json;
using platform::ReferencePoint;

namespace {
// The first row with the id wins; without one the caller gets a reference to the static null.
const json& row(game::Game& game, const std::string& id) {
    static const json kNone;
    const json& table = game.displayTable("moveClient");
    if (!table.is_array()) return kNone;
    for (const auto& r : table)
        if (game::jsonfields::text(r, "id") == id) return r;
    return kNone;
}
} // namespace

std::shared_ptr<platform::Group> card(lib::GameGlobal& gg, game::Game& game, const std::string& id) {
    auto& d = gg.engine.display();
    const double width = 0.8 * d.contentWidth();
    auto card = d.newGroup();
    auto plate = SkillPlate::New(gg, row(game, id));
    // Brings the plate to 80% of the content width: a target of 512 over a plate 256 wide gives 2.
    // The lower bound of 1 prevents a division by zero for a plate without width.
    plate->group->setScale(width / std::max(1.0, plate->group->width()));
    unlockpopup::stackCentred(*card, plate->group, 0);
    if (auto text = lib::ComposedText::New(gg, gg.Localizer.localize("SkillUnlocked"),
                                           {.width = width, .fontSize = 25}))
        unlockpopup::stackCentred(*card, text->group, 20);
    auto rage = d.newGroup();
    // x stays 0 when the icon is missing, so the bar starts at the row's left edge; otherwise it
    // starts 20 past the icon's shown right edge, measured after scaling.
    double x = 0;
    if (auto icon = d.newImage(rage.get(), "data/ui/rage_icon.png")) {
        scaleToHeight(*icon, 30);
        lib::placeBox(*icon, ReferencePoint::CenterLeft, 0, 0);
        x = lib::shownBox(*icon).xMax + 20;
    }
    if (auto bar = d.newImage(rage.get(), "data/image/tutorial/ragebar.png"))
        lib::placeBox(*bar, ReferencePoint::CenterLeft, x, 0);
    unlockpopup::stackCentred(*card, rage, 20);
    return card;
}

void open(lib::GameGlobal& gg, game::Game& game, const std::string& id, std::function<void()> onDone) {
    unlockpopup::open(gg,
                      {.card = [&gg, &game](const std::string& id) { return card(gg, game, id); },
                       .next = [&game] { return game.Player_DequeueUnlockedMove(); },
                       .closedStep = "1stSkillUnlockDialogClosed"},
                      id, std::move(onDone));
}

} // namespace profile::moveunlocked
