#pragma once

// The motion that the carousel and the drum share: a scroll position counted in units, `unit` per entry
// (entry i rests at unit x (i - 1)), kept from half a unit before the first entry to just under half a unit
// past the last, and coasting that adds the finger's last step on every tick, losing a tenth of it, while it
// pulls the position onto the nearest entry.

#include <cmath>

namespace lib {

struct PickerMotion {
    static constexpr double kFriction = 0.9; // per tick
    static constexpr double kSnapRate = 6;   // share of the offset taken back per second

    double unit = 100;
    int count = 0;
    double pos = 0;

    double lowest() const { return -unit / 2; }
    double highest() const { return unit * (count - 1) + unit / 2 - 1; }
    double clamped(double p) const { return std::fmax(lowest(), std::fmin(highest(), p)); }
    // The entry in front is base() + 1.
    int base() const { return static_cast<int>(std::floor((pos + unit / 2) / unit)); }
    // From -unit/2 to below unit/2: how far the position lies from the entry in front.
    double offset() const { return pos - unit * base(); }

    // One coasting tick of dt seconds with the inertia in units per tick: a limit stops the inertia there.
    void coast(double& inertia, double dtSeconds) {
        if (inertia != 0) {
            pos += inertia;
            if (pos < lowest() || pos > highest()) {
                pos = clamped(pos);
                inertia = 0;
            }
            inertia *= kFriction;
        }
        pos -= offset() * std::fmin(1.0, kSnapRate * dtSeconds);
    }
    // Puts the position on the entry in front.
    void settle() { pos -= offset(); }
};

} // namespace lib
