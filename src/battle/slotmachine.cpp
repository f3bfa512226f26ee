/*
 * Simulates a slot reel as one growing distance and draws it as plates on a turning cylinder. The
 * reel goes from Spin through Brake and Reposition to Stopped; advance cuts elapsed time into
 * fixed steps and reports the plate at rest. The view keeps no motion of its own: draw takes the
 * reel's distance and rounds it to a plate with the same formula as position, so both must change
 * together.
 */
#include "battle/slotmachine.h"

#include "lib/gameglobal.h"
#include "lib/ui.h"
#include "platform/display.h"

#include <algorithm>
#include <cmath>

namespace battle {

// At least one plate is kept, so the modulo in currentIndex never divides by zero.
SlotReel::SlotReel(int plateCount, std::function<void(int)> onStop)
    : plates_(std::max(1, plateCount)), onStop_(std::move(onStop)) {}

// Half a pitch is added so that the floor rounds to the nearest plate: 90 pixels give 0, 130 give
// 1.
long SlotReel::position() const {
    return static_cast<long>(std::floor((drumrollY_ + kPitch / 2) / kPitch));
}

// The remainder of a negative position is negative in C++, hence the correction: with 6 plates,
// position -1 becomes 5 and so plate 6.
int SlotReel::currentIndex() const {
    const long p = position() % plates_;
    return static_cast<int>(p < 0 ? p + plates_ : p) + 1;
}

void SlotReel::spin(RandomSource& random) {
    state_ = State::Spin;
    speed_ = kSpinSpeed;
    // From rest at 0, a target of 10 is reached at 1900 pixels, which takes 64 steps of 30 pixels,
    // a little over a second.
    targetIndex_ = position() + static_cast<long>(uniformInt(random, 10, 20));
    pending_ = 0;
}

void SlotReel::advance(double ms) {
    if (state_ == State::Idle || state_ == State::Stopped) return;
    pending_ += ms;
    // Frame times carry rounding; a step a hair short still counts.
    while (pending_ >= kStepMs - 1e-6 && state_ != State::Stopped) {
        pending_ -= kStepMs;
        step();
    }
    // The tolerance above can leave the remainder a hair below zero.
    pending_ = std::max(0.0, pending_);
    // Only a stop reached through step fills stoppedAt_, so disable ends the reel without a
    // callback.
    if (state_ == State::Stopped && stoppedAt_) {
        // The owner may drop the reel in the callback: nothing of it is touched afterwards.
        auto done = onStop_;
        const int plate = *stoppedAt_;
        stoppedAt_.reset();
        if (done) done(plate);
    }
}

void SlotReel::step() {
    switch (state_) {
    case State::Spin:
        drumrollY_ += speed_;
        if (position() >= targetIndex_) {
            state_ = State::Brake;
            touchInertia_ = kSpinSpeed;
        }
        break;
    case State::Brake:
        drumrollY_ += touchInertia_;
        // Losing a twelfth per step, the speed falls from 30 to below 0.1 in 66 steps, and the
        // reel rolls about 359 pixels on, nearly two plates past where the brake began.
        touchInertia_ -= touchInertia_ / 12;
        if (touchInertia_ < 0.1) {
            touchInertia_ = 0;
            state_ = State::Reposition;
        }
        break;
    case State::Reposition: {
        // The offset lies within half a pitch either way and shrinks by a tenth per step, so the
        // reel settles on the nearest plate, backwards if need be: 50 pixels take 38 steps to fall
        // below 1. The snap then removes the rest, which the shrinking alone would never do.
        const double offset = drumrollY_ - kPitch * static_cast<double>(position());
        if (std::abs(offset) < 1) {
            drumrollY_ = kPitch * static_cast<double>(position());
            state_ = State::Stopped;
            stoppedAt_ = currentIndex();
        } else {
            drumrollY_ -= offset / 10;
        }
        break;
    }
    case State::Idle:
    case State::Stopped: break;
    }
}

bool SlotReel::touch() {
    if (state_ != State::Spin || !listening_) return false;
    // With the target at the present position, the next step meets it and brakes. The braking
    // distance still follows, so the plate under the frame at the touch is not the one that wins.
    targetIndex_ = position();
    listening_ = false;
    return true;
}

// ---- the reel on screen ----

SlotMachineView::SlotMachineView(lib::GameGlobal& gg, std::vector<std::shared_ptr<platform::Group>> plates,
                                 std::function<bool()> onTouch)
    : displayObjects(std::move(plates)) {
    auto& d = gg.engine.display();
    group = d.newGroup();
    for (auto& plate : displayObjects) {
        group->insert(plate);
        plate->setVisible(false);
    }
    cursor = d.newImage(group.get(), kCursor);
    draw(0);
    // The shading is fitted once, to the reel at rest.
    const platform::Bounds reel = group->localBox();
    shadow0 = d.newImage(group.get(), kShadow);
    shadow1 = d.newImage(group.get(), kShadow);
    highlight = d.newImage(group.get(), kHighlight);
    fitShading(reel);
    group->addTouchListener(
        [onTouch = std::move(onTouch)](const platform::TouchEvent&) { return onTouch && onTouch(); });
}

std::vector<SlotMachineView::Placement> SlotMachineView::placements(double f) {
    // A plate at the front spans the angle 2 * theta, with sin(theta) = 200 / 600, so its flat
    // height is exactly one pitch. At f = 0 its edges are at -100 and 100, scale 1; the next plate
    // below runs from 100 to about 256, centre 178, scale 0.78.
    const double theta = std::asin(SlotReel::kPitch / (2 * SlotReel::kRadius));
    auto edge = [&](int j) { // j = +-1 .. +-3; screen y grows downward
        const double sign = j > 0 ? 1 : -1;
        return SlotReel::kRadius * std::sin(sign * (2 * std::abs(j) - 1) * theta + 2 * f * theta);
    };
    auto between = [&](int offset, int a, int b) {
        const double ya = edge(a), yb = edge(b);
        return Placement{offset, (ya + yb) / 2, std::abs(yb - ya) / SlotReel::kPitch};
    };
    // Bottom to top in drawing order: the outer plates first, the one under the frame last.
    return {between(-2, 2, 3), between(2, -3, -2), between(-1, 1, 2), between(1, -2, -1), between(0, -1, 1)};
}

void SlotMachineView::draw(double drumrollY) {
    const long n = static_cast<long>(displayObjects.size());
    if (n == 0) return;
    const long k = static_cast<long>(std::floor((drumrollY + SlotReel::kPitch / 2) / SlotReel::kPitch));
    // At 250 pixels k is 1 and f is 0.25: plate 2 has moved a quarter pitch down from the centre.
    const double f = (drumrollY - SlotReel::kPitch * static_cast<double>(k)) / SlotReel::kPitch;
    const auto wrap = [n](long p) { return static_cast<std::size_t>(((p % n) + n) % n); };
    // Visibility and stacking change only when another plate comes under the frame; position and
    // scale follow every call. The first call counts as a move because shownPosition_ is still
    // empty.
    const bool moved = shownPosition_ != k;
    if (moved)
        for (auto& plate : displayObjects)
            plate->setVisible(false);
    std::size_t order = 0;
    for (const auto& p : placements(f)) {
        auto& plate = displayObjects[wrap(k + p.offset)];
        plate->setVisible(true);
        plate->setPosition(0, p.centerY);
        plate->setScale(1, p.yScale);
        // Inserting at the lowest indexes keeps the shown plates beneath the cursor and the
        // shading.
        if (moved) group->insert(order++, plate);
    }
    shownPosition_ = k;
}

void SlotMachineView::fitShading(const platform::Bounds& box) {
    const double w = box.width(), h = box.height();
    auto fit = [&](const std::shared_ptr<platform::Image>& shadow, bool upper) {
        if (!shadow || shadow->width() <= 0 || shadow->height() <= 0) return;
        // The negative height scale turns the same picture upside down for the upper edge. Each
        // shadow covers 21% of the reel's height.
        shadow->setScale(w / shadow->width(), (upper ? -1 : 1) * 0.42 * h / 2 / shadow->height());
        shadow->setAlpha(0.8);
        lib::placeBox(*shadow,
                      upper ? platform::ReferencePoint::TopCenter : platform::ReferencePoint::BottomCenter, 0,
                      upper ? box.yMin - 4 : box.yMax + 4);
    };
    fit(shadow0, true);
    fit(shadow1, false);
    if (highlight && highlight->width() > 0) {
        highlight->setBlendMode(platform::BlendMode::Add);
        highlight->setFillColor({110, 110, 88, 255});
        highlight->setScale(w / 2 / highlight->width());
        highlight->setPosition(0.23 * w, -0.08 * h);
    }
}

} // namespace battle
