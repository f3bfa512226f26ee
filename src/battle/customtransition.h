#pragma once

#include "platform/tweens.h"

#include <functional>
#include <memory>
#include <vector>

namespace battle {

// A tween with no clock of its own: it moves only when its owner advances it with the elapsed milliseconds,
// so a paused fight freezes it. Without keys it is a pausable timer.
class FrameTween {
public:
    // One tweened value: from start by change, written through set.
    struct Key {
        double start = 0;
        double change = 0;
        std::function<void(double)> set;
    };
    struct Params {
        double time = 0;             // ms
        platform::Easing transition; // linear when empty
        std::function<void()> onComplete;
    };

    FrameTween(std::vector<Key> keys, Params params);
    // From each key's present value to its goal.
    static std::shared_ptr<FrameTween> to(std::vector<Key> keys, Params params);
    static std::shared_ptr<FrameTween> timer(double ms, std::function<void()> onComplete);

    // True while still running. A tween of time 0 completes on its first update.
    bool update(double dtMs);
    // Stops where it is: no end values, no completion.
    void cancel() { done_ = true; }
    bool finished() const { return done_; }
    double elapsed() const { return elapsed_; }
    double time() const { return params_.time; }

private:
    std::vector<Key> keys_;
    Params params_;
    double elapsed_ = 0;
    bool done_ = false;
};

// The running tweens of one animation. Advancing walks a snapshot, so a completion that empties or refills
// the list never disturbs the pass under way.
class FrameTweenList {
public:
    void add(std::shared_ptr<FrameTween> tween) { tweens_.push_back(std::move(tween)); }
    void update(double dtMs);
    // Drops the tweens without stopping the ones still in a pass.
    void clear() { tweens_.clear(); }
    void cancelAll();
    std::size_t size() const { return tweens_.size(); }
    bool empty() const { return tweens_.empty(); }

private:
    std::vector<std::shared_ptr<FrameTween>> tweens_;
    std::vector<std::shared_ptr<FrameTween>> pass_;
};

} // namespace battle
