#pragma once

#include "game/activetimecounter.h"
#include "game/gtimer.h"
#include "game/uid.h"
#include "lib/gameserver.h"
#include "lib/jsonExtension.h"
#include "lib/lifetime.h"
#include "lib/logsink.h"
#include "platform/platform.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// What the event log stands on; everything here outlives it.
struct EventLogEnv {
    platform::Platform& platform; // timers and the current scene
    lib::JsonFiles& files;
    lib::GameServer& server;
    const GTimer& clock;
    ActiveTimeCounter& activeTime;
    const nlohmann::json& gameValues; // the gate: loggingClasses, loggingLevelDefault, loggingLevel
};

// The analytics records of one user: stamped, kept in the signed file "events_" + user id + ".json" until the
// game server has acknowledged them, and uploaded in batches with "anPushLog" 10 s after it is made and then
// every 60 s. Attach it to the app's log relay once it exists.
class EventLog final : public lib::LogSink {
public:
    static constexpr std::size_t kBatchSize = 15;
    static constexpr int kUnsavedBeforeWrite = 10; // the file is written on the record after this many
    static constexpr double kFirstUploadMs = 10000;
    static constexpr double kUploadIntervalMs = 60000;

    // Loads the user's unsent records and starts the upload timers.
    EventLog(EventLogEnv env, std::string uid, std::int64_t buildNumber);
    ~EventLog() override;
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // Records the event when the gate lets its class through; the fields are copied.
    void log(std::string_view className, const nlohmann::json& fields, bool withScene = false) override;
    // Writes the file when records came since the last write.
    void flush();
    // Sends the oldest records unless a batch is on its way; what the timers do.
    void upload();
    // The player's first play time, for "_ptime"; without it "_ptime" is 0.
    void setFirstPlayTime(std::function<std::optional<std::int64_t>()> source) {
        firstPlayTime_ = std::move(source);
    }

    const std::vector<nlohmann::json>& buffer() const { return buffer_; }
    bool batchOnItsWay() const { return batchOnItsWay_; }
    static std::string fileName(const std::string& uid) { return userFileName("events_", uid); }

private:
    bool passesGate(std::string_view className) const;
    nlohmann::json stamp(std::string_view className, const nlohmann::json& fields, bool withScene);
    void save();
    void acknowledge(const std::vector<std::int64_t>& ids);

    EventLogEnv env_;
    std::string file_;
    std::int64_t buildNumber_;
    std::vector<nlohmann::json> buffer_;
    int unsaved_ = 0;
    std::int64_t counter_ = 0;
    bool batchOnItsWay_ = false;
    std::function<std::optional<std::int64_t>()> firstPlayTime_;
    platform::TimerHandle firstUpload_;
    platform::TimerHandle uploads_;
    lib::Lifetime lifetime_; // server answers after we are gone see none
};

} // namespace game
