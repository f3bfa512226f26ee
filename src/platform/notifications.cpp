/*
 * Records notifications with their delay, text and due time, the wall clock plus the delay in
 * rounded milliseconds.
 */
#include "platform/notifications.h"

#include "platform/clock.h"

#include <cmath>

namespace platform {

void Notifications::schedule(double delaySeconds, std::string alert) {
    const auto fireAt = clock_.wallTimeMs() + static_cast<std::int64_t>(std::llround(delaySeconds * 1000));
    scheduled_.push_back({delaySeconds, std::move(alert), fireAt});
}

} // namespace platform
