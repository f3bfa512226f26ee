/*
 * Shows a text one page at a time in a modal box. open builds the pages first, then the two bottom
 * buttons, then the box, and gives the buttons their way to close it last. Pages and buttons meet
 * in currentPage: a press changes it, show makes that page visible, and the buttons' update
 * handlers read it again to choose their icon and state.
 */
#include "lib/tutorialdialog.h"

#include "lib/gameglobal.h"

namespace lib {

using platform::ReferencePoint;

// ---- paged content ----

std::shared_ptr<PagedContent> PagedContent::New(GameGlobal& gg, std::string_view text,
                                                std::function<void(const std::string& id)> onLink) {
    auto paged = std::make_shared<PagedContent>(gg);
    paged->contents = MarkupText::New(
        gg, text,
        {.width = kTextWidth, .maxHeight = kTextWidth, .fontSize = kFontSize, .onLink = std::move(onLink)});
    return paged;
}

int PagedContent::pageCount() const {
    return contents ? static_cast<int>(contents->page.size()) : 0;
}

// currentPage counts from 1 and the vector from 0, so page 2 is contents->page[1]; the others are
// hidden.
void PagedContent::show() {
    for (int i = 0; i < pageCount(); ++i)
        contents->page[i]->setVisible(i + 1 == currentPage);
}

bool PagedContent::rewind() {
    if (currentPage <= 1) return false;
    --currentPage;
    show();
    gg_.toolkit.sounds().Play("menu");
    return true;
}

void PagedContent::forward() {
    if (currentPage >= pageCount()) return;
    ++currentPage;
    show();
    gg_.toolkit.sounds().Play("menu");
}

std::vector<BottomButtonInfo> PagedContent::bottomButtons(const BoxLink& box,
                                                          std::function<void()> onClosed) {
    // The handlers hold the content weakly, so the buttons do not keep it alive; once it is gone a
    // press does nothing, and lastPage answers true.
    std::weak_ptr<PagedContent> weak = shared_from_this();
    auto lastPage = [weak] {
        auto self = weak.lock();
        return !self || self->currentPage >= self->pageCount();
    };
    BottomButtonInfo ok{
        .icon = "data/ui/ok.png",
        .onSelected =
            [weak, lastPage, box, onClosed = std::move(onClosed)](GameButton&) {
                // With three pages, presses on 1 and 2 go forward and the press on 3 closes. self
                // also keeps the content alive through close, because gg_ is read from it
                // afterwards.
                auto self = weak.lock();
                if (!self) return;
                if (!lastPage()) return self->forward();
                box.close(onClosed);
                self->gg_.toolkit.sounds().Play("decide");
            },
        .onUpdate =
            [lastPage](GameButton& b) { b.setIcon(lastPage() ? "data/ui/ok.png" : "data/ui/forward.png"); },
        .align = "right"};
    BottomButtonInfo back{.icon = "data/ui/back.png",
                          .onSelected =
                              [weak](GameButton&) {
                                  if (auto self = weak.lock()) self->rewind();
                              },
                          .onUpdate =
                              [weak](GameButton& b) {
                                  auto self = weak.lock();
                                  if (self && self->currentPage > 1)
                                      b.enable();
                                  else
                                      b.disable();
                              },
                          .align = "left"};
    return {std::move(ok), std::move(back)};
}

// ---- the dialog ----

namespace tutorialdialog {

std::shared_ptr<ModalDialogBox> open(GameGlobal& gg, std::string_view text, std::function<void()> onClosed,
                                     Options options) {
    auto onLink = [&gg](const std::string& id) {
        if (gg.toolkit.tutorialLinkEvents.contains(id))
            gg.engine.events().dispatch(id);
        else
            gg.console.print("tutorialdialog: no screen hears the link event \"" + id + "\"");
    };
    auto paged = PagedContent::New(gg, text, onLink);
    // Must come before onClosed is moved into the buttons below.
    if (!paged->contents) {
        if (onClosed) onClosed();
        return nullptr;
    }
    auto group = gg.engine.display().newGroup();
    group->insert(paged->contents->group);
    placeBox(*paged->contents->group, ReferencePoint::TopCenter, 0, 0);
    BoxLink box;
    ModalDialogBoxOptions o;
    o.buttomButtons = paged->bottomButtons(box, std::move(onClosed));
    o.fixedWidth = 600;
    o.bDisableCancelButton = true;
    o.colorType = options.colorType;
    if (options.cx && options.cy) o.animationCenter = platform::Point{*options.cx, *options.cy};
    // paged would otherwise end with this function, as the buttons hold only weak pointers to it;
    // the group now carries it.
    group->attach(paged);
    auto made = newModalDialogBox(gg, group, std::move(o));
    // The buttons copied box before the dialog existed, so their close depends on copies sharing
    // the target set here.
    box.set(made);
    return made;
}

} // namespace tutorialdialog

} // namespace lib
