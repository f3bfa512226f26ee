/*
 * Builds the card of one unlocked training and hands it, with the queue it comes from, to the
 * shared pop-up in unlockpopup. The card grows downwards: the gains and the shortcut row are
 * placed by the box of what the card already holds, so the order of the steps sets the layout.
 */
#include "profile/trainingunlocked.h"

#include "game/statnames.h"
#include "lib/ui.h"
#include "profile/unlockpopup.h"
#include "profile/viewfit.h"

namespace profile::trainingunlocked {

using platform::ReferencePoint;

std::shared_ptr<platform::Group> card(lib::GameGlobal& gg, game::Game& game, const std::string& id) {
    auto& d = gg.engine.display();
    auto card = d.newGroup();
    if (auto picture = d.newImage(nullptr, "data/ui/gym_equipments/free_weights.png")) {
        scaleToHeight(*picture, 120);
        unlockpopup::stackCentred(*card, picture, 0);
    }
    // Read before the name goes in. The picture is 120 high, so a name 150 below its top leaves a
    // gap of 30.
    const double top = card->numChildren() > 0 ? card->localBox().yMin : 0;
    auto name = d.newText(card.get(), {.text = gg.Localizer.localize(id), .fontSize = 60});
    const double room = d.actualContentWidth() - 150;
    // Only the width is squeezed: a name 700 wide with room for 490 gets an x scale of 0.7 and
    // keeps its height.
    if (name->width() > room) name->setXScale(room / name->width());
    lib::placeBox(*name, ReferencePoint::TopCenter, 0, top + 150);

    auto gains = d.newGroup();
    double x = 0;
    if (const auto info = game.Player_GetTrainingInfo(id))
        for (const auto value : game::PhysicalData) {
            const auto it = info->training.find(std::string(value));
            // Only gains above 0 are listed, in the order of game::PhysicalData rather than that
            // of the training's own map.
            if (it == info->training.end() || it->second <= 0) continue;
            if (x > 0) x += 20;
            if (auto icon = d.newImage(gains.get(), gg.UiInfo.icon(value).value_or(""))) {
                scaleToHeight(*icon, 40);
                lib::placeBox(*icon, ReferencePoint::CenterLeft, x, 0);
                x = lib::shownBox(*icon).xMax;
            }
            auto text = d.newText(gains.get(), {.text = "+" + std::to_string(it->second), .fontSize = 30});
            lib::placeBox(*text, ReferencePoint::CenterLeft, x, 0);
            x = lib::shownBox(*text).xMax;
        }
    // An empty group would still be stacked into the card, so it is taken off the display instead.
    if (gains->numChildren() > 0)
        unlockpopup::stackCentred(*card, gains, 24);
    else
        gains->removeSelf();
    unlockpopup::addShortcutRow(
        gg, *card, {.picture = "data/ui/training.png", .caption = gg.Localizer.localize("TRAINING")},
        "TrainingMenuUnlocked");
    return card;
}

void open(lib::GameGlobal& gg, game::Game& game, const std::string& id, std::function<void()> onDone) {
    // Both callbacks keep references, so gg and game must outlive the whole chain of pop-ups. No
    // closedStep is set, hence no tutorial step is offered between cards.
    unlockpopup::open(gg,
                      {.card = [&gg, &game](const std::string& id) { return card(gg, game, id); },
                       .next = [&game] { return game.Player_DequeueUnlockedTraining(); }},
                      id, std::move(onDone));
}

} // namespace profile::trainingunlocked
