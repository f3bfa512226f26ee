/*
 * Holds what the hub and its sub-screens do around their own content. showGym and enterSubScreen
 * belong to a screen's entry; exitSubScreen switches the two buttons off and detaches the gym, but
 * leaves the header mode as it is. The gym is one shared object moved from view to view, and each
 * function that uses it does nothing when there is none.
 */
#include "customize/screenparts.h"

#include "gym.h"
#include "lib/tutorialsteps.h"
#include "lib/ui.h"
#include "pane/shortcutmenu.h"

#include <algorithm>

namespace customize {

void showGym(lib::GameGlobal& gg, platform::Group& view, const std::string& play) {
    if (!gg.TheGym) return;
    auto& d = gg.engine.display();
    // The gym hangs from its top centre: this puts its top-left on the screen's.
    gg.TheGym->group->setPosition(d.contentCenterX(), d.screenOriginY());
    gg.TheGym->play(play);
    gg.TheGym->attachTo(view);
    view.insert(0, gg.TheGym->group);
}

void hideGym(lib::GameGlobal& gg, platform::Group& view) {
    if (gg.TheGym) gg.TheGym->detachFrom(view);
}

void enterSubScreen(lib::GameGlobal& gg, lib::Footer& footer, lib::ListView* list) {
    footer.enableButtons({"BACK", "HOME"});
    if (gg.SetHeaderMode) gg.SetHeaderMode(true);
    if (list) list->activate();
}

void exitSubScreen(lib::GameGlobal& gg, lib::Footer& footer, platform::Group& view) {
    footer.disableButtons({"BACK", "HOME"});
    hideGym(gg, view);
}

void askEntrySteps(lib::GameGlobal& gg, const lib::Lifetime& lifetime, const std::string& locked,
                   const std::string& first, std::function<void()> afterFirst) {
    if (!gg.Tutorial) return;
    if (gg.Tutorial->is(locked, lifetime.guard([&gg] { pane::virtualPushBackButton(gg); }))) return;
    // Calling an empty std::function throws, so without a continuation the step is asked with no
    // callback at all.
    if (afterFirst)
        gg.Tutorial->is(first, lifetime.guard(std::move(afterFirst)));
    else
        gg.Tutorial->is(first);
}

std::shared_ptr<platform::Rect> newHighlight(lib::GameGlobal& gg, platform::Group& row, double w, double h) {
    auto over = gg.engine.display().newRect(&row, 0, 0, w, h);
    over->setFillColor({200, 200, 200, 64});
    over->setBlendMode(platform::BlendMode::Add);
    over->setVisible(false);
    return over;
}

std::shared_ptr<platform::Group> newBox(lib::GameGlobal& gg, double w, double h, const std::string& path) {
    return lib::newGraphicFrame(gg, w, h, path, 128, 128, 40, 40);
}

void fitInto(platform::DisplayObject& image, double w, double h) {
    const double iw = image.width(), ih = image.height();
    // An image without a size keeps its scale; the division below needs both sides above zero.
    if (iw <= 0 || ih <= 0) return;
    // The smaller ratio wins: a 200 x 100 image in a 100 x 100 space gets min(0.5, 1) = 0.5.
    image.setScale(std::min(w / iw, h / ih));
}

} // namespace customize
