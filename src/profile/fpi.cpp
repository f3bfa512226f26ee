/*
 * Builds a view of an icon and a number, and animates the number when its value changes.
 * newFPIView lays out the parts and measures the room beside the icon, fit keeps the number inside
 * that room, and Set runs a tween from the value shown before to the new one. listener_ is nonzero
 * while taps are on; listen sets it and disableShop clears it.
 */
#include "profile/fpi.h"

#include "lib/ui.h"
#include "lib/util.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace profile {

using platform::ReferencePoint;

namespace {

constexpr double kIconHeight = 42, kIconTop = 4;

} // namespace

std::shared_ptr<FPIView> newFPIView(lib::GameGlobal& gg, const std::string& text, double width,
                                    std::optional<platform::Color> background,
                                    std::function<void()> onTouch) {
    auto& d = gg.engine.display();
    auto v = std::make_shared<FPIView>(gg);
    v->group = d.newGroup();
    v->group->attach(v);
    // Icon and number start without a parent because the background needs the number's height
    // first; they are inserted after it so that they lie on top.
    v->icon = d.newImage(nullptr, gg.UiInfo.icon("FPI").value_or(""));
    double iconW = 0;
    if (v->icon) {
        // The max avoids dividing by a zero height; a picture 84 high is scaled by 0.5.
        v->icon->setScale(kIconHeight / std::max(1.0, v->icon->height()));
        iconW = lib::shownBox(*v->icon).width();
    }
    v->number = d.newEmbossedText(nullptr, {.text = text, .fontSize = 40});
    const double h = std::max(kIconTop + kIconHeight, v->number->height());
    v->background = d.newRect(v->group.get(), 0, 0, width, h);
    v->background->setFillColor(background.value_or(lib::kTouchBlockerColor));
    if (v->icon) {
        v->group->insert(v->icon);
        lib::placeBox(*v->icon, ReferencePoint::TopLeft, 0, kIconTop);
    }
    v->group->insert(v->number);
    // fit reads room_, so it is set before that call. A width of 200 with an icon 42 wide leaves
    // 158, and the number is centred at 121.
    v->room_ = width - iconW;
    v->number->setPosition(iconW + v->room_ / 2, h / 2);
    v->fit(1);
    v->onTouch_ = std::move(onTouch);
    v->listen();
    return v;
}

// The number at that scale, squeezed into its room when wider.
void FPIView::fit(double scale) {
    // Both scales are set first, which undoes an earlier squeeze. Then a number 200 wide at scale
    // 1 in a room of 150 gets a horizontal scale of 0.75 and keeps its height.
    number->setScale(scale);
    if (const double w = number->width() * scale; w > room_ && w > 0) number->setXScale(scale * room_ / w);
}

void FPIView::Set(double value) {
    const double target = std::floor(value);
    // A value that floors to the number shown already, such as 12.7 after 12, leaves a running
    // pulse alone. shown_ starts at -1, so a first Set to 0 still animates.
    if (target == shown_) return;
    // Two pulses at once would both write the text, colour and scale. Since shown_ takes the
    // target at once, a Set during a pulse counts on from the old target, not from the number on
    // screen.
    pulse_.cancel();
    const double from = shown_;
    shown_ = target;
    auto& loc = gg_.Localizer;
    // The final text is fitted before the tween starts, so that the pulse grows from the scale
    // this text needs.
    number->setText(lib::FormatNumberWithComma(loc, target, 0));
    fit(1);
    const double startScale = number->xScale();
    pulse_ = gg_.engine.tweens().value(
        0, 1,
        [this, from, target, startScale](double p) {
            // k rises from 0.01, is capped at 1 from about p = 0.23 to 0.77, and falls back to
            // 0.01. At 1 the number is green and its scale 0.65 larger.
            const double k = std::min(1.0, 0.01 + 1.5 * std::sin(3.141592 * p));
            number->setTextColor({255 * (1 - k) + 64 * k, 255.0, 255 * (1 - k) + 64 * k, 255});
            number->setText(
                lib::FormatNumberWithComma(gg_.Localizer, std::floor(from + p * (target - from)), 0));
            number->setScale(startScale + 0.65 * k);
        },
        {.time = kPulseMs, .onComplete = [this, target] {
             // Even at p = 1 k is still 0.01, so white, the exact target and the fitted scale are
             // set outright.
             number->setTextColor({255, 255, 255, 255});
             number->setText(lib::FormatNumberWithComma(gg_.Localizer, target, 0));
             fit(1);
             group->setX(org_x);
         }});
    group->setX(org_x);
}

void FPIView::listen() {
    // Registers nothing without a callback or while a listener exists, so repeated enableShop
    // calls cannot make one tap fire twice.
    if (!onTouch_ || listener_) return;
    listener_ = group->addTouchListener([this](const platform::TouchEvent& e) {
        auto& input = gg_.engine.input();
        if (e.phase == platform::TouchPhase::Began) {
            input.setFocus(group, e.id);
        } else if (e.phase == platform::TouchPhase::Ended) {
            input.clearFocus(e.id);
            // With the focus held, a touch can end off the view; the bounds decide whether it
            // counts as a tap.
            if (group->contentBounds().contains({e.x, e.y})) onTouch_();
        } else if (e.phase == platform::TouchPhase::Cancelled) {
            input.clearFocus(e.id);
        }
        return true;
    });
}

void FPIView::disableShop() {
    if (listener_) group->removeTouchListener(listener_);
    listener_ = 0;
    group->setAlpha(0.5);
}

void FPIView::enableShop() {
    group->setAlpha(1);
    listen();
}

} // namespace profile
