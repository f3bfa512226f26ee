/*
 * Drives a box with one chosen text and the list that a press on it opens or closes. A finger on
 * the list marks the row under it; lifting it there goes through selected, which replaces the
 * text, closes the list and calls onChange. The open list's state sits in one shared record, where
 * an empty list pointer means closed. While the list is open, a check on each frame closes it once
 * the box no longer shows. Entries count from 1, with 0 for none.
 */
#include "lib/dropdownlist.h"

#include "lib/gameglobal.h"

#include <algorithm>

namespace lib {

using platform::Group;
using platform::TouchEvent;
using platform::TouchPhase;

namespace {

std::shared_ptr<platform::Text> newLabel(platform::Display& d, Group* parent, const std::string& text,
                                         double right, double middle) {
    auto t = d.newText(parent, {.text = text, .fontSize = DropDownList::kFontSize});
    t->setTextColor(DropDownList::kBlack);
    // Placed by its right edge, so texts of different widths line up on the right.
    t->setReferencePoint(platform::ReferencePoint::CenterRight);
    t->setPosition(right, middle);
    return t;
}

} // namespace

DropDownList::DropDownList(GameGlobal& gg, double width, std::vector<std::string> list, ChangeFn onChange)
    : group(gg.engine.display().newGroup()), texts(std::move(list)), gg_(gg), width_(width),
      onChange_(std::move(onChange)) {
    auto& d = gg.engine.display();
    base = d.newRect(group.get(), 0, -kRowHeight / 2, width, kRowHeight);
    base->setFillColor(kWhite);
    group->addTouchListener([this](const TouchEvent& e) { return onBoxTouch(e); });
    // The list is not inside the box's groups, so it must go with the box by itself.
    group->onRemoved([open = open_] {
        if (open->list) open->list->removeSelf();
        open->list.reset();
    });
}

void DropDownList::selected(int i) {
    if (i < 1 || i > static_cast<int>(texts.size())) return;
    auto self = shared_from_this(); // onChange may drop the box
    if (currentText) currentText->removeSelf();
    const auto& text = texts[static_cast<std::size_t>(i - 1)];
    currentText = newLabel(gg_.engine.display(), group.get(), text, width_, 0);
    currentIndex = i;
    closeSelf();
    // Called last, so onChange already finds the new index and text and a closed list. Choosing
    // the current entry again calls it too.
    if (onChange_) onChange_(text);
}

std::optional<std::string> DropDownList::getSelection() const {
    // texts is public and may have shrunk since the choice, so the index is checked again.
    if (currentIndex < 1 || currentIndex > static_cast<int>(texts.size())) return std::nullopt;
    return texts[static_cast<std::size_t>(currentIndex - 1)];
}

// Can be called with no list open. The rows must be cleared because open appends to them, and old
// ones would shift the numbering.
void DropDownList::closeSelf() {
    watch_.cancel();
    if (open_->list) open_->list->removeSelf();
    open_->list.reset();
    open_->rows.clear();
    open_->marked = 0;
}

bool DropDownList::ownerShown() const {
    return !group->removed() && group->isVisibleOnStage() && !gg_.toolkit.sceneex.getIfOnTransition();
}

bool DropDownList::onBoxTouch(const TouchEvent& e) {
    auto& input = gg_.engine.input();
    const bool onBox = group->contentBounds().contains({e.x, e.y});
    switch (e.phase) {
    case TouchPhase::Began:
        // The focus keeps this touch coming here after the finger has left the box, which is how
        // leaving is noticed. Both ways a touch can finish give it back.
        input.setFocus(group, e.id);
        pressed_ = true;
        break;
    case TouchPhase::Moved:
        // Leaving cancels the press for good: coming back before lifting does not open the list.
        if (!onBox) pressed_ = false;
        break;
    case TouchPhase::Ended: {
        input.clearFocus(e.id);
        if (!pressed_) break;
        pressed_ = false;
        if (open_->list)
            closeSelf();
        else
            open();
        break;
    }
    case TouchPhase::Cancelled:
        input.clearFocus(e.id);
        pressed_ = false;
        break;
    }
    return true;
}

void DropDownList::open() {
    auto& d = gg_.engine.display();
    auto& o = *open_;
    o.list = d.newGroup();
    o.marked = 0;
    o.width = 0;
    std::vector<std::shared_ptr<platform::Text>> labels;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        // The widest label is not known yet, so rows start 1 wide and get their size in the second
        // loop.
        auto rect = d.newRect(o.list.get(), 0, kRowHeight * static_cast<double>(k), 1, kRowHeight);
        rect->setFillColor(kWhite);
        o.rows.push_back(rect);
        labels.push_back(newLabel(d, o.list.get(), texts[k], 0, kRowHeight * (static_cast<double>(k) + 0.5)));
        o.width = std::max(o.width, labels.back()->width());
    }
    for (std::size_t k = 0; k < o.rows.size(); ++k) {
        o.rows[k]->setSize(o.width, kRowHeight);
        // A row is placed by its centre: with a width of 200, the second row goes to (100, 60) and
        // covers y from 40 to 80.
        o.rows[k]->setPosition(o.width / 2, kRowHeight * (static_cast<double>(k) + 0.5));
        labels[k]->setX(o.width);
    }
    // Its top-right corner at the box's bottom-right corner.
    const auto box = base->contentBounds();
    o.list->setPosition(box.xMax - o.width, box.center().y + kRowHeight / 2);
    o.list->addTouchListener([this](const TouchEvent& e) { return onListTouch(e); });
    watch_ = gg_.engine.onEnterFrame([this](double) {
        if (!ownerShown()) closeSelf();
    });
}

int DropDownList::entryAt(const TouchEvent& e) const {
    const auto& o = *open_;
    const auto local = o.list ? o.list->contentToLocal({e.x, e.y}) : std::nullopt;
    // A negative y needs its own test: the division below cuts towards zero, so -10 would count as
    // the first entry.
    if (!local || local->x < 0 || local->x > o.width || local->y < 0) return 0;
    // At y = 95, 95 / 40 is cut to 2, which gives entry 3; with only two rows the answer is 0.
    const int i = static_cast<int>(local->y / kRowHeight) + 1;
    return i <= static_cast<int>(o.rows.size()) ? i : 0;
}

void DropDownList::mark(int i) {
    auto& o = *open_;
    o.marked = i;
    for (std::size_t k = 0; k < o.rows.size(); ++k)
        o.rows[k]->setFillColor(static_cast<int>(k) + 1 == i ? kMarked : kWhite);
}

bool DropDownList::onListTouch(const TouchEvent& e) {
    const int i = entryAt(e);
    switch (e.phase) {
    case TouchPhase::Began:
    case TouchPhase::Moved:
        // Off the rows the last mark stays, but lifting the finger there chooses nothing and
        // leaves the list open.
        if (i) mark(i);
        break;
    case TouchPhase::Ended:
        if (i) selected(i);
        break;
    case TouchPhase::Cancelled: break;
    }
    return true;
}

namespace dropdownlist {

std::shared_ptr<DropDownList> New(GameGlobal& gg, double width, std::vector<std::string> texts,
                                  DropDownList::ChangeFn onChange) {
    auto box = std::make_shared<DropDownList>(gg, width, std::move(texts), std::move(onChange));
    box->group->attach(box);
    // Not done in the constructor, because selected calls shared_from_this, which needs a
    // shared_ptr that already owns the box. With no texts this does nothing and onChange is not
    // called.
    box->selected(1);
    return box;
}

} // namespace dropdownlist

} // namespace lib
