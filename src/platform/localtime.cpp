/*
 * Converts between epoch seconds and calendar fields by way of std::tm. A fixed offset is added
 * before gmtime_r and subtracted after timegm; without one, localtime_r and mktime apply the
 * system's zone.
 */
#include "platform/localtime.h"

#include "platform/device.h"

#include <cstdio>
#include <ctime>

namespace platform {

namespace {

// std::tm counts years from 1900 and months from 0: March 2024 becomes tm_year 124 and tm_mon 2.
std::tm toTm(const CivilTime& c) {
    std::tm tm{};
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = c.hour;
    tm.tm_min = c.minute;
    tm.tm_sec = c.second;
    tm.tm_isdst = -1; // the zone's rule decides
    return tm;
}

CivilTime fromTm(const std::tm& tm) {
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// Works because mktime and timegm rewrite the tm in place. Only the date is compared: 10:75 passes
// as 11:15, while hour 24 moves to the next day and is refused.
bool sameDate(const std::tm& normalised, const CivilTime& asked) {
    return normalised.tm_year + 1900 == asked.year && normalised.tm_mon + 1 == asked.month &&
           normalised.tm_mday == asked.day;
}

} // namespace

LocalTime::LocalTime(const DeviceInfo& device) : fixedOffset_(device.utcOffsetSeconds) {}

std::optional<std::int64_t> LocalTime::toEpoch(const CivilTime& local) const {
    std::tm tm = toTm(local);
    std::time_t t;
    if (fixedOffset_) {
        t = timegm(&tm);
        // With an offset of 3600, 01:00 on 1 January 1970 gives 3600 - 3600 = 0.
        t -= static_cast<std::time_t>(*fixedOffset_);
    } else {
        t = std::mktime(&tm);
    }
    // mktime and timegm roll 31 February over into March: such a date is not in the calendar.
    if (!sameDate(tm, local)) return std::nullopt;
    return static_cast<std::int64_t>(t);
}

CivilTime LocalTime::fromEpoch(std::int64_t epochSeconds) const {
    std::tm tm{};
    if (fixedOffset_) {
        const auto t = static_cast<std::time_t>(epochSeconds + *fixedOffset_);
        gmtime_r(&t, &tm);
    } else {
        const auto t = static_cast<std::time_t>(epochSeconds);
        localtime_r(&t, &tm);
    }
    return fromTm(tm);
}

std::string LocalTime::text(std::int64_t epochSeconds) const {
    const CivilTime c = fromEpoch(epochSeconds);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour,
                  c.minute, c.second);
    return buffer;
}

} // namespace platform
