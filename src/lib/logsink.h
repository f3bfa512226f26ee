#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace lib {

// Where the services write their analytics records. The field names carry their type ("varchar:error",
// "int:size"); `withScene` asks for the current scene to be added. The event log implements it.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void log(std::string_view className, const nlohmann::json& fields, bool withScene = false) = 0;
};

// The one sink every service writes to. It forwards to the event log once that exists (it does from the
// moment the user id is known); until then the records go nowhere.
class LogRelay final : public LogSink {
public:
    // Null detaches. The target must outlive its attachment.
    void attach(LogSink* target) { target_ = target; }
    bool attached() const { return target_ != nullptr; }
    void log(std::string_view className, const nlohmann::json& fields, bool withScene = false) override {
        if (target_) target_->log(className, fields, withScene);
    }

private:
    LogSink* target_ = nullptr;
};

} // namespace lib
