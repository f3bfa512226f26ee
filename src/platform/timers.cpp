#include "platform/timers.h"

#include "platform/clock.h"

#include <algorithm>

namespace platform {

namespace {
constexpr double kEpsilonMs = 1e-6;
}

void TimerHandle::pause() {
    auto s = lock();
    if (!s || s->cancelled || s->paused) return;
    s->paused = true;
    s->remainingMs = std::max(0.0, s->dueMs - s->clock->nowMs());
}

void TimerHandle::resume() {
    auto s = lock();
    if (!s || s->cancelled || !s->paused) return;
    s->paused = false;
    s->dueMs = s->clock->nowMs() + s->remainingMs;
}

bool TimerHandle::paused() const {
    auto s = lock();
    return s && s->paused;
}

TimerHandle Timers::performWithDelay(double delayMs, std::function<void(const TimerEvent&)> fn,
                                     int iterations) {
    auto s = std::make_shared<TimerState>();
    s->clock = &clock_;
    s->delayMs = std::max(0.0, delayMs);
    s->dueMs = clock_.nowMs() + s->delayMs;
    s->iterations = std::max(0, iterations);
    s->order = nextOrder_++;
    s->fn = std::move(fn);
    timers_.push_back(s);
    return TimerHandle(s);
}

TimerHandle Timers::performWithDelay(double delayMs, std::function<void()> fn, int iterations) {
    return performWithDelay(
        delayMs, [f = std::move(fn)](const TimerEvent&) { f(); }, iterations);
}

void Timers::update() {
    const double now = clock_.nowMs();
    due_.clear();
    for (const auto& t : timers_)
        if (!t->cancelled && !t->paused && t->dueMs <= now + kEpsilonMs) due_.push_back(t);
    std::sort(due_.begin(), due_.end(), [](const auto& l, const auto& r) {
        return l->dueMs != r->dueMs ? l->dueMs < r->dueMs : l->order < r->order;
    });
    for (const auto& t : due_) {
        // An earlier callback of this pass may have cancelled or paused it.
        if (t->cancelled || t->paused) continue;
        ++t->count;
        const bool last = t->iterations > 0 && t->count >= t->iterations;
        if (last)
            t->cancelled = true;
        else
            // Periods missed during a long frame are skipped, not fired in a burst.
            t->dueMs =
                t->dueMs + t->delayMs > now ? t->dueMs + t->delayMs : now + std::max(t->delayMs, kFrameMs);
        t->fn(TimerEvent{t->count, now});
    }
    due_.clear();
    std::erase_if(timers_, [](const auto& t) { return t->cancelled; });
}

std::size_t Timers::activeCount() const {
    return static_cast<std::size_t>(
        std::count_if(timers_.begin(), timers_.end(), [](const auto& t) { return !t->cancelled; }));
}

} // namespace platform
