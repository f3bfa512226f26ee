/*
 * Builds the login and logout boxes and reports the outcome through the caller's callback. Both
 * stack a title and a button in a group, wrap it in a modal box and then tie the box to the button
 * through a BoxLink. They differ in order: login closes its box before the request starts, while
 * logout keeps it open until the answer is there.
 */
#include "setting/facebook.h"

#include "lib/markuptext.h"

namespace setting::facebook {

namespace {

// The localised title as markup text, shrunk to 80 % of the content width when it is wider.
void title(lib::GameGlobal& gg, platform::Group& group, double size) {
    auto text = lib::MarkupText::New(gg, gg.Localizer.localize("Facebook Connect"), {.fontSize = size});
    if (!text) return;
    const double room = 0.8 * gg.engine.display().contentWidth();
    // With a content width of 640 the room is 512, so a title 640 wide is scaled by 0.8 in both
    // directions. This comes before the stacking, so that the title is placed at its final size.
    if (text->group->width() > room)
        text->group->setScale(room / text->group->width(), room / text->group->width());
    lib::stackBelow(group, text->group, 0);
}

std::shared_ptr<lib::ModalDialogBox> open(lib::GameGlobal& gg, std::shared_ptr<platform::Group> content,
                                          std::function<void()> onCancel, bool cancellable) {
    lib::ModalDialogBoxOptions o;
    o.bDisableCancelButton = !cancellable;
    return lib::newModalDialogBox(gg, std::move(content), std::move(o), std::move(onCancel));
}

} // namespace

std::shared_ptr<lib::ModalDialogBox> login(lib::GameGlobal& gg, game::Player& player,
                                           std::function<void(bool ok)> callback) {
    auto& d = gg.engine.display();
    auto content = d.newGroup();
    title(gg, *content, 60);
    // The icon and the description are optional: one that cannot be made is left out and the next
    // part moves up.
    if (auto icon = d.newImage(nullptr, kIcon)) lib::stackBelow(*content, icon, 16);
    if (auto text = lib::MarkupText::New(gg, gg.Localizer.localize("Facebook description"),
                                         {.width = 520, .fontSize = 32}))
        lib::stackBelow(*content, text->group, 16);
    // The button needs the box and the box needs the finished content, so the handler captures
    // this link, which set() fills once the box exists.
    lib::BoxLink box;
    auto button = lib::newGameButton(gg, gg.Localizer.localize("Login"),
                                     [&player, box, callback](lib::GameButton& b) {
                                         b.disable();
                                         // The request is handed to close() and starts from there.
                                         // The player is held by reference and must outlive both
                                         // the box and the request.
                                         box.close([&player, callback] {
                                             player.FB_Login([callback](bool ok) {
                                                 if (callback) callback(ok);
                                             });
                                         });
                                     },
                                     {.width = d.contentWidth() / 2, .icon = kIcon});
    lib::stackBelow(*content, button->group, 24);
    auto made = open(
        gg, content,
        [callback] {
            // Cancelling counts as a failed login, so the caller hears about it.
            if (callback) callback(false);
        },
        true);
    box.set(made);
    return made;
}

std::shared_ptr<lib::ModalDialogBox> logout(lib::GameGlobal& gg, game::Player& player,
                                            std::function<void(bool ok)> callback) {
    auto& d = gg.engine.display();
    auto content = d.newGroup();
    title(gg, *content, 50);
    lib::BoxLink box;
    auto button = lib::newGameButton(gg, gg.Localizer.localize("Logout"),
                                     [&player, box, callback](lib::GameButton& b) {
                                         // The box stays up during the request, and the disabled
                                         // button keeps a second press from sending another.
                                         b.disable();
                                         player.FB_Logout([box, callback](bool ok) {
                                             box.close([callback, ok] {
                                                 if (callback) callback(ok);
                                             });
                                         });
                                     },
                                     {.width = d.contentWidth() / 2});
    lib::stackBelow(*content, button->group, 32);
    // No cancel handler is given: backing out of the logout changes nothing and the callback is
    // not told.
    auto made = open(gg, content, {}, true);
    box.set(made);
    return made;
}

} // namespace setting::facebook
