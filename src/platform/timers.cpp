/*
 * Runs callbacks after a delay, once or repeatedly, from a heap of entries ordered by due time.
 * performWithDelay queues an entry, and update takes out the due ones, then fires them.
 * Cancelling, pausing and resuming don't search the heap: they change the shared state, and update
 * judges an entry by that state when it comes up. A timer found paused when due moves to a second
 * list, and resume queues it afresh.
 */
#include "platform/timers.h"

#include "platform/clock.h"

#include <algorithm>
#include <unordered_set>

namespace platform {

namespace {

// Lets a timer fire in the pass that reaches its due time even if rounding leaves the clock a hair
// short.
constexpr double kEpsilonMs = 1e-6;

} // namespace

void TimerHandle::pause() {
    auto s = lock();
    if (!s || s->cancelled || s->paused) return;
    s->paused = true;
    // The heap entry stays where it is. A due time already past leaves 0, so the timer fires in
    // the next pass after resume.
    s->remainingMs = std::max(0.0, s->dueMs - s->clock->nowMs());
}

void TimerHandle::resume() {
    auto s = lock();
    if (!s || s->cancelled || !s->paused) return;
    s->paused = false;
    s->dueMs = s->clock->nowMs() + s->remainingMs;
    // Outdates the entry queued before the pause; otherwise the timer could fire from both.
    ++s->generation;
    if (s->owner) s->owner->schedule(s);
}

bool TimerHandle::paused() const {
    auto s = lock();
    return s && s->paused;
}

Timers::~Timers() {
    // A state can outlive the timers while someone holds it; with owner cleared, a later resume no
    // longer calls into them.
    for (const auto& e : queue_)
        e.timer->owner = nullptr;
    for (const auto& t : parked_)
        t->owner = nullptr;
}

TimerHandle Timers::performWithDelay(double delayMs, std::function<void(const TimerEvent&)> fn,
                                     int iterations) {
    auto s = std::make_shared<TimerState>();
    s->clock = &clock_;
    s->owner = this;
    s->delayMs = std::max(0.0, delayMs);
    s->dueMs = clock_.nowMs() + s->delayMs;
    s->iterations = std::max(0, iterations);
    s->order = nextOrder_++;
    s->fn = std::move(fn);
    schedule(s);
    return TimerHandle(s);
}

TimerHandle Timers::performWithDelay(double delayMs, std::function<void()> fn, int iterations) {
    return performWithDelay(
        delayMs, [f = std::move(fn)](const TimerEvent&) { f(); }, iterations);
}

bool Timers::later(const Entry& l, const Entry& r) {
    return l.dueMs != r.dueMs ? l.dueMs > r.dueMs : l.order > r.order;
}

void Timers::schedule(const std::shared_ptr<TimerState>& t) {
    // The first sweep comes at 64 entries; if 10 survive it, the next comes at 84.
    if (queue_.size() >= 2 * queueKept_ + 64) {
        std::erase_if(
            queue_, [](const Entry& e) { return e.timer->cancelled || e.generation != e.timer->generation; });
        // Erasing breaks the heap order, which push_heap below relies on.
        std::make_heap(queue_.begin(), queue_.end(), later);
        queueKept_ = queue_.size();
    }
    queue_.push_back({t->dueMs, t->order, t->generation, t});
    std::push_heap(queue_.begin(), queue_.end(), later);
}

void Timers::park(const std::shared_ptr<TimerState>& t) {
    if (t->parked) return;
    if (parked_.size() >= 2 * parkedKept_ + 16) {
        std::erase_if(parked_, [](const auto& p) {
            const bool gone = p->cancelled || !p->paused;
            // The flag must match membership, or a timer paused again later would not be parked.
            if (gone) p->parked = false;
            return gone;
        });
        parkedKept_ = parked_.size();
    }
    t->parked = true;
    parked_.push_back(t);
}

void Timers::update() {
    const double now = clock_.nowMs();
    due_.clear();
    while (!queue_.empty() && queue_.front().dueMs <= now + kEpsilonMs) {
        std::pop_heap(queue_.begin(), queue_.end(), later);
        Entry e = std::move(queue_.back());
        queue_.pop_back();
        if (e.timer->cancelled || e.generation != e.timer->generation) continue;
        if (e.timer->paused)
            park(e.timer);
        else
            due_.push_back(std::move(e));
    }
    // Firing starts only after collecting, so a timer queued by a callback waits for the next
    // pass, even with no delay. A callback must not call update, which would clear this list.
    for (const Entry& e : due_) {
        TimerState& t = *e.timer;
        // An earlier callback of this pass may have cancelled, paused or rescheduled it.
        if (t.cancelled || e.generation != t.generation) continue;
        if (t.paused) {
            park(e.timer);
            continue;
        }
        ++t.count;
        const bool last = t.iterations > 0 && t.count >= t.iterations;
        if (last) {
            t.cancelled = true;
        } else {
            // Periods missed during a long frame are skipped, not fired in a burst.
            t.dueMs = t.dueMs + t.delayMs > now ? t.dueMs + t.delayMs : now + std::max(t.delayMs, kFrameMs);
            // Queued before the callback runs, so the callback can still cancel or pause the next
            // round. With a due time of 100 and a delay of 50, a pass at 120 sets 150.
            schedule(e.timer);
        }
        t.fn(TimerEvent{t.count, now});
    }
    due_.clear();
}

std::size_t Timers::activeCount() const {
    // A set, because a timer parked, resumed and paused again can sit in both lists.
    std::unordered_set<const TimerState*> live;
    for (const auto& e : queue_)
        if (!e.timer->cancelled && e.generation == e.timer->generation) live.insert(e.timer.get());
    for (const auto& t : parked_)
        if (!t->cancelled && t->paused) live.insert(t.get());
    return live.size();
}

} // namespace platform
