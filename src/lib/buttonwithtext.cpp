/*
 * Builds a captioned image button from nested groups and switches its three visual states. The box
 * lies in the outer group, while image, glow and caption share an inner group centred over it. The
 * glow runs on a chain of tweens whose handle also serves as the blinking flag; the highlight is
 * created and removed on demand, and the disabling cover is created once and then shown or hidden.
 */
#include "lib/buttonwithtext.h"

#include "lib/gameglobal.h"
#include "lib/ui.h"

#include <cmath>
#include <numbers>

namespace lib {

using platform::ReferencePoint;

ButtonWithText::ButtonWithText(GameGlobal& gg) : group(gg.engine.display().newGroup()), gg_(gg) {}

std::shared_ptr<ButtonWithText> ButtonWithText::New(GameGlobal& gg, const std::string& image,
                                                    const std::string& caption, double width, double height,
                                                    double fontSize, int baseKind,
                                                    std::optional<double> baseWidth) {
    auto& d = gg.engine.display();
    auto b = std::make_shared<ButtonWithText>(gg);
    b->group->attach(b);
    // Only the box follows baseWidth; the image keeps to width. With width 200 and baseWidth 260,
    // a 170 wide image sits in a 260 wide box.
    const double bw = baseWidth.value_or(width);
    b->base = newGraphicFrame(gg, bw, height,
                              baseKind == 1 ? "data/ui/UI_template/bottom_red_box.png"
                                            : "data/ui/UI_template/bottom_blue_box.png",
                              168, 130, 32, 32);
    b->group->insert(b->base);
    // Shifting by half the size centres the box on the group's origin: a 200 by 100 box starts at
    // (-100, -50).
    b->base->setPosition(-bw / 2, -height / 2);

    b->imageW_ = width - 30;
    b->imageH_ = height - 30;
    b->content = d.newGroup(b->group.get());
    b->btn = d.newImageRect(b->content.get(), image, b->imageW_, b->imageH_);
    // The glow is named after the image: its last four characters (".png") become "Glowing.png".
    if (image.size() >= 4) {
        b->blinker = d.newImageRect(b->content.get(), image.substr(0, image.size() - 4) + "Glowing.png",
                                    b->imageW_, b->imageH_);
        if (b->blinker) {
            b->blinker->setVisible(false);
            b->blinker->setBlendMode(platform::BlendMode::Add);
        }
    }
    b->txt = d.newText(b->content.get(), {.text = caption, .fontSize = fontSize});
    b->txt->setReferencePoint(ReferencePoint::BottomCenter);
    b->txt->setPosition(0, b->imageH_ / 2);
    // A caption wider than the image is squeezed horizontally only: 340 wide over a 170 wide image
    // gives a scale of 0.5. The second test keeps a zero width out of the division.
    if (b->txt->width() > b->imageW_ && b->txt->width() > 0) b->txt->setXScale(b->imageW_ / b->txt->width());
    b->content->setReferencePoint(ReferencePoint::Center);
    b->content->setPosition(0, 0);
    return b;
}

void ButtonWithText::blink(bool on) {
    if (!blinker) return;
    // Acting only on a change of state keeps a repeated call from restarting the pulse halfway.
    if (on && !isBlinking()) {
        blinker->setVisible(true);
        // Equals the pulse's value at t = 0, where the sine is 0, so the glow starts without a
        // jump.
        blinker->setAlpha(0.35);
        pulse();
    } else if (!on && isBlinking()) {
        pulse_.cancel();
        blinker->setVisible(false);
    }
}

// Each tween covers one full sine period and starts the next on completion. The sine is 0 at both
// ends, so the joins do not show; cancelling pulse_ breaks the chain.
void ButtonWithText::pulse() {
    // Up to 0.7, down to 0 and back to 0.35 every two seconds, for as long as it blinks.
    pulse_ = gg_.engine.tweens().value(
        0, kPulseMs,
        [this](double t) { blinker->setAlpha(0.35 + 0.35 * std::sin(2 * std::numbers::pi * t / kPulseMs)); },
        {.time = kPulseMs, .onComplete = [this] { pulse(); }});
}

void ButtonWithText::setHighlight(bool on) {
    if (on && !highlight) {
        highlight = gg_.engine.display().newRect(nullptr, -imageW_ / 2, -imageH_ / 2, imageW_, imageH_);
        // Index 0 puts the backing behind the box, which was inserted earlier.
        group->insert(0, highlight);
    } else if (!on && highlight) {
        // Empties the member before removing the rectangle, so the null pointer again means "not
        // highlighted" and a later call builds a new one.
        std::exchange(highlight, nullptr)->removeSelf();
    }
}

void ButtonWithText::setDisable(bool on) {
    // The cover is built on the first call, even when that call passes false; afterwards only its
    // visibility changes.
    if (!disableMask) {
        disableMask =
            gg_.engine.display().newRect(content.get(), -imageW_ / 2, -imageH_ / 2, imageW_, imageH_);
        disableMask->setFillColor({0, 0, 0, 128});
        // Over the image, under the caption.
        content->insert(*content->indexOf(*txt), disableMask);
    }
    disableMask->setVisible(on);
}

} // namespace lib
