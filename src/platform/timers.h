#pragma once

#include "platform/handle.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform {

class Clock;

struct TimerEvent {
    int count = 0; // how many times this timer has fired, this time included
    double time = 0;
};

struct TimerState : HandleState {
    const Clock* clock = nullptr;
    double delayMs = 0;
    double dueMs = 0;
    double remainingMs = 0; // while paused
    int iterations = 1;     // 0 repeats for ever
    int count = 0;
    std::uint64_t order = 0;
    std::function<void(const TimerEvent&)> fn;
};

class TimerHandle : public BasicHandle<TimerState> {
public:
    using BasicHandle::BasicHandle;
    // Stops the countdown where it is; resume continues with the time that was left.
    void pause();
    void resume();
    bool paused() const;
};

// One-shot and repeating timers. Due timers fire in the frame's timer pass by due time, then creation order;
// a repeating timer fires at most once per pass.
class Timers {
public:
    explicit Timers(const Clock& clock) : clock_(clock) {}

    // iterations: 1 for a one-shot timer, n for n times, 0 (or less) for ever.
    [[nodiscard]] TimerHandle performWithDelay(double delayMs, std::function<void(const TimerEvent&)> fn,
                                               int iterations = 1);
    [[nodiscard]] TimerHandle performWithDelay(double delayMs, std::function<void()> fn, int iterations = 1);

    void update();
    std::size_t activeCount() const;

private:
    const Clock& clock_;
    std::vector<std::shared_ptr<TimerState>> timers_;
    std::vector<std::shared_ptr<TimerState>> due_; // scratch, kept to avoid an allocation per frame
    std::uint64_t nextOrder_ = 0;
};

} // namespace platform
