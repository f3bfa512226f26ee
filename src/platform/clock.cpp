/*
 * Counts milliseconds since construction on the steady clock, which a change of the system's time
 * cannot move, and wall time on the system clock.
 */
#include "platform/clock.h"

namespace platform {

double RealClock::nowMs() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
}

std::int64_t RealClock::wallTimeMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace platform
