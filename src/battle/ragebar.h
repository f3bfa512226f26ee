#pragma once

namespace battle {

// The rage gauge's easing toward the player's rage meter: a full gauge fills or empties in half a second,
// and the flames run while it shows the meter exactly full. The widget draws from it.
class RageGauge {
public:
    explicit RageGauge(double meter = 0) : cachedRage_(meter) {}
    // Eases toward the meter (0 to 1); true when it shows the meter's value.
    bool Update(double dtMs, double meter);
    bool isActive(double meter) const { return cachedRage_ != meter; }
    double cachedRage() const { return cachedRage_; }
    // The frame shown, from 1: the plain gauge while not full, then the flames.
    int frame() const { return flameNo_ / 5; }

private:
    double cachedRage_ = 0;
    int flameNo_ = 5;
};

} // namespace battle
