/*
 * Moves properties of display objects, or a plain number, from a start to a goal over time, along
 * curves given by the easing functions. The calls to, from and value each fill a state and hand it
 * to add, which stamps the creation time. From then on update does the work: it takes delay and
 * pauses off the elapsed time, reads the start values on the first active pass, writes eased
 * values and runs the callbacks. Cancelling only sets a flag; the state leaves the list at the end
 * of an update.
 */
#include "platform/tweens.h"

#include "platform/clock.h"
#include "platform/display.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace platform {

namespace easing {
// In these functions t is the time passed, d the duration, b the start value and c the change, so
// the goal is b + c. At the end update uses the goal itself, so a duration of 0 leads to no
// division here.
double linear(double t, double d, double b, double c) {
    return c * t / d + b;
}
double inQuad(double t, double d, double b, double c) {
    t /= d;
    return c * t * t + b;
}
double outQuad(double t, double d, double b, double c) {
    t /= d;
    // Fast first, then slowing: with b = 0 and c = 100, half the time gives 75.
    return -c * t * (t - 2) + b;
}
double inOutQuad(double t, double d, double b, double c) {
    // Scales the time to 0..2, one unit for each half. With b = 0 and c = 100, a quarter of the
    // time gives 12.5, half gives 50 and three quarters give 87.5.
    t /= d / 2;
    if (t < 1) return c / 2 * t * t + b;
    t -= 1;
    return -c / 2 * (t * (t - 2) - 1) + b;
}
double inExpo(double t, double d, double b, double c) {
    // At t = 0 the power is 2^-10, about 0.001, not 0. The subtracted term offsets that, and the
    // special case makes the start exact.
    return t == 0 ? b : c * std::pow(2, 10 * (t / d - 1)) + b - c * 0.001;
}
double outExpo(double t, double d, double b, double c) {
    // The power still leaves about 0.001 at the end, so the factor 1.001 stretches the curve to
    // the goal and the special case makes it exact.
    return t == d ? b + c : c * 1.001 * (-std::pow(2, -10 * t / d) + 1) + b;
}
double inOutExpo(double t, double d, double b, double c) {
    if (t == 0) return b;
    if (t == d) return b + c;
    t /= d / 2;
    if (t < 1) return c / 2 * std::pow(2, 10 * (t - 1)) + b - c * 0.0005;
    t -= 1;
    return c / 2 * 1.0005 * (-std::pow(2, -10 * t) + 2) + b;
}
} // namespace easing

namespace {

// The order must match the list in unpack and the slots in Tweens::from, which are indexed by
// these values.
enum Prop { X, Y, XScale, YScale, Rotation, Alpha, kPropCount };

std::array<std::optional<double>, kPropCount> unpack(const TweenProps& p) {
    return {p.x, p.y, p.xScale, p.yScale, p.rotation, p.alpha};
}

double read(const DisplayObject& o, int prop) {
    switch (prop) {
    case X: return o.x();
    case Y: return o.y();
    case XScale: return o.xScale();
    case YScale: return o.yScale();
    case Rotation: return o.rotation();
    default: return o.alpha();
    }
}

void write(DisplayObject& o, int prop, double v) {
    switch (prop) {
    case X: o.setX(v); break;
    case Y: o.setY(v); break;
    case XScale: o.setXScale(v); break;
    case YScale: o.setYScale(v); break;
    case Rotation: o.setRotation(v); break;
    default: o.setAlpha(v); break;
    }
}

} // namespace

void TweenHandle::pause() {
    auto s = lock();
    if (!s || s->cancelled || s->paused) return;
    s->paused = true;
    s->pausedAtMs = s->clock->nowMs();
}

void TweenHandle::resume() {
    auto s = lock();
    if (!s || s->cancelled || !s->paused) return;
    s->paused = false;
    // update subtracts this total, so a pause of 300 ms moves the rest of the tween, or of its
    // delay, back by 300 ms.
    s->pausedTotalMs += s->clock->nowMs() - s->pausedAtMs;
}

Tweens::~Tweens() = default;

TweenHandle Tweens::add(std::shared_ptr<TweenState> s) {
    s->clock = &clock_;
    s->createdMs = clock_.nowMs();
    // Negative times count as 0, and a time of 0 finishes the tween on its first active pass.
    s->options.time = std::max(0.0, s->options.time);
    s->options.delay = std::max(0.0, s->options.delay);
    tweens_.push_back(s);
    return TweenHandle(s);
}

TweenHandle Tweens::to(const std::shared_ptr<DisplayObject>& target, TweenProps props, TweenOptions options) {
    // Without a usable target the caller gets an empty handle, and neither onStart nor onComplete
    // will run.
    if (!target || target->removed()) return {};
    auto s = std::make_shared<TweenState>();
    s->target = target;
    // Tells a tween whose object has gone, which update cancels, from a value tween, which had
    // none.
    s->hasTarget = true;
    s->goal = unpack(props);
    s->options = std::move(options);
    target->bindHandle(s);
    return add(std::move(s));
}

TweenHandle Tweens::from(const std::shared_ptr<DisplayObject>& target, TweenProps props,
                         TweenOptions options) {
    if (!target || target->removed()) return {};
    const auto given = unpack(props);
    TweenProps back;
    std::array<std::optional<double>*, kPropCount> slots = {&back.x,      &back.y,        &back.xScale,
                                                            &back.yScale, &back.rotation, &back.alpha};
    // The present value becomes the goal, and the object jumps to the given value at once, before
    // any delay. With x at 100, a given 20 sets x to 20 and tweens back to 100; with delta it sets
    // 120 first.
    for (int p = 0; p < kPropCount; ++p) {
        if (!given[p]) continue;
        *slots[p] = read(*target, p);
        write(*target, p, options.delta ? read(*target, p) + *given[p] : *given[p]);
    }
    // The goals are now absolute values; with delta left on, update would add them to the start.
    options.delta = false;
    return to(target, back, std::move(options));
}

TweenHandle Tweens::value(double from, double to, std::function<void(double)> onUpdate,
                          TweenOptions options) {
    auto s = std::make_shared<TweenState>();
    s->valueFrom = from;
    s->valueTo = to;
    s->onUpdate = std::move(onUpdate);
    s->options = std::move(options);
    return add(std::move(s));
}

void Tweens::cancelFor(const DisplayObject& target) {
    // Only flags, because a callback may call this while update walks the list, and erasing would
    // shift its indices.
    for (const auto& t : tweens_)
        if (t->hasTarget && t->target.lock().get() == &target) t->cancelled = true;
}

void Tweens::update() {
    const double now = clock_.nowMs();
    // Tweens made during the pass start on the next one; none leaves the list before the pass ends, so the
    // states stay where they are even when the list grows.
    const std::size_t count = tweens_.size();
    for (std::size_t i = 0; i < count; ++i) {
        TweenState* t = tweens_[i].get();
        if (t->cancelled || t->paused) continue;
        std::shared_ptr<DisplayObject> obj;
        if (t->hasTarget) {
            obj = t->target.lock();
            if (!obj || obj->removed()) {
                // A tween whose object has gone ends without onComplete.
                t->cancelled = true;
                continue;
            }
        }
        // Created at 1000 with a delay of 200 and 100 paused, a tween has run 200 at 1500.
        const double elapsed = now - t->createdMs - t->pausedTotalMs - t->options.delay;
        if (elapsed < 0) continue;
        if (!t->started) {
            t->started = true;
            if (obj) {
                for (int p = 0; p < kPropCount; ++p) {
                    if (!t->goal[p]) continue;
                    // Read now rather than at creation, so the tween sets out from where the
                    // object stands after the delay. From 20 with a goal of 50 the change is 30;
                    // with delta it is 50, ending at 70.
                    t->start[p] = read(*obj, p);
                    t->change[p] = t->options.delta ? *t->goal[p] : *t->goal[p] - t->start[p];
                }
            }
            if (t->options.onStart) t->options.onStart();
            // onStart may have cancelled the tween, in which case nothing is written.
            if (t->cancelled) continue;
        }
        const double d = t->options.time;
        const bool done = elapsed >= d - 1e-6;
        const double tt = done ? d : elapsed;
        const auto ease = [&](double b, double c) {
            if (done) return b + c; // every tween ends exactly on its goal
            return t->options.easing ? t->options.easing(tt, d, b, c) : easing::linear(tt, d, b, c);
        };
        if (obj) {
            for (int p = 0; p < kPropCount; ++p)
                if (t->goal[p]) write(*obj, p, ease(t->start[p], t->change[p]));
        } else if (t->onUpdate) {
            t->onUpdate(ease(t->valueFrom, t->valueTo - t->valueFrom));
        }
        // An onUpdate that cancels the tween on its last step also prevents onComplete.
        if (done && !t->cancelled) {
            // Set before the callback, so onComplete already sees the tween as finished and
            // activeCount leaves it out.
            t->cancelled = true;
            if (t->options.onComplete) t->options.onComplete();
        }
    }
    std::erase_if(tweens_, [](const auto& t) { return t->cancelled; });
}

std::size_t Tweens::activeCount() const {
    // Cancelled states can linger in the list until update erases them, so its size would count
    // too many.
    return static_cast<std::size_t>(
        std::count_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return !t->cancelled; }));
}

} // namespace platform
