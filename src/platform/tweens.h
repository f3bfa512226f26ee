#pragma once

#include "platform/handle.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class Clock;
class DisplayObject;

// f(t, d, start, change): the value at time t of d, going from start by change.
using Easing = std::function<double(double t, double d, double start, double change)>;

namespace easing {
double linear(double t, double d, double b, double c);
double inQuad(double t, double d, double b, double c);
double outQuad(double t, double d, double b, double c);
double inOutQuad(double t, double d, double b, double c);
double inExpo(double t, double d, double b, double c);
double outExpo(double t, double d, double b, double c);
double inOutExpo(double t, double d, double b, double c);
} // namespace easing

// The properties a tween moves; absent ones stay as they are.
struct TweenProps {
    std::optional<double> x, y, xScale, yScale, rotation, alpha;
};

struct TweenOptions {
    double time = 500;  // ms
    double delay = 0;   // ms
    Easing easing;      // linear when empty
    bool delta = false; // the props are offsets from the present values
    std::function<void()> onStart;
    std::function<void()> onComplete;
};

// What a running tween knows; the tween pass owns it.
struct TweenState : HandleState {
    const Clock* clock = nullptr;
    std::weak_ptr<DisplayObject> target;
    bool hasTarget = false;
    std::array<std::optional<double>, 6> goal{};
    std::array<double, 6> start{};
    std::array<double, 6> change{};
    double valueFrom = 0, valueTo = 0;
    std::function<void(double)> onUpdate;
    TweenOptions options;
    double createdMs = 0;
    double pausedAtMs = 0;
    double pausedTotalMs = 0;
    bool started = false;
};

class TweenHandle : public BasicHandle<TweenState> {
public:
    using BasicHandle::BasicHandle;
    void pause();
    void resume();
};

// Tweens advance in the frame's tween pass in creation order. A tween whose object was removed is cancelled
// without its completion; a cancelled tween never completes.
class Tweens {
public:
    explicit Tweens(const Clock& clock) : clock_(clock) {}
    ~Tweens();

    [[nodiscard]] TweenHandle to(const std::shared_ptr<DisplayObject>& target, TweenProps props,
                                 TweenOptions options = {});
    // From the given values to the present ones; the object jumps to the given values at once.
    [[nodiscard]] TweenHandle from(const std::shared_ptr<DisplayObject>& target, TweenProps props,
                                   TweenOptions options = {});
    // A tween of a value of the caller's: onUpdate gets the eased value from `from` to `to`.
    [[nodiscard]] TweenHandle value(double from, double to, std::function<void(double)> onUpdate,
                                    TweenOptions options = {});
    // Cancels every tween of the object (none completes).
    void cancelFor(const DisplayObject& target);

    void update();
    std::size_t activeCount() const;

private:
    TweenHandle add(std::shared_ptr<TweenState> s);

    const Clock& clock_;
    std::vector<std::shared_ptr<TweenState>> tweens_;
};

} // namespace platform
