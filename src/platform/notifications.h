#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class Clock;

struct LocalNotification {
    double delaySeconds = 0;
    std::string alert;
    std::int64_t fireAtMs = 0; // wall-clock time at which it is due
};

// The app's local notifications. Linux shows none while the app is closed, so they are only kept, for tests
// and for a look at what would be due.
class Notifications {
public:
    explicit Notifications(const Clock& clock) : clock_(clock) {}

    void schedule(double delaySeconds, std::string alert);
    void cancelAll() { scheduled_.clear(); }

    // What is scheduled now, in the order it was scheduled.
    const std::vector<LocalNotification>& scheduled() const { return scheduled_; }

private:
    const Clock& clock_;
    std::vector<LocalNotification> scheduled_;
};

} // namespace platform
