#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct DeviceInfo;

// A date and time of day on the device's clock face.
struct CivilTime {
    int year = 1970;
    int month = 1; // 1 to 12
    int day = 1;   // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The device's local time: the system's time zone, or the fixed offset from UTC that the device names (so
// that a test runs the same in every zone).
class LocalTime {
public:
    explicit LocalTime(std::optional<std::int64_t> fixedOffsetSeconds = std::nullopt)
        : fixedOffset_(fixedOffsetSeconds) {}
    explicit LocalTime(const DeviceInfo& device);

    // Seconds since the Unix epoch of that local time; none for a date the calendar does not have.
    std::optional<std::int64_t> toEpoch(const CivilTime& local) const;
    CivilTime fromEpoch(std::int64_t epochSeconds) const;
    // "YYYY-MM-DD hh:mm:ss".
    std::string text(std::int64_t epochSeconds) const;

private:
    std::optional<std::int64_t> fixedOffset_;
};

} // namespace platform
