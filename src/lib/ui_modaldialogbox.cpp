/*
 * Puts a modal dialog on the display and carries it from opening to closing. newModalDialogBox()
 * creates the box, then build() lays it out, registers it for the back key and the cover stack and
 * starts the opening tween. Touches, the back key and an optional event lead to closeSelf(), whose
 * tween ends in finishClosing(). If the group is removed earlier, its onRemoved handler cleans up
 * instead; flags keep the shared teardown to a single run. BusyCover and a search for boxes in a
 * display tree complete the set.
 */
#include "lib/gameglobal.h"
#include "lib/ui.h"

#include <algorithm>
#include <cmath>

namespace lib {

using platform::Group;
using platform::ReferencePoint;
using platform::TouchEvent;
using platform::TouchPhase;

namespace {

constexpr double kBottomTabW = 148;
constexpr double kBottomTabH = 64;
constexpr double kAlignInset = 120;

std::string colorImage(const std::string& colorType) {
    return "data/ui/color_box/UI_dialogue_box_" + colorType + ".png";
}

void aimAt(BoxAnimation& anim, std::optional<platform::Point> centre) {
    if (!centre) return;
    anim.props.x = centre->x;
    anim.props.y = centre->y;
}

} // namespace

ModalDialogBox::ModalDialogBox(GameGlobal& gg, ModalDialogBoxOptions options, std::function<void()> onCancel)
    : gg_(gg), toolkitAlive_(gg.toolkit.lifetime()), options_(std::move(options)),
      onCancel_(std::move(onCancel)) {}

ModalDialogBox::~ModalDialogBox() = default;

// Null once the toolkit is gone, which teardown has to check because gg_ itself is a reference and
// cannot tell.
Toolkit* ModalDialogBox::toolkit() const {
    return toolkitAlive_.expired() ? nullptr : &gg_.toolkit;
}

std::shared_ptr<ModalDialogBox> newModalDialogBox(GameGlobal& gg, std::shared_ptr<Group> content,
                                                  ModalDialogBoxOptions options,
                                                  std::function<void()> onCancel) {
    // Two steps, because build() needs shared_from_this(), which throws until a shared_ptr owns
    // the object.
    auto box = std::make_shared<ModalDialogBox>(gg, std::move(options), std::move(onCancel));
    box->build(content ? content : gg.engine.display().newGroup());
    return box;
}

void ModalDialogBox::build(const std::shared_ptr<Group>& content) {
    auto& tk = gg_.toolkit;
    auto& d = gg_.engine.display();
    auto self = shared_from_this();
    std::weak_ptr<ModalDialogBox> weak = self;

    id = ++tk.ui.boxIdCounter;
    ++tk.ui.bModalDialogBoxOpend;
    if (options_.onOverlay) tk.ui.coverStack.addListener(id, options_.onOverlay);
    aimAt(options_.animOpeningParams, options_.animationCenter);
    aimAt(options_.animClosingParams, options_.animationCenter);

    bPerformGCWhenClosed = options_.bPerformGCWhenClosed;
    group = d.newGroup();
    group->setName(kModalDialogBoxName);
    // From here the group keeps the box alive, even if the caller drops its pointer. The timer,
    // tween and event callbacks below capture a bare this and rely on releaseRegistrations() to
    // cancel them when the group goes.
    group->attach(self);
    // Also when the group goes before the box has closed (with a purged scene's view, say): the count, the
    // back key and the cover stack must not keep a box that no longer exists.
    group->onRemoved([self] {
        if (self->finishing_) return;
        self->leaveBackQueue();
        self->releaseRegistrations();
    });
    tk.backButtonQueue.addListener(self);
    queued_ = true;

    auto background = d.newRect(group.get(), d.screenOriginX(), d.screenOriginY(), d.actualContentWidth(),
                                d.actualContentHeight());
    background->setFillColor({0, 0, 0, 255 * std::clamp(options_.bg_alpha, 0.0, 1.0)});
    // Returns true for every touch, even with cancelling by the mask switched off, so nothing
    // beneath the dialog gets it.
    background->addTouchListener([weak](const TouchEvent& e) {
        auto box = weak.lock();
        if (box && e.phase == TouchPhase::Ended && box->options_.bEnableCancelWithBGMask)
            box->closeSelf(box->onCancel_);
        return true;
    });

    // Whole pixels: the pieces of a frame of a fractional size leave hairline gaps between them.
    const double frameW = std::ceil(options_.fixedWidth.value_or(content->contentWidth() + 64));
    // By default 32 is left on each side: content of 512 by 288 gets a frame of 576 by 352.
    const double frameH = std::ceil(options_.fixedHeight.value_or(content->contentHeight() + 64));
    frameGroup = d.newGroup(group.get());
    frame = newGraphicFrame(gg_, frameW, frameH, colorImage(options_.colorType), 128, 128, 40, 40,
                            options_.tintingColor);
    frameGroup->insert(frame);
    makeBottomButtons(frameW, frameH);
    frameGroup->addTouchListener([weak](const TouchEvent& e) {
        auto box = weak.lock();
        if (box && e.phase == TouchPhase::Ended && box->options_.bEnableCancelWithFrame)
            box->closeSelf(box->onCancel_);
        return true;
    });

    content->setReferencePoint(options_.content.referencePoint);
    content->setPosition(frameW / 2 + options_.content.dx, frameH / 2 + options_.content.dy);
    if (!options_.bDisableCancelButton) makeCloseButton(frameW);

    // What the close button sticks out stays outside the centring, so the frame itself is centred.
    const double overhang = frameGroup->width() - frameW;
    // If the close button sticks out by 16, the group's middle lies 8 right of the frame's;
    // placing it 8 right of the screen centre brings the frame's middle onto that centre.
    frameGroup->setReferencePoint(ReferencePoint::Center);
    frameGroup->setPosition(d.contentCenterX() + overhang / 2, d.contentCenterY());
    // Before the opening tween, which then ends there too.
    if (options_.center) frameGroup->setPosition(options_.center->x, options_.center->y);

    // The back key cannot close a box that is still opening, nor re-arm one that has begun to close.
    armBackKey_ = gg_.engine.timers().performWithDelay(options_.animOpeningParams.time, [this] {
        if (!isAlreadyBeingClosed) bCloseWithPhysicalButton = options_.bCloseWithPhysicalButton;
    });

    // Blocks touches while the box is still moving; the tween takes it away before onOpened runs.
    openingBlocker_ = newScreenCover(d, group.get(), kTouchBlockerColor);
    tween_ = gg_.engine.tweens().from(frameGroup, options_.animOpeningParams.props,
                                      {.time = options_.animOpeningParams.time, .onComplete = [this] {
                                           if (openingBlocker_)
                                               std::exchange(openingBlocker_, nullptr)->removeSelf();
                                           if (options_.onOpened) options_.onOpened();
                                       }});
    // Inserted after the width was measured, or content wider than a fixedWidth would count as
    // overhang and shift the frame.
    frameGroup->insert(content);
    tk.ui.coverStack.opened(id);

    // This way of closing passes no callback, so onCancel_ stays uncalled while onClosed still
    // runs.
    if (!options_.eventToClose.empty())
        eventToClose_ = gg_.engine.events().subscribe(options_.eventToClose,
                                                      [this](const nlohmann::json&) { closeSelf(); });
}

// Tabs are centred at 120, 288 or 456 in a frame 576 wide, for left, center and any other align.
// The order of bottomButtons follows options_.buttomButtons, since forceUpdate() pairs them by
// index.
void ModalDialogBox::makeBottomButtons(double frameW, double frameH) {
    if (options_.buttomButtons.empty()) return;
    std::weak_ptr<ModalDialogBox> weak = shared_from_this();
    for (std::size_t i = 0; i < options_.buttomButtons.size(); ++i) {
        const auto& info = options_.buttomButtons[i];
        const double x = info.align == "left"     ? kAlignInset
                         : info.align == "center" ? frameW / 2
                                                  : frameW - kAlignInset;
        auto tab = newGraphicFrameBH(gg_, kBottomTabW, kBottomTabH, colorImage(options_.colorType), 128, 128,
                                     32, 32, options_.tintingColor);
        frameGroup->insert(tab);
        tab->setPosition(x - kBottomTabW / 2, frameH + 28 - kBottomTabH / 2);
        auto button = newGameButton(
            gg_, "",
            [weak, i](GameButton& target) {
                // The locked pointer keeps the box alive for forceUpdate() even if onSelected
                // closes it.
                auto box = weak.lock();
                if (!box) return;
                if (box->options_.buttomButtons[i].onSelected)
                    box->options_.buttomButtons[i].onSelected(target);
                box->forceUpdate();
            },
            {.height = 0.7 * kBottomTabH, .width = kBottomTabW, .icon = info.icon, .buttonMarginHeigh = 4});
        frameGroup->insert(button->group);
        button->group->setPosition(x, frameH + 25);
        bottomButtons.push_back(std::move(button));
    }
    forceUpdate();
}

void ModalDialogBox::makeCloseButton(double frameW) {
    const double groupW = frameGroup->width(), contentW = gg_.engine.display().contentWidth();
    closeButton = gg_.engine.display().newImage(frameGroup.get(), "data/ui/close.png");
    if (!closeButton) return;
    const double half = closeButton->width() / 2;
    double x = frameW - 8;
    // Its right edge meets the content area's once the frame group is centred.
    if (x + half > contentW) x = (groupW + contentW) / 2 - half;
    // For example, frame and group 660 wide, content area 640, half 24: x becomes 650 - 24 = 626.
    // The centred group starts at -10, so the button's right edge at 650 lands on 640.
    closeButton->setPosition(x, 8);
    std::weak_ptr<ModalDialogBox> weak = shared_from_this();
    closeButton->addTouchListener([weak](const TouchEvent& e) {
        auto box = weak.lock();
        return !box || box->onCloseButtonTouch(e);
    });
    // A box with a close button also answers the back key, whatever the caller chose; the timer in
    // build() reads this later.
    options_.bCloseWithPhysicalButton = true;
}

// A press counts only if it starts on the button and stays there: sliding off drops the hold, and
// sliding back does not restore it. The touch focus makes Moved arrive from outside the image.
bool ModalDialogBox::onCloseButtonTouch(const TouchEvent& e) {
    auto& input = gg_.engine.input();
    const bool in = closeButton->contentBounds().contains({e.x, e.y});
    auto letGo = [&] {
        input.clearFocus(e.id);
        closeHeld_ = false;
        closeButton->setAlpha(1);
    };
    switch (e.phase) {
    case TouchPhase::Began:
        input.setFocus(closeButton, e.id);
        closeHeld_ = true;
        closeButton->setAlpha(0.5);
        break;
    case TouchPhase::Moved:
        if (closeHeld_ && !in) letGo();
        break;
    case TouchPhase::Ended:
    case TouchPhase::Cancelled:
        if (!closeHeld_) break;
        letGo();
        if (e.phase == TouchPhase::Ended && in) {
            gg_.toolkit.sounds().Play("cancel");
            closeSelf(onCancel_);
        }
        break;
    }
    return true;
}

void ModalDialogBox::forceUpdate() {
    // A copy, so an onUpdate that changes bottomButtons cannot upset the loop.
    const auto buttons = bottomButtons;
    for (std::size_t i = 0; i < buttons.size() && i < options_.buttomButtons.size(); ++i)
        if (options_.buttomButtons[i].onUpdate) options_.buttomButtons[i].onUpdate(*buttons[i]);
}

// Counts from 1; index 1 is bottomButtons[0], and 0 or an index past the end gives null.
GameButton* ModalDialogBox::getBottomButton(int index) {
    if (index < 1 || index > static_cast<int>(bottomButtons.size())) return nullptr;
    return bottomButtons[index - 1].get();
}

bool ModalDialogBox::_physicalBackButtonPressed() {
    // A box that is opening, closing or has already answered the key swallows it and stays as it is.
    if (!bCloseWithPhysicalButton || isAlreadyBeingClosed || !queued_) return true;
    auto self = shared_from_this();
    gg_.toolkit.sounds().Play("cancel");
    gg_.engine.input().clearAllFocus();
    // Done before the callback, so the key is answered once per box. If onPhysicalButtonPressed
    // returns true, the box stays open but a later press no longer closes it.
    leaveBackQueue();
    const bool keepOpen = options_.onPhysicalButtonPressed && options_.onPhysicalButtonPressed();
    if (!keepOpen) closeSelf(onCancel_);
    return true;
}

// Only starts the closing: onClose waits in the tween and runs from finishClosing().
void ModalDialogBox::closeSelf(std::function<void()> onClose) {
    bCloseWithPhysicalButton = false;
    if (isAlreadyBeingClosed) {
        gg_.console.print("ModalDialogBox: This has been closed already!");
        return;
    }
    // Before the callbacks, so that one of them closing the box again only gets the console line.
    isAlreadyBeingClosed = true;
    armBackKey_.cancel();
    eventToClose_.cancel();
    if (options_.closing) options_.closing();
    if (options_.onStartClosing) options_.onStartClosing();
    // Here the removal handler has released everything, and neither onClose nor onClosed will run.
    if (gone_) return; // its group went meanwhile
    newScreenCover(gg_.engine.display(), group.get(), kTouchBlockerColor);
    tween_ = gg_.engine.tweens().to(
        frameGroup, options_.animClosingParams.props,
        {.time = options_.animClosingParams.time,
         .onComplete = [this, onClose = std::move(onClose)] { finishClosing(onClose); }});
}

// finishing_ makes the removal handler stand back, so the box stays counted in
// bModalDialogBoxOpend during both callbacks. With one box open and onClose opening another, the
// count goes 1, 2, 1 without passing 0.
void ModalDialogBox::finishClosing(const std::function<void()>& onClose) {
    auto self = shared_from_this(); // the group holds the box until it goes
    leaveBackQueue();
    finishing_ = true;
    group->removeSelf();
    if (onClose) onClose();
    if (options_.onClosed) options_.onClosed();
    releaseRegistrations();
}

void ModalDialogBox::leaveBackQueue() {
    if (!std::exchange(queued_, false)) return;
    if (auto* tk = toolkit()) tk->backButtonQueue.removeListener(*this);
}

void ModalDialogBox::releaseRegistrations() {
    // Reached from finishClosing() and from early removal; the guard makes the counter drop once
    // per box.
    if (std::exchange(gone_, true)) return;
    armBackKey_.cancel();
    eventToClose_.cancel();
    tween_.cancel();
    auto* tk = toolkit();
    if (!tk) return;
    tk->ui.coverStack.removeListener(id);
    tk->ui.coverStack.closed(id);
    --tk->ui.bModalDialogBoxOpend;
}

BusyCover::BusyCover(GameGlobal& gg) : gg_(gg) {
    auto& d = gg.engine.display();
    group = d.newGroup();
    newScreenCover(d, group.get(), {0, 0, 0, 160});
    group->insert(newLoadingIcon(gg));
}

BusyCover::~BusyCover() {
    gg_.toolkit.backButtonQueue.removeListener(*this);
    group->removeSelf();
}

// Joins the queue here because addListener() takes a shared_ptr, which the constructor cannot
// supply; the destructor leaves the queue and removes the group.
std::shared_ptr<BusyCover> BusyCover::show(GameGlobal& gg) {
    auto cover = std::make_shared<BusyCover>(gg);
    gg.toolkit.backButtonQueue.addListener(cover);
    return cover;
}

// Does not look inside a box it has found, so nested boxes are left out. With shownOnly a hidden
// child is skipped along with its whole subtree.
std::vector<std::shared_ptr<platform::DisplayObject>> modalDialogBoxesIn(const platform::Group& root,
                                                                         bool shownOnly) {
    std::vector<std::shared_ptr<platform::DisplayObject>> boxes;
    const auto visit = [&](const auto& self, const platform::Group& group) -> void {
        for (const auto& child : group.children()) {
            if (!child || (shownOnly && !child->isVisible())) continue;
            if (child->name() == kModalDialogBoxName)
                boxes.push_back(child);
            else if (child->kind() == platform::DisplayObject::Kind::Group)
                self(self, static_cast<const platform::Group&>(*child));
        }
    };
    visit(visit, root);
    return boxes;
}

} // namespace lib
