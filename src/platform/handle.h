#pragma once

#include <memory>

namespace platform {

// State shared by a registered callback and the handle that owns it. The system that runs the callback keeps
// the entry alive; cancelling only marks it, so a callback may cancel itself (or drop its own handle) while
// it runs.
struct HandleState {
    bool cancelled = false;
    bool paused = false;
};

// Owns one registration (timer, tween, listener, subscription): cancels it when destroyed, unless released.
template <class State = HandleState>
class BasicHandle {
public:
    BasicHandle() = default;
    explicit BasicHandle(std::weak_ptr<State> state) : state_(std::move(state)) {}
    BasicHandle(const BasicHandle&) = delete;
    BasicHandle& operator=(const BasicHandle&) = delete;
    BasicHandle(BasicHandle&& o) noexcept : state_(std::move(o.state_)) { o.state_.reset(); }
    BasicHandle& operator=(BasicHandle&& o) noexcept {
        if (this != &o) {
            cancel();
            state_ = std::move(o.state_);
            o.state_.reset();
        }
        return *this;
    }
    ~BasicHandle() { cancel(); }

    void cancel() {
        if (auto s = state_.lock()) s->cancelled = true;
        state_.reset();
    }
    // Lets the registration run on without an owner (fire and forget).
    void release() { state_.reset(); }
    bool active() const {
        auto s = state_.lock();
        return s && !s->cancelled;
    }
    explicit operator bool() const { return active(); }

protected:
    std::shared_ptr<State> lock() const { return state_.lock(); }

private:
    std::weak_ptr<State> state_;
};

using Subscription = BasicHandle<HandleState>;

} // namespace platform
