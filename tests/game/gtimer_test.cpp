/*
 * Exercises the game clock against a loopback server whose clock the test sets. An update sends
 * the device second as t0, gets the server's receive and send times back and turns these and the
 * time of the answer into an offset, which is then added to device time. The tests drive frames or
 * steps by hand until the update's callback has run. The later ones cover what surrounds that
 * exchange: failures, extreme times, a clock destroyed early, tuning values that come with an
 * answer, and text formats.
 */
#include "game/gtimer.h"
#include "game/jsonfields.h"
#include "game/modelenv.h"
#include "lib/gameglobal.h"
#include "support/harness.h"
#include "support/loopbackgame.h"
#include "support/zoneguard.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

using gameserver::Fault;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

using support::ZoneGuard;

// The app's context on a harness, its client pointed at the loopback server, whose clock gives the receive
// time and then the send time of each request, counted from the device second the test names.
struct ClockRig {
    ClockRig() { support::configureClient(gg.GameServer, *server); }

    // base is a device second, the other two are milliseconds after it. They stand before server
    // because its clock lambda reads them through this for as long as the server lives, and they
    // are atomic so that a test can set them meanwhile.
    std::atomic<std::int64_t> base{0}, receiveAfterMs{0}, sendAfterMs{0};
    std::atomic<int> reads{0};
    support::Harness h;
    std::unique_ptr<gameserver::GameServer> server = support::startLoopbackGameServer(
        h, {.clockMs = [this] {
            // Even reads give the receive time and odd ones the send time, so the pairing holds
            // only while each request reads the clock exactly twice. With base 100, 10000 and
            // 11000, a request sees 110000 and then 111000.
            return base * 1000 + (reads++ % 2 == 0 ? receiveAfterMs : sendAfterMs).load();
        }});
    lib::GameGlobal gg{h.platform(), h.settings()};
};

// The offset is the mean of the two one-way differences in seconds. The first case gives (10 + (11
// - 2)) / 2 = 9.5, expected as 10, the second (10 + 8) / 2 = 9, and the third shows that 999 ms
// more on both server times does not push the result to 11.
TEST(GTimer, TheServerOffsetFollowsTheWorkedExamples) {
    struct Case {
        std::int64_t receiveMs, sendMs, offset;
    };
    // Sent at device second T, answered at T + 2.
    for (const auto& c : {Case{10000, 11000, 10}, Case{10000, 10000, 9}, Case{10999, 11999, 10}}) {
        SCOPED_TRACE(c.sendMs);
        ClockRig rig;
        auto& clock = rig.gg.gtimer;
        const std::int64_t t = clock.GetCurrentTimeUTCWithoutAdjustment();
        EXPECT_EQ(clock.GetCurrentTime(), t);
        rig.base = t;
        rig.receiveAfterMs = c.receiveMs;
        rig.sendAfterMs = c.sendMs;
        rig.server->addFault({.fault = Fault::Slow, .delay = 300ms});

        std::vector<std::int64_t> safeTimes;
        clock.GetCurrentTime_Safe([&](std::int64_t now) { safeTimes.push_back(now); });
        EXPECT_EQ(safeTimes, std::vector<std::int64_t>{t}); // no update on its way: at once
        std::optional<bool> answer;
        clock.UpdateClock([&](bool ok) {
            answer = ok;
            EXPECT_EQ(safeTimes.size(), 2u); // the waiting callbacks ran first
        });
        EXPECT_TRUE(clock.updateInFlight());
        clock.GetCurrentTime_Safe([&](std::int64_t now) { safeTimes.push_back(now); });
        // Waiting until the request has arrived fixes t0 at T. Only then does the device clock
        // move to T + 2, which the 300 ms delay leaves time for before the answer.
        ASSERT_TRUE(rig.h.stepsUntil([&] { return rig.server->requestCount() == 1; }));
        EXPECT_EQ(rig.server->journal()[0].data, json({{"t0", t}}));
        rig.h.clock().shiftWallClock(2000);
        ASSERT_TRUE(rig.h.stepsUntil([&] { return answer.has_value(); }));

        EXPECT_EQ(answer, true);
        EXPECT_EQ(clock.serverOffset(), c.offset);
        EXPECT_EQ(clock.GetCurrentTime(), t + 2 + c.offset);
        EXPECT_EQ(game::GTimerClock(clock).GetCurrentTime(), t + 2 + c.offset); // the model's time
        EXPECT_EQ(safeTimes, (std::vector<std::int64_t>{t, t + 2 + c.offset}));
        EXPECT_EQ(clock.GetDiffFromCurrentTime(t + 100), 98 - c.offset);
    }
}

// A good offset is taken first, so that a failure which reset it to zero would show.
TEST(GTimer, AFailedUpdateKeepsTheOffset) {
    ClockRig rig;
    rig.receiveAfterMs = 50000;
    rig.sendAfterMs = 50000;
    rig.base = rig.gg.gtimer.GetCurrentTimeUTCWithoutAdjustment();
    std::optional<bool> answer;
    rig.gg.gtimer.UpdateClock([&](bool ok) { answer = ok; });
    ASSERT_TRUE(rig.h.stepsUntil([&] { return answer.has_value(); }));
    const auto offset = rig.gg.gtimer.serverOffset();
    // Both server times lie 50 s ahead and the device clock stands still, so (50 + 50) / 2 = 50.
    EXPECT_EQ(offset, 50);

    rig.server->addFault({.fault = Fault::DropReply, .times = 3});
    answer.reset();
    std::optional<std::int64_t> safe;
    rig.gg.gtimer.UpdateClock([&](bool ok) { answer = ok; });
    rig.gg.gtimer.GetCurrentTime_Safe([&](std::int64_t now) { safe = now; });
    ASSERT_TRUE(rig.h.stepsUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer, false);
    EXPECT_EQ(rig.gg.gtimer.serverOffset(), offset);
    EXPECT_EQ(safe, rig.gg.gtimer.GetCurrentTime()); // waiting callbacks run after a failure too
    EXPECT_FALSE(rig.gg.gtimer.updateInFlight());
}

TEST(GTimer, ServerTimesAtTheEndsOfTheRangeAreTakenAsTheLastRealTimes) {
    struct Case {
        json t0, t1, t2;
    };
    // The extremes reach the JSON as a signed integer, as doubles and as an unsigned integer above
    // INT64_MAX. Subtracted as they are, such values would not fit 64 bits.
    const Case cases[] = {
        {INT64_MIN + 1, 1767225610000, 1767225610000},
        {1767225600, 1e30, -1e30},
        {1767225600, INT64_MAX, std::uint64_t(18446744073709551615u)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t0.dump() + " " + c.t1.dump() + " " + c.t2.dump());
        ClockRig rig;
        rig.server->registerCommand("requestNTP", [&](const gameserver::CommandRequest&) {
            return gameserver::CommandReply{
                .messages = {{"NTP", {{"t0", c.t0}, {"t1", c.t1}, {"t2", c.t2}}}}};
        });
        std::optional<bool> answer;
        rig.gg.gtimer.UpdateClock([&](bool ok) { answer = ok; });
        ASSERT_TRUE(rig.h.framesUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(answer, true);
        // With each time held within kTimeLimitSeconds of zero, each of the two differences is at
        // most twice that limit, and so is their mean.
        EXPECT_LE(std::llabs(rig.gg.gtimer.serverOffset()), 2 * game::jsonfields::kTimeLimitSeconds);
    }
}

// The client outlives a clock made on it; the answer of a clock update must not reach a clock that is gone.
TEST(GTimer, AnUpdateAnsweredAfterTheClockIsGoneIsDropped) {
    support::Harness h;
    const lib::Console console;
    lib::GameServer server(h.platform(), {}, console); // unconfigured: it answers a failure next frame
    json values = json::object();
    bool answered = false;
    {
        game::GTimer timer(h.platform().clock(), server, values, nullptr, console);
        timer.UpdateClock([&](bool) { answered = true; });
    }
    // The failure is due in the next frame; the second frame makes sure it has come and gone.
    h.frames(2);
    EXPECT_FALSE(answered);
}

TEST(GTimer, GameParametersMergeIntoTheTuningTableAndTheTranslations) {
    ClockRig rig;
    auto& gv = rig.gg.gameValues;
    const json showMatch = gv["ShowMatch"];
    const json recruiting = gv["RecruitingChance"];
    // Without a second entry the test could not tell a merged list from one replaced by the single
    // entry sent.
    ASSERT_GE(recruiting.size(), 2u);
    // Queued before the update, the parameters come with its answer and have been merged by the
    // time its callback runs.
    rig.server->queueMessage("GAMEPARAMETERS", {{"ShowMatch", {{"FightMoneyOffset", 30}}},
                                                {"RecruitingChance", {{{"chance", 0.9}}}},
                                                {"_playerAccoutStatus", 1},
                                                {"translations", {{"RETRY", {{"US", "TRY AGAIN"}}}}}});
    std::optional<bool> answer;
    rig.gg.gtimer.UpdateClock([&](bool ok) { answer = ok; });
    ASSERT_TRUE(rig.h.stepsUntil([&] { return answer.has_value(); }));

    json expected = showMatch;
    expected["FightMoneyOffset"] = 30;
    EXPECT_EQ(gv["ShowMatch"], expected);
    // Lists merge entry by entry: only the first entry's chance changes.
    json expectedList = recruiting;
    expectedList[0]["chance"] = 0.9;
    EXPECT_EQ(gv["RecruitingChance"], expectedList);
    EXPECT_EQ(gv["_playerAccoutStatus"], 1);
    // The translations go to the localizer and are kept out of the table.
    EXPECT_FALSE(gv.contains("translations"));
    EXPECT_EQ(rig.gg.Localizer.localize("RETRY"), "TRY AGAIN");
}

TEST(GTimer, TimeFormats) {
    const auto dhms = game::GetDHMSFromSec(86400 + 3600 + 60 + 1);
    EXPECT_EQ(std::vector<std::int64_t>({dhms.day, dhms.hour, dhms.min, dhms.sec}),
              (std::vector<std::int64_t>{1, 1, 1, 1}));
    // Milliseconds are cut to whole seconds, not rounded.
    EXPECT_EQ(game::CalcAppTimeFromServerTime(1999), 1);
    EXPECT_EQ(game::NtpOffset(0, 10000, 11000, 2), 10);

    struct Case {
        const char* tz;
        const char* iso;
    };
    // 2026-01-01T00:00:00Z, the harness's start.
    for (const auto& c :
         {Case{"UTC0", "2026-01-01T00:00:00+00:00"}, Case{"IST-5:30", "2026-01-01T05:30:00+05:30"},
          Case{"NST3:30", "2025-12-31T20:30:00-03:30"}}) {
        SCOPED_TRACE(c.tz);
        // POSIX zone strings count hours west of Greenwich, so IST-5:30 lies ahead of UTC and
        // NST3:30 behind it, where the date is still the day before.
        ZoneGuard zone(c.tz);
        support::Harness h;
        lib::Console console;
        lib::GameServer server(h.platform(), {}, console);
        json values = json::object();
        game::GTimer clock(h.clock(), server, values, nullptr, console);
        EXPECT_EQ(clock.GetISO8601WithOffset(clock.GetCurrentTime()), c.iso);
        EXPECT_FALSE(clock.GetFormattedTime(clock.GetCurrentTime()).empty());
        EXPECT_EQ(clock.GetFormattedLocalTimeFromServerTime(clock.GetCurrentTime() * 1000 + 999),
                  clock.GetFormattedTime(clock.GetCurrentTime()));
    }
}

} // namespace
