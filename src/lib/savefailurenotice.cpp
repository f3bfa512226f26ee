/*
 * Registers for write failures in the JSON store for as long as the object lives. The first
 * failure arms a zero-delay timer, and its callback builds a group of title and message and hands
 * it to the notification dialog.
 */
#include "lib/savefailurenotice.h"

#include "lib/notificationdialog.h"

namespace lib {

using platform::ReferencePoint;

SaveFailureNotice::SaveFailureNotice(GameGlobal& gg) : gg_(gg) {
    gg_.json.onWriteFailed([this](std::string_view) { failed(); });
}

SaveFailureNotice::~SaveFailureNotice() {
    // The registered callback captures `this`, so it must be gone before the object is.
    gg_.json.onWriteFailed({});
}

void SaveFailureNotice::failed() {
    if (told_) return;
    // Set before the dialog opens: several writes may fail in one frame, and a second one must not
    // replace the pending timer.
    told_ = true;
    opening_ = gg_.engine.timers().performWithDelay(0, [this] { open(); });
}

void SaveFailureNotice::open() {
    auto& d = gg_.engine.display();
    auto content = d.newGroup();
    auto title = d.newText(content.get(), {.text = gg_.Localizer.localize("Save Failed Title"),
                                           .font = platform::kSystemFontBold,
                                           .fontSize = 36,
                                           .color = {200, 200, 128, 255}});
    placeBox(*title, ReferencePoint::TopCenter, 0, 0);
    auto message = d.newText(content.get(), {.text = gg_.Localizer.localize("Save Failed"),
                                             .width = 0.75 * d.contentWidth() - 64,
                                             .fontSize = 28,
                                             .align = platform::TextAlign::Center});
    placeBox(*message, ReferencePoint::TopCenter, 0, shownBox(*title).yMax + 24);
    notificationdialog::open(gg_, content)->group->toFront();
}

} // namespace lib
