/*
 * Eases a cached value toward the player's meter and draws frame and fill from it. Each Update
 * moves the gauge first and then redraws, touching the frames just when the index changes.
 */
#include "battle/ragebar.h"

#include "lib/gameglobal.h"
#include "platform/display.h"

#include <algorithm>

namespace battle {

bool RageGauge::Update(double dtMs, double meter) {
    // Two units a second: 16 ms moves the gauge by 0.032. The min and max below stop it exactly on
    // the meter, which the equality tests rely on.
    const double step = 2 * dtMs / 1000;
    if (meter > cachedRage_)
        cachedRage_ = std::min(meter, cachedRage_ + step);
    else if (meter < cachedRage_)
        cachedRage_ = std::max(meter, cachedRage_ - step);
    if (cachedRage_ == 1) {
        // Counts updates, not time. From 5 it climbs to 39, then 41 wraps to 25, so frames 5 to 7
        // repeat.
        flameNo_ += 2;
        if (flameNo_ > 40) flameNo_ = 25;
    } else {
        flameNo_ = 5;
    }
    return cachedRage_ == meter;
}

// Starts at the current meter, so nothing eases in at first.
RageBar::RageBar(lib::GameGlobal& gg, std::function<double()> meter)
    : meter_(std::move(meter)), gauge_(meter_()) {
    auto& d = gg.engine.display();
    group = d.newGroup();
    for (std::size_t i = 0; i < kFrames.size(); ++i) {
        auto frame = d.newImage(group.get(), kFrames[i]);
        if (!frame) continue;
        frame->setReferencePoint(platform::ReferencePoint::TopLeft);
        frame->setPosition(0, 0);
        frame->setVisible(false);
        dispRageFrame[i] = frame;
    }
    dispRageBlack = d.newRect(group.get(), 32, 18, 383, 25);
    dispRageBlack->setFillColor({0, 0, 0, 255});
    dispRageBlue = d.newImage(group.get(), kFill);
    if (dispRageBlue) {
        dispRageBlue->setReferencePoint(platform::ReferencePoint::TopLeft);
        dispRageBlue->setPosition(32, 18);
    }
    draw();
}

bool RageBar::Update(double dtMs) {
    const bool settled = gauge_.Update(dtMs, meter_());
    draw();
    return settled;
}

void RageBar::draw() {
    const double rage = gauge_.cachedRage();
    if (dispRageBlue) {
        dispRageBlue->setVisible(rage > 0);
        // An empty gauge is hidden instead of being scaled to zero.
        if (rage > 0) dispRageBlue->setXScale(rage);
    }
    const int frame = std::clamp(gauge_.frame(), 1, static_cast<int>(kFrames.size())) - 1;
    if (frame == shownFrame_) return;
    for (std::size_t i = 0; i < dispRageFrame.size(); ++i)
        if (dispRageFrame[i]) dispRageFrame[i]->setVisible(static_cast<int>(i) == frame);
    shownFrame_ = frame;
}

} // namespace battle
