/*
 * Lays out a question from top to bottom, with text, two buttons and the count of used slots, and
 * shows it in a modal box. The buttons are made before the box they close, so their handlers share
 * a holder that is filled at the very end. The chosen callback is handed to the box's closeSelf
 * instead of being called directly.
 */
#include "friend/needspace.h"

#include "lib/markuptext.h"
#include "lib/ui.h"

namespace friends {

void openNeedSpace(lib::GameGlobal& gg, game::Game& game, std::function<void()> onYes,
                   std::function<void()> onNo) {
    auto& d = gg.engine.display();
    auto content = d.newGroup(nullptr);
    double y = 0;
    // If no text object results, y stays 0 and the buttons move up to the top.
    if (auto text = lib::MarkupText::New(gg, gg.Localizer.localize("ApprenticeFull"),
                                         {.width = 440, .fontSize = 28})) {
        content->insert(text->group);
        text->group->setPosition(-text->group->contentWidth() / 2, 0);
        y = text->group->contentHeight() + 24;
    }
    // A shared pointer to a weak one: both handlers see the box once it is assigned, without
    // keeping it alive.
    auto box = std::make_shared<std::weak_ptr<lib::ModalDialogBox>>();
    auto answer = [box](std::function<void()>& then) {
        return [box, then](lib::GameButton&) {
            auto b = box->lock();
            // A second tap, on either button, while the box is closing is ignored, which keeps the
            // other callback from running too.
            if (!b || b->isAlreadyBeingClosed) return;
            b->closeSelf(then);
        };
    };
    auto yes = lib::newGameButton(gg, gg.Localizer.localize("YES"), answer(onYes), {.width = 180});
    auto no = lib::newGameButton(gg, gg.Localizer.localize("NO"), answer(onNo), {.width = 180});
    content->insert(yes->group);
    content->insert(no->group);
    // Centred at -105 and 105 with a width of 180, the buttons leave a gap of 30 around the
    // middle.
    yes->group->setPosition(-105, y + yes->buttonHeight() / 2);
    no->group->setPosition(105, y + no->buttonHeight() / 2);
    y += yes->buttonHeight() + 20;
    const auto stats = game.Player_GetApprenticesFriendsStats();
    auto count = d.newText(content.get(), {.text = gg.Localizer.localize("Apprentice") + " " +
                                                   std::to_string(stats.nApprentices) + "/" +
                                                   std::to_string(stats.nMaxApprentices),
                                           .fontSize = 26});
    count->setReferencePoint(platform::ReferencePoint::TopCenter);
    count->setPosition(0, y);
    lib::ModalDialogBoxOptions o;
    o.colorType = "red";
    o.bDisableCancelButton = true;
    o.bCloseWithPhysicalButton = false;
    o.onPhysicalButtonPressed = [] { return true; };
    // The buttons hold the box weakly; the box holds the buttons through its content.
    auto keep = std::make_shared<std::vector<std::shared_ptr<lib::GameButton>>>(
        std::vector<std::shared_ptr<lib::GameButton>>{yes, no});
    // Releases the buttons when the box has closed; until then this closure keeps them alive.
    o.onClosed = [keep] { keep->clear(); };
    *box = lib::newModalDialogBox(gg, content, std::move(o), {});
}

} // namespace friends
