#include "battle/ragebar.h"

#include <algorithm>

namespace battle {

bool RageGauge::Update(double dtMs, double meter) {
    const double step = 2 * dtMs / 1000;
    if (meter > cachedRage_)
        cachedRage_ = std::min(meter, cachedRage_ + step);
    else if (meter < cachedRage_)
        cachedRage_ = std::max(meter, cachedRage_ - step);
    if (cachedRage_ == 1) {
        flameNo_ += 2;
        if (flameNo_ > 40) flameNo_ = 25;
    } else {
        flameNo_ = 5;
    }
    return cachedRage_ == meter;
}

} // namespace battle
