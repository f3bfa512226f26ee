#pragma once

#include "lib/console.h"
#include "lib/gameserver.h"
#include "lib/lifetime.h"
#include "lib/localizer.h"
#include "platform/clock.h"

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace game {

struct DHMS {
    std::int64_t day = 0;
    std::int64_t hour = 0;
    std::int64_t min = 0;
    std::int64_t sec = 0;
};

// Whole days, then whole hours, minutes and seconds of the rest.
DHMS GetDHMSFromSec(std::int64_t seconds);
// Whole seconds, the fraction cut off.
std::int64_t CalcAppTimeFromServerTime(std::int64_t milliseconds);
// The device's offset from UTC in seconds at that moment, daylight saving included.
std::int64_t MeasureZoneOffset(std::int64_t unixSeconds);
// The server's clock offset from one "NTP" exchange: the request's device second t0, the server's receive and
// send times in ms, and the device second t3 at which the answer came; to the nearest second, halves up.
std::int64_t NtpOffset(std::int64_t t0, std::int64_t t1Ms, std::int64_t t2Ms, std::int64_t t3);

// The game's clock: device seconds corrected by the offset that the game server's "NTP" message gives, so
// that setting the phone's clock forward gains nothing. It also owns the handler of the server's game
// parameters, which merges them into the tuning table and the translations.
class GTimer {
public:
    using TimeCallback = std::function<void(std::int64_t now)>;

    // Registers the "NTP" and "GAMEPARAMETERS" handlers; measures the zone offset once.
    GTimer(const platform::Clock& clock, lib::GameServer& server, nlohmann::json& gameValues,
           lib::Localizer* localizer, const lib::Console& console);

    // Device seconds plus the server offset: the time of the model.
    std::int64_t GetCurrentTime() const { return GetCurrentTimeUTCWithoutAdjustment() + offset_; }
    // Right away, or, while a clock update is on its way, once its answer has set the new offset.
    void GetCurrentTime_Safe(TimeCallback callback);
    std::int64_t GetCurrentTimeUTCWithoutAdjustment() const;
    // Positive for a time in the future.
    std::int64_t GetDiffFromCurrentTime(std::optional<std::int64_t> time) const;
    // Sends "requestNTP"; the callback gets true when the server answered "ok".
    void UpdateClock(std::function<void(bool ok)> callback = {});

    // Local date and time in the locale's standard form.
    std::string GetFormattedTime(std::int64_t time) const;
    std::string GetFormattedLocalTimeFromServerTime(std::int64_t milliseconds) const {
        return GetFormattedTime(CalcAppTimeFromServerTime(milliseconds));
    }
    // "YYYY-MM-DDTHH:MM:SS+HH:MM", local time with the zone offset measured at start.
    std::string GetISO8601WithOffset(std::int64_t time) const;

    std::int64_t serverOffset() const { return offset_; }
    std::int64_t zoneOffset() const { return zoneOffset_; }
    bool updateInFlight() const { return updateInFlight_; }

private:
    void onNtp(const nlohmann::json& value);
    void onGameParameters(const nlohmann::json& value);

    const platform::Clock& clock_;
    lib::GameServer& server_;
    nlohmann::json& gameValues_;
    lib::Localizer* localizer_;
    const lib::Console& console_;
    std::int64_t offset_ = 0;
    std::int64_t zoneOffset_ = 0;
    bool updateInFlight_ = false;
    std::vector<TimeCallback> waiting_;
    std::vector<platform::Subscription> handlers_;
    // The client may answer an update after this clock is gone.
    lib::Lifetime lifetime_;
};

} // namespace game
