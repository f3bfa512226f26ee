#pragma once

#include "game/gtimer.h"
#include "game/uid.h"
#include "lib/jsonExtension.h"

#include <cstdint>
#include <optional>
#include <string>

namespace game {

// How long the app has been in the foreground over its whole life, in server-adjusted seconds, kept per user
// in "acctime_" + user id + ".json" ({cumulativeTime, endTime}).
class ActiveTimeCounter {
public:
    ActiveTimeCounter(lib::JsonFiles& files, const GTimer& clock, std::string uid);

    // Loads the file the first time, then starts counting (unless a period is already running).
    void Start();
    // Stops counting and adds the period to the total. Until the next Start nothing counts, so time spent
    // suspended never does.
    void Stop();
    // The total, the running period included; the stored total before the first start.
    std::int64_t Get();
    // When the app last went to the background.
    std::optional<std::int64_t> GetLastEndTime() const { return endTime_; }
    bool running() const { return periodStart_.has_value(); }

    static std::string fileName(const std::string& uid) { return userFileName("acctime_", uid); }

private:
    void load();
    void save();

    lib::JsonFiles& files_;
    const GTimer& clock_;
    std::string file_;
    std::optional<std::int64_t> total_;
    std::optional<std::int64_t> periodStart_;
    std::optional<std::int64_t> endTime_;
    bool stopped_ = false; // a period ended and none started since
};

} // namespace game
