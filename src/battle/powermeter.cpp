/*
 * Shows the charge by narrowing a cover anchored at its right edge, which bares the gauge from
 * left to right.
 */
#include "battle/powermeter.h"

#include "lib/gameglobal.h"
#include "platform/display.h"

#include <algorithm>

namespace battle {

PowerMeter::PowerMeter(lib::GameGlobal& gg) {
    auto& d = gg.engine.display();
    group = d.newGroup();
    base_ = d.newImage(group.get(), kBase);
    double scale = 1;
    if (base_ && base_->width() > 0) {
        scale = kWidth / base_->width();
        base_->setScale(scale);
        base_->setReferencePoint(platform::ReferencePoint::TopLeft);
        base_->setPosition(0, 0);
    }
    cover_ = d.newImage(group.get(), kCover);
    if (cover_ && cover_->width() > 0) {
        coverScale_ = kCoverWidth / cover_->width();
        cover_->setReferencePoint(platform::ReferencePoint::TopRight);
        // The inset follows the gauge's scale: a picture 256 wide gives 0.5, so the edge lies at
        // 126.
        cover_->setPosition(kWidth - 4 * scale, 0);
        cover_->setYScale(scale);
    }
    setPowerMeterRatio(0);
}

void PowerMeter::setPowerMeterRatio(double ratio, bool lock) {
    if (bLockUpPowerMeter) return;
    // Staying below 1 keeps the cover's scale above zero. A ratio of 0.25 leaves 90 of 120
    // covered.
    powerMeterRatio = std::clamp(ratio, 0.0, 0.999);
    if (cover_) cover_->setXScale((1 - powerMeterRatio) * coverScale_);
    // Set last, so the locking call's own ratio still shows.
    if (lock) bLockUpPowerMeter = true;
}

double PowerMeter::coverWidth() const {
    return cover_ ? cover_->contentWidth() : 0;
}

} // namespace battle
