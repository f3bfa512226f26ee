#pragma once

#include "platform/handle.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace platform {

template <class Signature>
class ListenerList;

// An ordered list of callbacks owned by handles. Callbacks added while the list runs wait for the next run;
// callbacks cancelled while it runs are skipped.
template <class R, class... Args>
class ListenerList<R(Args...)> {
public:
    using Fn = std::function<R(Args...)>;

    [[nodiscard]] Subscription add(Fn fn) {
        // Dropped subscriptions of a list that never runs are forgotten here, once they are many.
        if (depth_ == 0 && entries_.size() >= 2 * kept_ + 8) compact();
        auto e = std::make_shared<Entry>();
        e->fn = std::move(fn);
        entries_.push_back(e);
        return Subscription(e);
    }

    // Calls every callback, oldest first.
    void run(Args... args) {
        const std::size_t n = entries_.size();
        ++depth_;
        for (std::size_t i = 0; i < n; ++i) {
            auto e = entries_[i]; // the vector may grow while we run
            if (!e->cancelled) e->fn(args...);
        }
        if (--depth_ == 0) compact();
    }

    // Stops at the first callback that answers true.
    bool runUntilHandled(bool newestFirst, Args... args) requires std::is_same_v<R, bool> {
        const std::size_t n = entries_.size();
        bool handled = false;
        ++depth_;
        for (std::size_t k = 0; k < n && !handled; ++k) {
            auto e = entries_[newestFirst ? n - 1 - k : k];
            if (!e->cancelled) handled = e->fn(args...);
        }
        if (--depth_ == 0) compact();
        return handled;
    }

    // Entries held, cancelled ones not yet dropped included.
    std::size_t storedCount() const { return entries_.size(); }

    std::size_t size() const {
        std::size_t live = 0;
        for (const auto& e : entries_)
            live += e->cancelled ? 0 : 1;
        return live;
    }

private:
    struct Entry : HandleState {
        Fn fn;
    };
    void compact() {
        std::erase_if(entries_, [](const auto& e) { return e->cancelled; });
        kept_ = entries_.size();
    }

    std::vector<std::shared_ptr<Entry>> entries_;
    std::size_t kept_ = 0; // entries after the last compact()
    int depth_ = 0;
};

} // namespace platform
