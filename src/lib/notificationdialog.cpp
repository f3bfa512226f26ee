/*
 * Wraps the caller's content in a group, sizes a modal box around it and wires the single button
 * to close the box.
 */
#include "lib/notificationdialog.h"

#include "lib/gameglobal.h"

#include <algorithm>

namespace lib::notificationdialog {

std::shared_ptr<ModalDialogBox> open(GameGlobal& gg, std::shared_ptr<platform::DisplayObject> content,
                                     std::function<void()> onClosed) {
    auto& d = gg.engine.display();
    auto group = d.newGroup();
    if (content) {
        group->insert(content);
        placeBox(*content, platform::ReferencePoint::TopCenter, 0, 0);
    }
    // The button needs the box before it exists, so it captures a copy of this link, which is
    // filled once the box is made.
    BoxLink box;
    ModalDialogBoxOptions o;
    // On a content width of 640, content 300 wide gives max(364, 480) = 480, and content 500 wide
    // gives 564.
    o.fixedWidth = std::max(group->width() + 64, 0.75 * d.contentWidth());
    o.fixedHeight = std::max(group->height() + 64, 260.0);
    o.bDisableCancelButton = true;
    o.buttomButtons = {
        {.icon = "data/ui/ok.png",
         .onSelected = [box, onClosed = std::move(onClosed)](GameButton&) { box.close(onClosed); },
         .align = "right"}};
    auto made = newModalDialogBox(gg, group, std::move(o));
    box.set(made);
    return made;
}

} // namespace lib::notificationdialog
