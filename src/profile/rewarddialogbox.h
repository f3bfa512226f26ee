#pragma once

// The zooming reward box: the caller's content in a framed box with one OK button, over a dark backdrop.
// The unlock pop-ups, the promotion and the received list put their content into it. Unlike the modal
// dialog box it has no close button, swallows the back key while it is open and does not count as an open
// modal box.

#include "lib/backbuttonqueue.h"
#include "lib/gameglobal.h"
#include "lib/ui.h"

#include <functional>
#include <memory>

namespace profile {

class RewardBox final : public lib::BackButtonListener, public std::enable_shared_from_this<RewardBox> {
public:
    static constexpr const char* kFrame = "data/ui/UI_template/reward_box2.png";
    static constexpr const char* kTab = "data/ui/color_box/UI_dialogue_box_blue.png";
    static constexpr const char* kOk = "data/ui/ok.png";
    static constexpr double kZoomMs = 160;
    static constexpr double kBackdropAlpha = 0.75;

    // The content is centred on the frame; onOpened (optional) runs when the opening zoom ends, onOk on a
    // release of OK (the box does not close itself: the caller calls closeSelf). closing (optional) is the
    // content's own, called when the box starts closing.
    static std::shared_ptr<RewardBox> open(lib::GameGlobal& gg, std::shared_ptr<platform::Group> content,
                                           std::function<void()> onOpened,
                                           std::function<void(lib::GameButton& target)> onOk,
                                           std::function<void()> closing = {});

    explicit RewardBox(lib::GameGlobal& gg) : gg_(gg) {}
    ~RewardBox() override;

    std::shared_ptr<platform::Group> group;
    std::shared_ptr<platform::Rect> bg;
    std::shared_ptr<platform::Group> frameGroup;
    std::shared_ptr<lib::GameButton> okButton;
    bool isAlreadyBeingClosed = false;

    // Zooms out, removes the box and then runs onClosed; a second call only says so on the console.
    void closeSelf(std::function<void()> onClosed = {});
    // The back key does nothing while the box is up.
    bool _physicalBackButtonPressed() override { return true; }
    // The box has been removed.
    bool isGone() const { return !group || group->removed(); }

private:
    void build(std::shared_ptr<platform::Group> content, std::function<void()> onOpened,
               std::function<void(lib::GameButton&)> onOk);
    void leaveBackQueue();

    lib::GameGlobal& gg_;
    std::weak_ptr<void> toolkitAlive_;
    std::function<void()> closing_;
    bool queued_ = false;
    int bgListener_ = 0;
    platform::TweenHandle tween_;
};

} // namespace profile
