/*
 * Keeps game time as device seconds plus an offset learned from the server. UpdateClock sends the
 * request, onNtp sets the offset from the message, and the request's callback then releases the
 * callers that GetCurrentTime_Safe held back; these steps must come in that order for the callers
 * to see the new offset. A second handler merges game parameters into the shared table, and the
 * rest splits and formats times.
 */
#include "game/gtimer.h"

#include "game/jsonfields.h"
#include "lib/util.h"

#include <cstdio>
#include <ctime>

namespace game {

using nlohmann::json;

namespace {

std::tm localCalendar(std::int64_t time) {
    const auto t = static_cast<std::time_t>(time);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

} // namespace

DHMS GetDHMSFromSec(std::int64_t seconds) {
    DHMS d;
    // Rounding down keeps the rest between 0 and 86399 for negative input too: -1 gives day -1 and
    // 23:59:59.
    d.day = lib::floorDiv(seconds, 86400);
    std::int64_t rest = seconds - d.day * 86400;
    d.hour = rest / 3600;
    rest -= d.hour * 3600;
    d.min = rest / 60;
    d.sec = rest - d.min * 60;
    return d;
}

std::int64_t CalcAppTimeFromServerTime(std::int64_t milliseconds) {
    return lib::floorDiv(milliseconds, 1000);
}

std::int64_t MeasureZoneOffset(std::int64_t unixSeconds) {
    return localCalendar(unixSeconds).tm_gmtoff;
}

// With t0 = 100, t1Ms = 105400, t2Ms = 105900 and t3 = 103, both server times become 105; the sum
// is 5 + 2 = 7, and (7 + 1) / 2 gives 4, which is 3.5 rounded up.
std::int64_t NtpOffset(std::int64_t t0, std::int64_t t1Ms, std::int64_t t2Ms, std::int64_t t3) {
    const std::int64_t t1 = CalcAppTimeFromServerTime(t1Ms);
    const std::int64_t t2 = CalcAppTimeFromServerTime(t2Ms);
    // ((t1 - t0) + (t2 - t3)) / 2 rounded half up is floor((sum + 1) / 2).
    return lib::floorDiv((t1 - t0) + (t2 - t3) + 1, 2);
}

// Measuring the zone reads clock_, which works because clock_ is declared, and so initialised,
// before zoneOffset_.
GTimer::GTimer(const platform::Clock& clock, lib::GameServer& server, json& gameValues,
               lib::Localizer* localizer, const lib::Console& console)
    : clock_(clock), server_(server), gameValues_(gameValues), localizer_(localizer), console_(console),
      zoneOffset_(MeasureZoneOffset(GetCurrentTimeUTCWithoutAdjustment())) {
    handlers_.push_back(server_.addHandler("NTP", [this](const json& v) { onNtp(v); }));
    handlers_.push_back(server_.addHandler("GAMEPARAMETERS", [this](const json& v) { onGameParameters(v); }));
}

std::int64_t GTimer::GetCurrentTimeUTCWithoutAdjustment() const {
    return lib::floorDiv(clock_.wallTimeMs(), 1000);
}

std::int64_t GTimer::GetDiffFromCurrentTime(std::optional<std::int64_t> time) const {
    if (!time) {
        console_.print("GetDiffFromCurrentTime: no time given");
        return 0;
    }
    return *time - GetCurrentTime();
}

void GTimer::GetCurrentTime_Safe(TimeCallback callback) {
    if (!callback) return;
    if (updateInFlight_)
        waiting_.push_back(std::move(callback));
    else
        callback(GetCurrentTime());
}

void GTimer::UpdateClock(std::function<void(bool ok)> callback) {
    updateInFlight_ = true;
    server_.send("requestNTP", json{{"t0", GetCurrentTimeUTCWithoutAdjustment()}},
                 lifetime_.guard([this, callback = std::move(callback)](const lib::GameServer::Result& result,
                                                                        const platform::HttpResponse&) {
                     updateInFlight_ = false;
                     // The list is moved out and the flag cleared before the calls, so a waiter
                     // that asks for the time again is answered at once and does not change the
                     // list being walked. Waiters are called whatever the result; after a failed
                     // update they get the time with the old offset.
                     auto waiting = std::move(waiting_);
                     waiting_.clear();
                     for (auto& w : waiting)
                         w(GetCurrentTime());
                     if (callback) callback(result == json("ok"));
                 }));
}

void GTimer::onNtp(const json& value) {
    if (!value.is_object()) return;
    const auto t0 = jsonfields::timeSeconds(value, "t0");
    const auto t1 = jsonfields::timeMilliseconds(value, "t1");
    const auto t2 = jsonfields::timeMilliseconds(value, "t2");
    if (!t0 || !t1 || !t2) {
        console_.print("NTP: the message lacks t0, t1 or t2");
        return;
    }
    // The device time read here is t3, so the handler must run as the message arrives. An
    // incomplete message returned above and left the old offset in place.
    offset_ = NtpOffset(*t0, *t1, *t2, GetCurrentTimeUTCWithoutAdjustment());
}

void GTimer::onGameParameters(const json& value) {
    if (!value.is_object()) return;
    json rest = value;
    // Translations go to the localizer and are taken out of the copy, even when there is no
    // localizer, so that they never land in the tuning table.
    if (auto it = rest.find("translations"); it != rest.end()) {
        if (localizer_) localizer_->updateLocalizedText(*it);
        rest.erase(it);
    }
    lib::TableCopyProperties(gameValues_, rest, lib::ListMerge::ByPosition);
}

std::string GTimer::GetFormattedTime(std::int64_t time) const {
    const std::tm tm = localCalendar(time);
    char buf[128];
    // strftime returns 0 when the text does not fit, which gives an empty string.
    const std::size_t n = std::strftime(buf, sizeof buf, "%c", &tm);
    return std::string(buf, n);
}

std::string GTimer::GetISO8601WithOffset(std::int64_t time) const {
    const std::tm tm = localCalendar(time);
    // Both parts carry the sign of the offset, so they are printed without it and the sign is
    // taken from the whole offset: -12600 gives -3 and -30, printed "-03:30". Taken from the
    // hours, the sign would be lost for -1800, where they are 0.
    const std::int64_t hours = zoneOffset_ / 3600; // the whole part, towards zero
    const std::int64_t minutes = (zoneOffset_ - hours * 3600) / 60;
    char buf[128]; // room for any offset, however absurd
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d%c%02lld:%02lld", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, zoneOffset_ < 0 ? '-' : '+',
                  static_cast<long long>(std::llabs(hours)), static_cast<long long>(std::llabs(minutes)));
    return buf;
}

} // namespace game
