#pragma once

#include "platform/handle.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform {
class Platform;
}

namespace animation {

// One registration of the tick scheduler. Its tick function gets the whole frames that passed since its
// previous call; answering false unregisters it.
struct TickEntry {
    using TickFn = std::function<bool(TickEntry&, int frames)>;
    using CleanupFn = std::function<void(TickEntry&)>;

    // Runs once when the entry leaves the scheduler: deleted, unregistered by its tick, or cleared.
    CleanupFn cleanup;
    TickFn event;
    // Milliseconds not yet turned into frames.
    double time = 0;
    bool disable = false;
    // Frame length of this entry in ms; 0 counts whole nominal frames, rounded, and drops the rest.
    double interval = 0;
    // The frame time of the latest pass.
    double ev = 0;
    // The clock at the entry's latest update; below 0 until the first.
    double lastUpdated = -1;

    bool registered() const { return listed_; }

private:
    friend class Events;
    bool listed_ = true;
};

// The tick scheduler: one handler on the platform's per-frame tick that turns elapsed time into whole frames
// for every registered entry, in registration order.
class Events {
public:
    static constexpr double kNominalFrameMs = 1000.0 / 60.0;

    explicit Events(platform::Platform& platform);
    ~Events();
    Events(const Events&) = delete;
    Events& operator=(const Events&) = delete;

    // Clears the scheduler, then installs its per-frame handler.
    void Init();
    // Removes the per-frame handler, runs every entry's cleanup and empties the list.
    void Cleanup();
    // An entry registered during a pass is first updated in the next one.
    std::shared_ptr<TickEntry> Register(TickEntry::TickFn fn, double interval, bool disabled = false);
    // Runs the entry's cleanup and takes it out, if it is registered; it is not updated again, even when
    // deleted during a pass.
    void Delete(TickEntry& entry);
    // Answers the previous flag.
    bool Disable(TickEntry& entry, bool flag);
    void RegisterCleanup(TickEntry& entry, TickEntry::CleanupFn fn);
    void SetTimer(double ms) { frameMs_ = ms; }
    double frameMs() const { return frameMs_; }

    // The per-frame pass, on the platform's clock.
    void pass();
    std::size_t size() const;

private:
    void unlist(TickEntry& entry);
    void compact();

    platform::Platform& platform_;
    platform::Subscription frame_;
    std::vector<std::shared_ptr<TickEntry>> entries_;
    double frameMs_ = kNominalFrameMs;
    bool passing_ = false;
};

} // namespace animation
