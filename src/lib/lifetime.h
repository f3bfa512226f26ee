#pragma once

#include <memory>
#include <utility>

namespace lib {

// For an object whose callbacks may be answered after it is gone (by the game server, the social network, a
// service that outlives it): a callback wrapped by guard does nothing once this member has gone with its
// object.
//
//   server.send("cmd", data, lifetime_.guard([this](const auto& result, const auto& reply) { ... }));
class Lifetime {
public:
    Lifetime() = default;
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    template <class F>
    auto guard(F f) const {
        return [alive = std::weak_ptr<const int>(token_), f = std::move(f)](auto&&... args) mutable {
            if (!alive.expired()) f(std::forward<decltype(args)>(args)...);
        };
    }

private:
    std::shared_ptr<const int> token_ = std::make_shared<const int>(0);
};

} // namespace lib
