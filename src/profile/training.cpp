/*
 * Turns a values record into the pixel widths of a bar's segments and keeps the display objects in
 * step with them. ValueBar::update reads the inputs, has barWidths work out the widths and
 * compares them with those stored by the last update; parts whose width differs are made anew,
 * then layout sets them side by side. Between updates the arrow strip moves by itself through the
 * frame subscription in ticker_. Bars have to come from ValueBar::New, since the constructor alone
 * leaves group and bar null.
 */
#include "profile/training.h"

#include "game/jsonfields.h"
#include "lib/ui.h"

#include <algorithm>
#include <cmath>

namespace profile {

using nlohmann::json;
using platform::Color;
using platform::ReferencePoint;
namespace jf = game::jsonfields;

namespace {

double entry(const json& values, std::string_view record, std::string_view inner, const std::string& stat) {
    // An empty inner name reads the stat straight from the record; a missing level gives 0.
    const json* r = jf::find(values, record);
    if (r && !inner.empty()) r = jf::find(*r, inner);
    return r ? jf::numberOr(*r, stat, 0) : 0;
}

// Pixels of a share of the width, rounded up; nothing for a scale that fills nothing.
int pixels(double width, double value, double scale) {
    if (!(scale > 0)) return 0;
    const double px = std::ceil(width * value / scale);
    // The clamp precedes the cast because converting a double outside the range of int is
    // undefined. Width 200, value 12.3 and scale 100 give 24.6, so 25.
    return std::isfinite(px) ? static_cast<int>(std::clamp(px, -1e6, 1e6)) : 0;
}

Color channels(double r, double g, double b) {
    auto c = [](double v) { return std::clamp(v, 0.0, 255.0); };
    return {c(r), c(g), c(b), 255};
}

} // namespace

BarInputs BarInputs::of(const json& values, const std::string& stat) {
    BarInputs in{.current = entry(values, "current", "self", stat),
                 .limit = entry(values, "limit", "self", stat),
                 .trainingRate = entry(values, "trainingRate", "", stat),
                 .remainingRate = entry(values, "remainingRate", "", stat)};
    if (const json* min = jf::find(values, "min")) in.min = jf::number(*min, stat);
    return in;
}

BarWidths barWidths(const BarInputs& in, double width, double scale) {
    const double v = in.current, l = in.limit;
    // The change is cut to keep the value between floor and limit: at 90 with limit 100, 30
    // becomes 10; at 10 with min 5, -30 becomes -5.
    double q = in.remainingRate;
    if (q > 0 && v + q > l) q = l - v;
    // A fall with no floor given stops at 0.
    if (const double floor = in.min.value_or(0); q < 0 && v + q < floor) q = std::min(0.0, floor - v);
    BarWidths w{.current = pixels(width, v, scale),
                .rate = pixels(width, std::abs(q), scale),
                .limit = pixels(width, l, scale)};
    int& c = w.current;
    int& r = w.rate;
    int& lim = w.limit;
    if (in.trainingRate > 0) {
        if (c < lim) {
            // The rate follows the current part and stops at the limit: widths 100, 40 and 160
            // leave a strip of 140 and a limit part of 20.
            r = std::min(r, lim - c);
        } else if (c > 0) {
            // At the limit the last pixel of the current part becomes the rate, so a running
            // training still shows: 160 becomes 159 and 1.
            r = 1;
            --c;
        } else {
            r = 0;
        }
        w.animated = c + r;
    } else if (in.trainingRate < 0) {
        if (c > 0) {
            // A fall is carved from the end of the current part: 100 with a rate of 40 becomes 60
            // and 40, under a strip of 100.
            r = std::min(r, c);
            c -= r;
        } else if (lim > 0) {
            r = 1;
            --lim;
        } else {
            r = 0;
        }
        w.animated = c + r;
    }
    // Until here lim was measured from the bar's left end. It drops below 0 when the value exceeds
    // the limit, and update then draws no limit part.
    lim -= c + r;
    return w;
}

std::shared_ptr<platform::Rect> newHorizontalGradient(platform::Display& display, platform::Group* parent,
                                                      double w, double h, Color left, Color right) {
    // Turned a quarter anticlockwise, the top of a vertical gradient lies on the left.
    auto rect = display.newRect(parent, 0, 0, h, w);
    rect->setFillGradient(left, right);
    rect->setRotation(-90);
    lib::placeBox(*rect, ReferencePoint::TopLeft, 0, 0);
    return rect;
}

std::shared_ptr<ValueBar> ValueBar::New(lib::GameGlobal& gg, const std::string& stat, double width,
                                        double height) {
    auto& d = gg.engine.display();
    auto b = std::make_shared<ValueBar>(gg, stat, width, height);
    b->group = d.newGroup();
    b->group->attach(b);
    // The strip stops with its view, even while someone still holds the bar.
    b->group->onRemoved([weak = std::weak_ptr<ValueBar>(b)] {
        if (auto self = weak.lock()) self->ticker_.cancel();
    });
    b->bar = d.newGroup(b->group.get());
    // This black line stands in as currentBar until an update brings a current width other than 0.
    auto marker = d.newRect(b->bar.get(), 0, 0, 1, height);
    marker->setFillColor({0, 0, 0, 255});
    b->currentBar = marker;
    return b;
}

void ValueBar::update(const json& values, double scale, double colourMax) {
    const BarInputs in = BarInputs::of(values, stat);
    potential = scale;
    current = in.current;
    const BarWidths w = barWidths(in, width, scale);
    // potential and current are already stored, so they stay up to date even when nothing is
    // redrawn.
    if (w == BarWidths{pixelCurrent, pixelRate, pixelAnimated, pixelLimit}) return;
    auto& d = gg_.engine.display();
    const bool falling = in.trainingRate < 0;
    auto replace = [&](std::shared_ptr<platform::DisplayObject>& part, auto make) {
        if (part) part->removeSelf();
        part = make();
    };
    if (w.animated != pixelAnimated) rebuildStrip(w.animated, falling);
    if (w.current != pixelCurrent)
        replace(currentBar, [&]() -> std::shared_ptr<platform::DisplayObject> {
            if (w.current <= 0) return nullptr;
            // At a quarter of colourMax the left end gets red 63.75 and green 191.25; without a
            // positive colourMax it is fully red.
            const double k = colourMax > 0 ? std::clamp(in.current / colourMax, 0.0, 1.0) : 1;
            return newHorizontalGradient(d, bar.get(), w.current, height, channels(255 * k, 255 * (1 - k), 0),
                                         {0, 255, 0, 255});
        });
    if (w.rate != pixelRate)
        replace(rateBar, [&]() -> std::shared_ptr<platform::DisplayObject> {
            if (w.rate <= 0) return nullptr;
            auto r = d.newRect(bar.get(), 0, 0, w.rate, height);
            r->setFillColor({255, 255, 0, 255});
            return r;
        });
    if (w.limit != pixelLimit)
        replace(limitBar, [&]() -> std::shared_ptr<platform::DisplayObject> {
            if (w.limit <= 0) return nullptr;
            // The shares of the bar where the limit part starts and ends: 100, 40 and 20 on a
            // width of 200 give 0.7 and 0.8. Beyond 1, channels clamps the negative green.
            const double s = (w.current + w.rate) / width, e = (w.current + w.rate + w.limit) / width;
            return newHorizontalGradient(d, bar.get(), w.limit, height, channels(80 * e, 80 * (1 - e), 0),
                                         channels(80 * s, 80 * (1 - s), 0));
        });
    pixelCurrent = w.current;
    pixelRate = w.rate;
    pixelAnimated = w.animated;
    pixelLimit = w.limit;
    layout(falling_);
}

void ValueBar::rebuildStrip(int widthPx, bool falling) {
    // The frame carries over so that the arrows do not jump back when only the width changes.
    const int remembered = animatedBar ? frame_ : 1;
    if (animatedBar) animatedBar->removeSelf();
    animatedBar.reset();
    ticker_.cancel();
    if (widthPx == 0) return;
    falling_ = falling;
    stripWidth_ = std::abs(widthPx);
    frames_ = falling ? 4 * kArrowHeight : kArrowHeight;
    // Brings the frame into the new cycle, 16 frames rising or 64 falling: frame 50 of a fall
    // becomes frame 2 of a rise.
    frame_ = (remembered - 1) % frames_ + 1;
    animatedBar =
        gg_.engine.display().newImageRegion(bar.get(), kArrowPicture, {}, stripWidth_, kArrowHeight);
    if (!animatedBar) return;
    showFrame();
    // The callback holds a bare this, so the subscription must end before the bar does.
    ticker_ = gg_.engine.onEnterFrame([this](double) {
        frame_ = frame_ % frames_ + 1;
        showFrame();
    });
}

// The strip's left edge steps from x 15 of the picture down to 0, each step held 4 frames when falling.
void ValueBar::showFrame() {
    const int step = (frame_ - 1) / (falling_ ? 4 : 1);
    animatedBar->setRegion(platform::Image::Region{static_cast<double>(kArrowHeight - 1 - step), 0,
                                                   static_cast<double>(stripWidth_),
                                                   static_cast<double>(kArrowHeight)});
}

void ValueBar::layout(bool falling) {
    double x = 0;
    for (auto* part : {&currentBar, &rateBar}) {
        if (*part) lib::placeBox(**part, ReferencePoint::TopLeft, x, 0);
        x += part == &currentBar ? pixelCurrent : pixelRate;
    }
    if (animatedBar) {
        // The strip is positioned by its centre, so mirroring it for a fall turns the arrows round
        // without moving it.
        animatedBar->setScale(falling ? -1 : 1, height / kArrowHeight);
        animatedBar->setPosition(stripWidth_ / 2.0, height / 2);
        animatedBar->toFront();
    }
    if (limitBar) lib::placeBox(*limitBar, ReferencePoint::TopLeft, x, 0);
}

} // namespace profile
