/*
 * Keeps at most one open quit dialog, remembered in the toolkit as a weak reference together with
 * its back key listener. Open, isOpen and the listener all go through openBox, which drops both
 * once the box is gone or closing. Confirming closes the box first and requests the quit from the
 * close callback.
 */
#include "lib/quitdialog.h"

#include "lib/gameglobal.h"

namespace lib::quitdialog {

using platform::ReferencePoint;

namespace {

// The reference and the listener go together, so that no listener outlives the dialog it serves.
void forget(GameGlobal& gg) {
    gg.toolkit.quitDialog.box.reset();
    gg.toolkit.quitDialog.backKey.cancel();
}

// The dialog is open until it starts closing (or goes with whatever held it).
std::shared_ptr<ModalDialogBox> openBox(GameGlobal& gg) {
    auto box = gg.toolkit.quitDialog.box.lock();
    if (box && !box->isGone() && !box->isAlreadyBeingClosed) return box;
    forget(gg);
    return nullptr;
}

bool onKey(GameGlobal& gg, const platform::KeyEvent& e) {
    auto box = openBox(gg);
    if (!box || e.key != platform::Key::Back) return false;
    // Closing may run forget through onStartClosing and cancel this listener during its own call;
    // the local box keeps the dialog alive meanwhile.
    if (e.phase == platform::KeyPhase::Down) box->closeSelf();
    return true;
}

// Built before the box exists, so the button holds a copy of the link. Each part is placed below
// the shown bottom of the one before, which must therefore be placed first.
std::shared_ptr<platform::Group> content(GameGlobal& gg, const BoxLink& box) {
    auto& d = gg.engine.display();
    auto group = d.newGroup();
    auto title = d.newText(group.get(), {.text = gg.Localizer.localize("Exit Game Title"),
                                         .font = platform::kSystemFontBold,
                                         .fontSize = 36,
                                         .color = {200, 200, 128, 255}});
    placeBox(*title, ReferencePoint::TopCenter, 0, 0);
    auto message = d.newText(
        group.get(),
        {.text = gg.Localizer.localize("Exit Game"), .font = platform::kSystemFontBold, .fontSize = 28});
    placeBox(*message, ReferencePoint::TopCenter, 0, shownBox(*title).yMax + 32);
    auto confirm = newGameButton(gg, gg.Localizer.localize("Confirm"), [&gg, box](GameButton&) {
        box.close([&gg] { gg.engine.nativeUi().requestQuit(); });
    });
    group->insert(confirm->group);
    placeBox(*confirm->group, ReferencePoint::TopCenter, 0, shownBox(*message).yMax + 64);
    return group;
}

} // namespace

std::shared_ptr<ModalDialogBox> Open(GameGlobal& gg) {
    if (auto box = openBox(gg)) return box;
    BoxLink link;
    ModalDialogBoxOptions o;
    // However it closes, the module forgets it at once, so that the back key is not taken twice.
    o.onStartClosing = [&gg, link] {
        // Compared with the remembered box, so that a late close of an older dialog does not
        // forget a newer one.
        if (gg.toolkit.quitDialog.box.lock() == link.get()) forget(gg);
    };
    auto box = newModalDialogBox(gg, content(gg, link), std::move(o));
    link.set(box);
    gg.toolkit.quitDialog.box = box;
    gg.toolkit.quitDialog.backKey =
        gg.engine.input().addKeyListener([&gg](const platform::KeyEvent& e) { return onKey(gg, e); });
    return box;
}

// Not a pure query: through openBox it also clears what a closed dialog left behind.
bool isOpen(GameGlobal& gg) {
    return openBox(gg) != nullptr;
}

} // namespace lib::quitdialog
