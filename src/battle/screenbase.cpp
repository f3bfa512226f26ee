/*
 * Shakes the stage group by adding two fading sine waves to the position it had when the shake
 * began, then puts it back there.
 */
#include "battle/screenbase.h"

#include <cmath>

namespace battle {

namespace {

// The largest offset in pixels; 0 marks an unknown size, which shake() ignores.
double amplitude(std::string_view size) {
    if (size == "S") return 5;
    if (size == "M") return 10;
    if (size == "L") return 15;
    if (size == "XL") return 20;
    return 0;
}

} // namespace

ScreenBase::ScreenBase(platform::Display& display, platform::Tweens& tweens)
    : group(display.newGroup()), tweens_(tweens) {}

void ScreenBase::shake(std::string_view size) {
    const double a = amplitude(size);
    if (a <= 0 || shaking()) return;
    savedX_ = group->x();
    savedY_ = group->y();
    auto step = [this, a, g = std::weak_ptr<platform::Group>(group)](double t) {
        auto target = g.lock();
        if (!target) return;
        // The swing shrinks evenly to nothing: size "L" at 250 ms leaves 15 * (1 - 250 / 500) =
        // 7.5.
        const double left = a * (1 - t / kShakeMs);
        target->setPosition(savedX_ + left * std::sin(0.08 * t), savedY_ + left * std::sin(0.07 * t));
    };
    tween_ = tweens_.value(0, kShakeMs, step, {.time = kShakeMs, .onComplete = [this] {
                                                   group->setPosition(savedX_, savedY_);
                                                   tween_.release();
                                               }});
}

} // namespace battle
