#pragma once

#include "platform/handle.h"
#include "platform/listeners.h"

#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace platform {

// The app-wide named-event bus. Listeners run in subscription order, synchronously.
class EventBus {
public:
    using Listener = std::function<void(const nlohmann::json&)>;

    [[nodiscard]] Subscription subscribe(const std::string& name, Listener fn) {
        return lists_[name].add(std::move(fn));
    }
    void dispatch(const std::string& name, const nlohmann::json& payload = nlohmann::json::object()) {
        auto it = lists_.find(name);
        if (it != lists_.end()) it->second.run(payload);
    }
    std::size_t listenerCount(const std::string& name) const {
        auto it = lists_.find(name);
        return it == lists_.end() ? 0 : it->second.size();
    }

    // What the bus holds for the name, dropped subscriptions not yet forgotten included.
    std::size_t storedCount(const std::string& name) const {
        auto it = lists_.find(name);
        return it == lists_.end() ? 0 : it->second.storedCount();
    }

private:
    std::map<std::string, ListenerList<void(const nlohmann::json&)>> lists_;
};

enum class SystemEvent { Suspend, Resume, Exit, LowMemory };

const char* systemEventName(SystemEvent e);

} // namespace platform
