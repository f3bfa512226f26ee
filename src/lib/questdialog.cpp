/*
 * Stacks the book picture and the paged text in one group and puts it in a modal box that enters
 * from one side and leaves by the other. The paged content supplies the bottom buttons, which
 * reach the box through a link filled after the box is made.
 */
#include "lib/questdialog.h"

#include "lib/gameglobal.h"
#include "lib/tutorialdialog.h"

namespace lib::questdialog {

using platform::ReferencePoint;

std::shared_ptr<ModalDialogBox> open(GameGlobal& gg, std::string_view text, std::function<void()> onClosed) {
    constexpr double kBookHeight = 100, kGap = 20, kSlideMs = 160;
    auto& d = gg.engine.display();
    auto group = d.newGroup();
    double textTop = 0;
    // Without a picture, or with one of no height to divide by, textTop stays 0 and the text moves
    // up into its place.
    if (auto book = d.newImage(group.get(), "data/ui/book.png"); book && book->height() > 0) {
        book->setScale(kBookHeight / book->height());
        placeBox(*book, ReferencePoint::TopCenter, 0, 0);
        textTop = kBookHeight + kGap;
    }
    auto paged = PagedContent::New(gg, text, nullptr);
    if (paged->contents) {
        group->insert(paged->contents->group);
        placeBox(*paged->contents->group, ReferencePoint::TopCenter, 0, textTop);
    }
    group->attach(paged);
    BoxLink box;
    ModalDialogBoxOptions o;
    o.buttomButtons = paged->bottomButtons(box, std::move(onClosed));
    o.fixedWidth = 600;
    o.bDisableCancelButton = true;
    o.colorType = "yellow";
    // A whole screen width, bands included, beside the centre: just off the screen on either side.
    const double travel = d.contentWidth() + 2 * d.bandWidth();
    o.animOpeningParams = {.props = {.x = d.contentCenterX() + travel}, .time = kSlideMs};
    o.animClosingParams = {.props = {.x = d.contentCenterX() - travel}, .time = kSlideMs};
    auto made = newModalDialogBox(gg, group, std::move(o));
    box.set(made);
    return made;
}

} // namespace lib::questdialog
