/*
 * Shows given content in a framed box over a dark screen cover, with an OK button on a tab at the
 * lower edge. The box zooms in when opened and zooms out through closeSelf, which the caller's OK
 * handler has to call, as the button does not close anything itself. The group owns the box while
 * it is on screen, and the box stays in the back-key queue until it closes or its group is
 * removed.
 */
#include "profile/rewarddialogbox.h"

#include <algorithm>
#include <cmath>

namespace profile {

using platform::ReferencePoint;

namespace {
constexpr double kPad = 144, kScreenMargin = 16;
constexpr double kTabW = 148, kTabH = 64, kOkInset = 120;
} // namespace

std::shared_ptr<RewardBox> RewardBox::open(lib::GameGlobal& gg, std::shared_ptr<platform::Group> content,
                                           std::function<void()> onOpened,
                                           std::function<void(lib::GameButton&)> onOk,
                                           std::function<void()> closing) {
    // build needs shared_from_this, which works only once a shared_ptr owns the box, so this
    // cannot be done in the constructor.
    auto box = std::make_shared<RewardBox>(gg);
    box->closing_ = std::move(closing);
    box->build(content ? std::move(content) : gg.engine.display().newGroup(), std::move(onOpened),
               std::move(onOk));
    return box;
}

RewardBox::~RewardBox() = default;

void RewardBox::build(std::shared_ptr<platform::Group> content, std::function<void()> onOpened,
                      std::function<void(lib::GameButton&)> onOk) {
    auto& d = gg_.engine.display();
    auto self = shared_from_this();
    // Lets leaveBackQueue see whether the toolkit still exists when the box goes late.
    toolkitAlive_ = gg_.toolkit.lifetime();
    group = d.newGroup();
    group->setName("rewardBox");
    group->attach(self);
    // A box that goes with its scene leaves the back-key queue with it.
    std::weak_ptr<RewardBox> weak = self;
    group->onRemoved([weak] {
        if (auto box = weak.lock()) box->leaveBackQueue();
    });
    gg_.toolkit.backButtonQueue.addListener(self);
    queued_ = true;

    bg = lib::newScreenCover(d, group.get(), {0, 0, 0, 255 * kBackdropAlpha});
    // Returning true consumes the touch, so nothing behind the cover reacts.
    bgListener_ = bg->addTouchListener([](const platform::TouchEvent&) { return true; });

    // Whole pixels, so that the frame's pieces meet without a seam. A card 0.8 of the screen wide would put
    // the frame out past both edges of the screen: it keeps inside, the padding giving way.
    const double widest = d.actualContentWidth() - 2 * kScreenMargin;
    // Content 400 wide asks for a frame of 544; on a screen 480 wide it gets 448.
    const double frameW = std::round(std::min(content->contentWidth() + kPad, widest));
    const double frameH = std::round(content->contentHeight() + kPad);
    frameGroup = d.newGroup(group.get());
    frameGroup->insert(lib::newGraphicFrame(gg_, frameW, frameH, kFrame, 336, 276, 100, 100));
    frameGroup->insert(content);
    lib::placeBox(*content, ReferencePoint::Center, frameW / 2, frameH / 2);

    const double okX = frameW - kOkInset;
    auto tab = lib::newGraphicFrameBH(gg_, kTabW, kTabH, kTab, 128, 128, 32, 32);
    frameGroup->insert(tab);
    tab->setPosition(okX - kTabW / 2, frameH + 8 - kTabH / 2);
    okButton =
        lib::newGameButton(gg_, "",
                           [onOk = std::move(onOk)](lib::GameButton& target) {
                               if (onOk) onOk(target);
                           },
                           {.height = 0.7 * kTabH, .width = kTabW, .icon = kOk, .buttonMarginHeigh = 4});
    frameGroup->insert(okButton->group);
    okButton->group->setPosition(okX, frameH + 5);

    // Zooms about the frame's centre, whatever hangs below it.
    frameGroup->setReferencePoint(ReferencePoint::Center);
    const auto box = frameGroup->localBox();
    // The group's box includes the tab below the frame, so its centre is not the frame's. With a
    // frame 500 high and a box from 0 to 540, the group moves down by 20 and the frame itself is
    // centred on the screen.
    frameGroup->setPosition(std::round(d.contentCenterX() + (box.xMin + box.xMax - frameW) / 2),
                            std::round(d.contentCenterY() + (box.yMin + box.yMax - frameH) / 2));
    tween_ = gg_.engine.tweens().from(frameGroup, {.xScale = 0.1, .yScale = 0.1, .alpha = 0},
                                      {.time = kZoomMs, .onComplete = [onOpened = std::move(onOpened)] {
                                           if (onOpened) onOpened();
                                       }});
}

void RewardBox::closeSelf(std::function<void()> onClosed) {
    if (isAlreadyBeingClosed) {
        // The onClosed of a repeated call is dropped.
        gg_.console.print("ModalDialogBox: This has been closed already!");
        return;
    }
    if (closing_) closing_();
    isAlreadyBeingClosed = true;
    // Here no zoom starts and onClosed does not run.
    if (isGone()) return;
    // The closing zoom starts from wherever the opening one has got to.
    tween_ = gg_.engine.tweens().to(frameGroup, {.xScale = 0.1, .yScale = 0.1, .alpha = 0},
                                    {.time = kZoomMs, .onComplete = [this, onClosed = std::move(onClosed)] {
                                         // Removing the group gives up its hold on the box, so
                                         // this pointer keeps the box alive for the two calls
                                         // after it.
                                         auto self =
                                             shared_from_this(); // the group holds the box until it goes
                                         bg->removeTouchListener(bgListener_);
                                         group->removeSelf();
                                         if (onClosed) onClosed();
                                         leaveBackQueue();
                                     }});
}

void RewardBox::leaveBackQueue() {
    // The flag is cleared on the first call, so closing and the group's removal can both come here
    // and the listener is taken out once.
    if (!std::exchange(queued_, false) || toolkitAlive_.expired()) return;
    gg_.toolkit.backButtonQueue.removeListener(*this);
}

} // namespace profile
