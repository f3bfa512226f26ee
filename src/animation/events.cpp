/*
 * Keeps a list of tick entries and, on each platform frame, turns the clock time an entry has
 * gathered into whole frames for its function. Entries leave in two steps: unlist marks one and
 * runs its cleanup at once, and compact erases it from the list later, outside the loop of a pass.
 */
#include "animation/events.h"

#include "platform/platform.h"

#include <algorithm>
#include <cmath>

namespace animation {

Events::Events(platform::Platform& platform) : platform_(platform) {}

Events::~Events() {
    Cleanup();
}

void Events::Init() {
    Cleanup();
    frame_ = platform_.onEnterFrame([this](double) { pass(); });
}

void Events::Cleanup() {
    frame_.cancel();
    // A cleanup may register or delete entries; only the ones listed now are cleared.
    auto entries = entries_;
    for (const auto& e : entries)
        unlist(*e);
    // Erasing during a pass would shift the entries its loop reaches by index; that pass compacts
    // when it ends.
    if (!passing_) compact();
}

std::shared_ptr<TickEntry> Events::Register(TickEntry::TickFn fn, double interval, bool disabled) {
    auto e = std::make_shared<TickEntry>();
    e->event = std::move(fn);
    e->interval = interval;
    e->disable = disabled;
    entries_.push_back(e);
    return e;
}

void Events::Delete(TickEntry& entry) {
    unlist(entry);
}

bool Events::Disable(TickEntry& entry, bool flag) {
    return std::exchange(entry.disable, flag);
}

void Events::RegisterCleanup(TickEntry& entry, TickEntry::CleanupFn fn) {
    entry.cleanup = std::move(fn);
}

std::size_t Events::size() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->listed_; }));
}

void Events::unlist(TickEntry& entry) {
    if (!entry.listed_) return;
    // Cleared before the cleanup runs, so a cleanup that deletes its own entry returns at the test
    // above.
    entry.listed_ = false;
    if (entry.cleanup) {
        auto fn = std::move(entry.cleanup);
        fn(entry);
    }
}

// Taken out entries are dropped here, never while one of their callbacks may still be running.
void Events::compact() {
    std::erase_if(entries_, [](const auto& e) { return !e->listed_; });
}

void Events::pass() {
    passing_ = true;
    compact();
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto e = entries_[i]; // alive while its tick runs, whatever the tick deletes
        if (!e->listed_ || e->disable || !e->event) continue;
        const double now = platform_.clock().nowMs();
        e->ev = now;
        // Makes the first update count as one full frame.
        if (e->lastUpdated < 0) e->lastUpdated = now - frameMs_;
        e->time += now - e->lastUpdated;
        e->lastUpdated = now;
        if (e->time <= e->interval) continue;
        // With interval 25 and 60 ms gathered, 2 frames are passed and 10 ms stay for later. With
        // interval 0 and 40 ms at the nominal length, 2.4 rounds to 2 and the rest is dropped.
        const int frames = e->interval > 0 ? static_cast<int>(std::floor(e->time / e->interval))
                                           : static_cast<int>(std::floor(e->time / frameMs_ + 0.5));
        const bool keep = e->event(*e, frames);
        if (e->interval > 0)
            e->time -= e->interval * frames;
        else
            e->time = 0;
        if (!keep) unlist(*e);
    }
    passing_ = false;
    compact();
}

} // namespace animation
