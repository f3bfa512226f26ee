#include "battle/slotmachine.h"

#include <algorithm>
#include <cmath>

namespace battle {

SlotReel::SlotReel(int plateCount, std::function<void(int)> onStop)
    : plates_(std::max(1, plateCount)), onStop_(std::move(onStop)) {}

long SlotReel::position() const {
    return static_cast<long>(std::floor((drumrollY_ + kPitch / 2) / kPitch));
}

int SlotReel::currentIndex() const {
    const long p = position() % plates_;
    return static_cast<int>(p < 0 ? p + plates_ : p) + 1;
}

void SlotReel::spin(RandomSource& random) {
    state_ = State::Spin;
    speed_ = kSpinSpeed;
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
    pending_ = std::max(0.0, pending_);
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
        touchInertia_ -= touchInertia_ / 12;
        if (touchInertia_ < 0.1) {
            touchInertia_ = 0;
            state_ = State::Reposition;
        }
        break;
    case State::Reposition: {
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
    targetIndex_ = position();
    listening_ = false;
    return true;
}

} // namespace battle
