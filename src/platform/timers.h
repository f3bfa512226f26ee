#pragma once

#include "platform/handle.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class Clock;
class Timers;

struct TimerEvent {
    int count = 0; // how many times this timer has fired, this time included
    double time = 0;
};

struct TimerState : HandleState {
    const Clock* clock = nullptr;
    Timers* owner = nullptr; // cleared when the timers go
    double delayMs = 0;
    double dueMs = 0;
    double remainingMs = 0; // while paused
    int iterations = 1;     // 0 repeats for ever
    int count = 0;
    std::uint64_t order = 0;
    std::uint64_t generation = 0; // bumped when the due time changes outside the timer pass
    bool parked = false;          // held among the paused timers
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
// a repeating timer fires at most once per pass. A pass costs what the due timers cost, however many wait.
class Timers {
public:
    explicit Timers(const Clock& clock) : clock_(clock) {}
    ~Timers();
    Timers(const Timers&) = delete;
    Timers& operator=(const Timers&) = delete;

    // iterations: 1 for a one-shot timer, n for n times, 0 (or less) for ever.
    [[nodiscard]] TimerHandle performWithDelay(double delayMs, std::function<void(const TimerEvent&)> fn,
                                               int iterations = 1);
    [[nodiscard]] TimerHandle performWithDelay(double delayMs, std::function<void()> fn, int iterations = 1);

    void update();
    std::size_t activeCount() const;

private:
    friend class TimerHandle;
    struct Entry {
        double dueMs;
        std::uint64_t order;
        std::uint64_t generation;
        std::shared_ptr<TimerState> timer;
    };
    // Orders the heap so that its front is the earliest entry.
    static bool later(const Entry& l, const Entry& r);
    void schedule(const std::shared_ptr<TimerState>& t);
    void park(const std::shared_ptr<TimerState>& t);

    const Clock& clock_;
    // A min-heap by due time, then creation order. Entries of cancelled timers, and entries whose timer was
    // rescheduled since (another generation), are dropped when they come up or when they are many.
    std::vector<Entry> queue_;
    std::size_t queueKept_ = 0;
    std::vector<std::shared_ptr<TimerState>> parked_; // paused when they came due
    std::size_t parkedKept_ = 0;
    std::vector<Entry> due_; // scratch, kept to avoid an allocation per frame
    std::uint64_t nextOrder_ = 0;
};

} // namespace platform
