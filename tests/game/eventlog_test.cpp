/*
 * Checks how log records are stamped, stored and uploaded, how foreground time is counted and how
 * security keys are made, with a loopback server and a clock the tests advance by hand. A record
 * passes a level gate, joins the buffer and leaves it when the server acknowledges its batch; a
 * file carries the buffer over to the next run. Uploads come from a timer, so a test advances the
 * clock and then runs frames until no batch is on its way.
 */
#include "game/eventlog.h"
#include "lib/gameglobal.h"
#include "support/harness.h"
#include "support/loopbackgame.h"
#include "support/zoneguard.h"

#include <gtest/gtest.h>

using gameserver::Fault;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

constexpr const char* kUid = "Android_Test0001";
constexpr std::int64_t kBuild = 159627;

// The app's context with the user's services made, its client pointed at the loopback server.
struct LogRig {
    LogRig() {
        support::configureClient(gg.GameServer, *server, kUid);
        gg.makeUserServices(kUid, kBuild);
    }
    game::EventLog& log() { return *gg.eventLog; }
    std::vector<json> pids(const std::vector<json>& records) const {
        std::vector<json> out;
        for (const auto& r : records)
            out.push_back(r["_pid"]);
        return out;
    }
    // Runs the upload timer's next turn and waits for its answer.
    bool uploadTurn(double ms) {
        h.advanceMs(ms);
        return h.framesUntil([&] { return !log().batchOnItsWay(); });
    }
    std::optional<json> file() { return gg.json.load(game::EventLog::fileName(kUid)); }

    // Order matters: the server is built from the harness, and gg from its platform and settings.
    // Members are destroyed in reverse, so gg goes before the two declared above it.
    support::Harness h;
    std::unique_ptr<gameserver::GameServer> server = support::startLoopbackGameServer(h);
    lib::GameGlobal gg{h.platform(), h.settings()};
};

TEST(EventLog, RecordsCarryTheCallersFieldsAndTheStamps) {
    LogRig rig;
    json fields = {{"int:win", 1}, {"varchar:opponent", "ken"}};
    const std::int64_t now = rig.gg.gtimer.GetCurrentTime();
    rig.log().setFirstPlayTime([&] { return std::optional<std::int64_t>(now - 100); });
    // No time passes after Start, which is why int:catime is 0 below. The first play was put 100 s
    // back, which gives _ptime 100.
    rig.gg.activeTime->Start();
    // The third argument asks for the extra fields such as varchar:scene; the next record is
    // logged without it and has no scene.
    rig.gg.Log.log("battle", fields, true);
    fields["int:win"] = 0; // the record holds a copy
    rig.gg.Log.log("quest", {{"int:n", 2}});

    const auto& buffer = rig.log().buffer();
    ASSERT_EQ(buffer.size(), 2u);
    EXPECT_EQ(buffer[0], json({{"int:win", 1},
                               {"varchar:opponent", "ken"},
                               {"_time", now},
                               {"_isotime", rig.gg.gtimer.GetISO8601WithOffset(now)},
                               {"_ptime", 100},
                               {"_pid", now * 256},
                               {"event", "tarvo:battle"},
                               {"varchar:scene", ""},
                               {"int:catime", 0},
                               {"int:bld_ver", kBuild}}));
    EXPECT_FALSE(buffer[1].contains("varchar:scene"));
    EXPECT_EQ(buffer[1]["_pid"], now * 256 + 1);

    // The counter runs from 0 to 254, so the 256th record of one second repeats the first id.
    for (int i = 2; i < 256; ++i)
        rig.gg.Log.log("quest", json::object());
    EXPECT_EQ(rig.log().buffer()[255]["_pid"], buffer[0]["_pid"]);
}

TEST(EventLog, TheGateLetsThroughClassesUpToTheLevel) {
    struct Case {
        const char* cls;
        double defaultLevel;
        bool recorded;
    };
    const Case cases[] = {
        {"battle", 2, false}, // its own level 4 is above 3, whatever the default
        {"quest", 9, true},   // its own level 1
        {"other", 2, true},   // the default
        {"other", 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " " + std::to_string(c.defaultLevel));
        LogRig rig;
        // The class other has no entry here, so it takes loggingLevelDefault. A record passes when
        // its level is at most 3.
        rig.gg.gameValues["loggingClasses"] = {{"battle", 4}, {"quest", 1}};
        rig.gg.gameValues["loggingLevelDefault"] = c.defaultLevel;
        rig.gg.gameValues["loggingLevel"] = 3;
        rig.gg.Log.log(c.cls, json::object());
        EXPECT_EQ(rig.log().buffer().size(), c.recorded ? 1u : 0u);
    }
}

TEST(EventLog, TheEleventhRecordWritesTheFileAndTheNextLogReadsIt) {
    LogRig rig;
    for (int i = 0; i < 10; ++i)
        rig.gg.Log.log("quest", {{"int:n", i}});
    EXPECT_FALSE(rig.file());
    rig.gg.Log.log("quest", {{"int:n", 10}});
    ASSERT_TRUE(rig.file());
    EXPECT_EQ(rig.file()->size(), 11u);

    rig.gg.Log.log("quest", {{"int:n", 11}});
    rig.log().flush();
    EXPECT_EQ(rig.file()->size(), 12u);
    const auto records = rig.log().buffer();

    // A second log with the same services and user id plays the next run: it shares no buffer with
    // the first, so equal records must have come from the file.
    game::EventLog again({rig.h.platform(), rig.gg.json, rig.gg.GameServer, rig.gg.gtimer, *rig.gg.activeTime,
                          rig.gg.gameValues},
                         kUid, kBuild);
    EXPECT_EQ(again.buffer(), records);

    // A file that fails its check starts an empty buffer.
    rig.h.files().write(game::EventLog::fileName(kUid), platform::BaseDirectory::Documents, "[{}]0123");
    game::EventLog damaged({rig.h.platform(), rig.gg.json, rig.gg.GameServer, rig.gg.gtimer,
                            *rig.gg.activeTime, rig.gg.gameValues},
                           kUid, kBuild);
    EXPECT_TRUE(damaged.buffer().empty());
}

TEST(EventLog, FortyRecordsLeaveAsFifteenFifteenAndTenAndGoOnlyOnOk) {
    LogRig rig;
    for (int i = 0; i < 40; ++i)
        rig.gg.Log.log("quest", {{"int:n", i}});
    // A copy, because the buffer shrinks as batches are acknowledged and the batches are compared
    // with these records below.
    const auto all = rig.log().buffer();

    // Refused: nothing is removed, and the same records go again.
    rig.server->addFault({.fault = Fault::ServerError, .times = 3, .command = "anPushLog"});
    // One turn uses up all three faults: the client sends the batch three times, then leaves it
    // for the next turn.
    ASSERT_TRUE(rig.uploadTurn(game::EventLog::kFirstUploadMs));
    EXPECT_EQ(rig.server->requestCount(), 3u);
    EXPECT_EQ(rig.log().buffer(), all);

    // A batch takes at most 15 records from the front: 40 - 15 = 25, then 10, then none.
    const std::size_t left[] = {25, 10, 0};
    for (std::size_t turn = 0; turn < 3; ++turn) {
        ASSERT_TRUE(rig.uploadTurn(game::EventLog::kUploadIntervalMs)) << turn;
        EXPECT_EQ(rig.log().buffer().size(), left[turn]);
        EXPECT_EQ(rig.file()->size(), left[turn]);
    }
    const auto journal = rig.server->journal();
    ASSERT_EQ(journal.size(), 6u);
    // Entries 0 to 2 are the refused tries. Here from runs 0, 15, 30, and the last end is cut from
    // 45 to 40 to stay inside the records.
    for (std::size_t i = 3; i < 6; ++i) {
        const auto& batch = journal[i].data["logs"];
        const std::size_t from = (i - 3) * 15;
        EXPECT_EQ(batch, json(std::vector<json>(all.begin() + from,
                                                all.begin() + std::min<std::size_t>(from + 15, 40))));
    }
    rig.uploadTurn(game::EventLog::kUploadIntervalMs);
    EXPECT_EQ(rig.server->requestCount(), 6u); // nothing to send
}

TEST(EventLog, ARecordLoggedDuringABatchSurvivesItsAcknowledgement) {
    LogRig rig;
    for (int i = 0; i < 3; ++i)
        rig.gg.Log.log("quest", {{"int:n", i}});
    // The delay holds the answer back, so the second upload call and the new record both fall
    // while the batch is out.
    rig.server->addFault({.fault = Fault::Slow, .delay = 300ms});
    rig.h.advanceMs(game::EventLog::kFirstUploadMs);
    ASSERT_TRUE(rig.log().batchOnItsWay());
    rig.log().upload(); // one batch at a time
    rig.gg.Log.log("quest", {{"int:n", 3}});
    ASSERT_TRUE(rig.h.framesUntil([&] { return !rig.log().batchOnItsWay(); }));
    // Only the three records that were sent may go; clearing the whole buffer would lose number 3.
    ASSERT_EQ(rig.log().buffer().size(), 1u);
    EXPECT_EQ(rig.log().buffer()[0]["int:n"], 3);
    EXPECT_EQ(rig.server->requestCount(), 1u);
}

struct CounterRig {
    // The counters are made directly, and each one from make uses the same file, so a later one
    // plays the next run of the app.
    support::Harness h;
    lib::GameGlobal gg{h.platform(), h.settings()};
    std::string file = game::ActiveTimeCounter::fileName(kUid);
    game::ActiveTimeCounter make() { return game::ActiveTimeCounter(gg.json, gg.gtimer, kUid); }
};

TEST(ActiveTimeCounter, CountsForegroundTimeOnly) {
    CounterRig rig;
    auto counter = rig.make();
    EXPECT_EQ(counter.Get(), 0);
    counter.Start();
    rig.h.advanceMs(5000);
    EXPECT_EQ(counter.Get(), 5);
    counter.Stop(); // suspend
    const auto wentAway = rig.gg.gtimer.GetCurrentTime();
    rig.h.advanceMs(100000);
    EXPECT_EQ(counter.Get(), 5);
    counter.Stop(); // exit while suspended
    EXPECT_EQ(counter.Get(), 5);
    // The second Stop leaves the end time at the moment of suspension, not 100 s later.
    EXPECT_EQ(counter.GetLastEndTime(), wentAway);

    counter.Start(); // resume
    rig.h.advanceMs(3000);
    counter.Start(); // a second start keeps the period
    rig.h.advanceMs(1000);
    // 5 s before the suspension plus 3 + 1 after it. Had the second Start begun a new period, the
    // 3 s would be lost and this would be 6.
    EXPECT_EQ(counter.Get(), 9);
    counter.Stop();
    EXPECT_EQ(rig.gg.json.load(rig.file),
              json({{"cumulativeTime", 9}, {"endTime", rig.gg.gtimer.GetCurrentTime()}}));

    // The next run reads the total, also when it stops before it ever started.
    auto next = rig.make();
    EXPECT_EQ(next.Get(), 9);
    auto early = rig.make();
    early.Stop();
    early.Start();
    rig.h.advanceMs(2000);
    early.Stop();
    // 9 s read from the file plus 2 s here. The Stop before any Start must not have changed the
    // stored total.
    EXPECT_EQ(rig.gg.json.load(rig.file)->value("cumulativeTime", 0), 11);
}

TEST(SecurityKeys, KeysComeFromTheLocalTimeAndTheSalt) {
    // The hashed text holds the local time, so the zone is fixed before a key is made; another
    // zone could give another text and so another key.
    const support::ZoneGuard utc("UTC0");
    CounterRig rig; // at 2026-01-01T00:00:00Z
    game::SecurityKeys keys(rig.gg.gtimer, "salt-of-22-characters!");
    EXPECT_EQ(keys.makeKey(std::nullopt), std::nullopt);
    const auto key = keys.makeKey("a");
    // MD5 of "Thu Jan  1 00:00:00 2026salt-of-22-characters!", worked out apart from the code.
    EXPECT_EQ(key, "8fd7d542dbea9375ebbc458df47e8262");
    EXPECT_EQ(keys.getKey("a"), key);
    // An empty optional leaves the keys as they are, while a map replaces them all, so a is gone
    // afterwards.
    keys.setKeys(std::nullopt);
    EXPECT_EQ(keys.getKeys().size(), 1u);
    keys.setKeys(game::SecurityKeys::Keys{{"b", "x"}});
    EXPECT_EQ(keys.getKeys(), (game::SecurityKeys::Keys{{"b", "x"}}));
    EXPECT_EQ(keys.getKey("a"), std::nullopt);
}

} // namespace
