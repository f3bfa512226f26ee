#pragma once

#include "platform/display.h"
#include "platform/tweens.h"

#include <memory>
#include <string_view>

namespace battle {

// The group the stage is built on: it shakes as a whole. A shake runs on engine time, so it finishes even
// while the fight is paused.
class ScreenBase {
public:
    static constexpr double kShakeMs = 500;

    ScreenBase(platform::Display& display, platform::Tweens& tweens);
    ScreenBase(const ScreenBase&) = delete;
    ScreenBase& operator=(const ScreenBase&) = delete;

    std::shared_ptr<platform::Group> group;

    // "S", "M", "L" or "XL"; ignored while a shake runs, and for any other size.
    void shake(std::string_view size);
    bool shaking() const { return tween_.active(); }

private:
    platform::Tweens& tweens_;
    platform::TweenHandle tween_;
    double savedX_ = 0;
    double savedY_ = 0;
};

} // namespace battle
