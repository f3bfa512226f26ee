/*
 * Runs the timing of one blow, for a real or a simulated tap. resetTouchTime arms the exchange,
 * beginTouchTime opens the window, update moves the charge on, and closeTouch settles a blow
 * nobody tapped. Both kinds of tap end in doTouch, which freezes the multiplier reached so far.
 */
#include "battle/tap.h"

#include "game/jsonfields.h"
#include "platform/display.h"

#include <algorithm>

namespace battle {

namespace jf = game::jsonfields;

std::optional<TapProfile> tapProfileFromJson(const nlohmann::json& row) {
    if (!row.is_array() || row.size() != 12) return std::nullopt;
    TapProfile p{};
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (!row[i].is_number()) return std::nullopt;
        p[i] = row[i].get<double>();
        if (i > 0 && p[i] < p[i - 1]) return std::nullopt;
    }
    return p;
}

Tap::Tap(const nlohmann::json& gameValues, RandomSource& random) : gameValues_(gameValues), random_(random) {}

double Tap::value(const char* key, double fallback) const {
    return jf::numberOr(gameValues_, key, fallback);
}

// The critical window is the tail of the whole window: of 650 ms, the first 500 are charge and the
// last 150 critical.
double Tap::chargeLength() const {
    return window_ - value("criticalWindow", 150);
}

void Tap::resetTouchTime(Side attacker, const nlohmann::json& profile) {
    attacker_ = attacker;
    profile_ = attacker == Side::Enemy ? tapProfileFromJson(profile) : std::nullopt;
    listening_ = attacker == Side::Player;
    open_ = false;
    untimed_ = false;
    window_ = 0;
    t_ = 0;
    // A tap timer left from an exchange that was dropped never reaches this one.
    aiTapAt_.reset();
    touched = false;
    notTouched = true;
    critical = false;
    criticalOpened = false;
    miss = true;
    damage = 1;
    percent = 0;
    exactTime.reset();
}

void Tap::beginTouchTime(double windowMs) {
    // After an early touch the window stays shut, and closeTouch later counts the blow as a miss.
    if (attacker_ == Side::Player && !notTouched) return;
    window_ = windowMs;
    // A window shorter than the critical window leaves no charge to judge: the blow goes untimed, for
    // either side.
    if (!(chargeLength() >= 0)) {
        // The negated comparison also catches a NaN length.
        untimed_ = true;
        return;
    }
    open_ = true;
    t_ = 0;
    // Judging time 0 at once gives percent and exactTime values before the first update.
    advanceCharge(0);
    if (attacker_ == Side::Enemy) scheduleOpponentTap();
}

void Tap::scheduleOpponentTap() {
    if (!profile_) return;
    const auto& p = *profile_;
    const double r = random_.uniform();
    std::size_t i = 1;
    // Finds the first step whose cumulative chance exceeds the draw. With p[3] = 0.3, p[4] = 0.4
    // and a draw of 0.35, i is 4 and frac 0.5, so the tap comes at 3.5 tenths of the charge: 175
    // ms of 500.
    while (i < p.size() && !(r < p[i]))
        ++i;
    if (i >= 11) return; // no tap
    const double frac = (r - p[i - 1]) / (p[i] - p[i - 1]);
    const double charge = chargeLength();
    if (i <= 9) {
        aiTapAt_ = (static_cast<double>(i - 1) + frac) / 10 * charge;
    } else {
        const double u = random_.uniform();
        const double cw = value("criticalWindow", 150);
        // The tap scatters around the middle of the critical window by less than a fifth of its
        // length: for a 650 ms window, between 545 and 605 ms.
        aiTapAt_ = window_ - cw / 2 + 0.4 * (u - 0.5) * frac * cw;
    }
}

void Tap::advanceCharge(double t) {
    const double charge = chargeLength();
    const double full = value("MAXattackDistanceMultiplier", 1.1);
    // With 500 ms of charge and a full multiplier of 1.1, a tap at 250 ms gives 1.05. A charge of
    // length 0 goes straight to the other branch, so nothing is divided by zero.
    if (t < charge) {
        percent = t / charge;
        damage = 1 + (full - 1) * *percent;
        criticalOpened = false;
    } else {
        percent = 1;
        damage = full;
        criticalOpened = t < window_;
    }
    // Positive before the charge is full, negative after it.
    exactTime = charge - t;
}

bool Tap::touch() {
    if (!listening_) return false;
    if (open_)
        doTouch();
    else
        listening_ = false; // early: this exchange's window never opens
    // touched stays false for an early touch; only doTouch sets it.
    notTouched = false;
    return true;
}

void Tap::doTouch() {
    if (touched) return;
    listening_ = false;
    notTouched = false;
    touched = true;
    miss = false;
    if (criticalOpened) {
        critical = true;
        // A player's tap just short of the critical window may still become critical, by default
        // within 100 ms and at a chance of 0.1. The random number is drawn only when the timing
        // fits, so the order of these conditions affects later draws.
        damage = value("criticalMultiplier", 1.2);
    } else if (attacker_ == Side::Player && exactTime && *exactTime >= 0 &&
               *exactTime <= value("subCriticalWindow", 100) &&
               random_.uniform() <= value("subCriticalChance", 0.1)) {
        critical = true;
        // The critical multiplier replaces the charge's one; they are not multiplied together.
        damage = value("criticalMultiplier", 1.2);
    }
    // Closing the window stops update from charging further, which would overwrite the damage just
    // set.
    open_ = false;
}

void Tap::closeTouch() {
    listening_ = false;
    open_ = false;
    criticalOpened = false;
    // A blow that was tapped keeps its result.
    if (touched) return;
    // An untimed blow is neither a miss nor a hit; a window missed or tapped too early is a miss.
    if (untimed_) {
        miss = false;
        damage = 1;
    } else {
        damage = value("failAttackMultiplier", 1);
    }
}

void Tap::update(double dtMs) {
    if (open_) {
        t_ += dtMs;
        advanceCharge(t_);
    }
    if (aiTapAt_ && !touched && t_ >= *aiTapAt_) {
        // The opponent's multiplier is the charge at the moment of its tap, not at the frame's end.
        const double at = *aiTapAt_;
        aiTapAt_.reset();
        if (open_) advanceCharge(at);
        doTouch();
    }
}

std::shared_ptr<platform::Rect> newTapLayer(platform::Display& d, platform::Group* parent,
                                            std::function<bool()> onTouch) {
    auto layer = d.newRect(parent, d.screenOriginX(), d.screenOriginY(), d.actualContentWidth(),
                           d.actualContentHeight());
    layer->setFillColor({255, 255, 255, 255});
    layer->setAlpha(0.01);
    // onTouch must not be empty: it is called unchecked, and an empty std::function throws.
    layer->addTouchListener(
        [onTouch = std::move(onTouch)](const platform::TouchEvent&) { return onTouch(); });
    return layer;
}

} // namespace battle
