// A championship's entry fee, its prize and an award are each paid once however the game is killed on their
// way: a driver program is killed at each named point and started again on the same folders and game
// server, and then once more.
#include "gamenet.h"
#include "platform/json.h"
#include "support/harness.h"
#include "support/loopbackgame.h"
#include "support/process.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

constexpr std::int64_t kHourMs = 3'600'000;
constexpr std::int64_t kStartMs = platform::VirtualClock::kDefaultWallStartMs; // an edition starts here

// Every hour, a fee in dollars, and a prize of dollars, gold and a glove for the first place.
gameserver::ChampionshipSeries cup() {
    return {.series = 3,
            .name = "Crash Cup",
            .cdnIcon = "league_3.png",
            .durationMin = 60,
            .minLevel = 1,
            .skills = {"Boxing"},
            .physicals = {"Stamina"},
            .entryFee = {{"dollar", 200}},
            .battlePoint = 1,
            .prize = {{"rank",
                       {{{"rank_min", 1},
                         {"rank_max", 1},
                         {"gold", 5},
                         {"glove", {{"rarerity", "Rare"}, {"base_bonus", {{"Boxing", 5}}}}}}}},
                      {"point", {{{"point", 100}, {"dollar", 7}}}}}};
}

// What outlives the runs of the game: its folders and the game server, whose clock the test sets.
struct World {
    support::Harness h;
    std::atomic<std::int64_t> serverMs{kStartMs};
    std::unique_ptr<gameserver::GameServer> server =
        support::startLoopbackGameServer(h, {.clockMs = [this] { return serverMs.load(); }});
    std::shared_ptr<gameserver::PostOfficeBoard> board = gameserver::registerPostOffice(*server);
    std::shared_ptr<gameserver::FighterPool> pool =
        gameserver::registerFighterPool(*server, board, std::make_shared<gametest::FewBots>(0));
    std::shared_ptr<gameserver::ChampionshipBoard> championships =
        std::make_shared<gameserver::ChampionshipBoard>(pool, std::vector{cup()});
    json start; // the new player, as the first run leaves it
    std::string uid;

    World() {
        gameserver::registerBoard(*server, championships);
        gameserver::registerGoldUsage(*server);
        start = drive("", {});
        uid = start.value("uid", "");
    }
    std::int64_t dollars(std::int64_t more) const { return start.value("dollar", 0) + more; }

    // One run of the driver; its summary, null when it was killed or did not settle.
    json drive(const std::string& flow, const std::optional<std::string>& killAt) {
        std::vector<std::string> argv = {FC_CREDIT_DRIVER,
                                         "--documents",
                                         h.dirs().documents.string(),
                                         "--temporary",
                                         h.dirs().temporary.string(),
                                         "--port",
                                         std::to_string(server->port()),
                                         "--wall-ms",
                                         std::to_string(serverMs.load())};
        if (!flow.empty()) argv.insert(argv.end(), {"--flow", flow});
        if (killAt) argv.insert(argv.end(), {"--kill-at", *killAt});
        const auto result = support::runProgram(argv, {"FC_SOURCE_DIR=" + support::sourceDir().string()});
        if (killAt) {
            EXPECT_EQ(result.exitCode, -1) << "not killed at " << *killAt << ": " << result.output;
            return json();
        }
        EXPECT_EQ(result.exitCode, 0) << result.output;
        // The last line.
        std::string_view out = result.output;
        while (!out.empty() && out.back() == '\n')
            out.remove_suffix(1);
        const auto line = out.rfind('\n');
        return platform::parseJson(out.substr(line == std::string_view::npos ? 0 : line + 1))
            .value_or(json());
    }
    // 1000 dollars from an award, and the clock ten minutes into the edition, ready to join.
    void funded() {
        addAward(1000, 40000);
        ASSERT_EQ(drive("award", std::nullopt)["dollar"], dollars(1000));
        serverMs = kStartMs + 10 * 60'000;
    }
    void addAward(std::int64_t dollars, std::int64_t key) {
        board->run({.command = "awAddAwards",
                    .userId = "someone",
                    .data = {{"uid", uid}, {"skey", key}, {"info", {{"dollar", dollars}}}}});
    }
    // The player's score on the server, as championship battles would have posted it.
    void score(std::int64_t points) {
        const std::int64_t id = championships->current(serverMs)[0].id;
        championships->run({.command = "chUpdateScore",
                            .userId = uid,
                            .data = {{"championshipID", id}, {"score", points}},
                            .receivedMs = serverMs});
    }
};

json cupEntry(const json& summary) {
    return summary["championships"].value("3", json::object());
}

// Each point is killed in a world of its own; the run after it and one more end as one whole payment.
TEST(CreditCrash, AnAwardIsCreditedOnceWhereverTheGameIsKilled) {
    for (const char* point : {"", "award_journaled", "award_credited", "record_written"}) {
        SCOPED_TRACE(point);
        World w;
        w.addAward(300, 40000);
        if (*point) w.drive("award", point);
        const json after = w.drive("award", std::nullopt);
        EXPECT_EQ(after["dollar"], w.dollars(300));
        EXPECT_EQ(w.drive("", std::nullopt)["dollar"], w.dollars(300)) << "a later start pays nothing again";
    }
}

TEST(CreditCrash, AChampionshipFeeIsPaidOnceWithItsEntryWhereverTheGameIsKilled) {
    for (const char* point : {"", "join_accepted", "record_written", "credits_settled"}) {
        SCOPED_TRACE(point);
        World w;
        w.funded();
        if (*point) w.drive("join", point);
        // The player asks again after the restart; a paid entry is not charged twice.
        const json after = w.drive("join", std::nullopt);
        EXPECT_EQ(after["dollar"], w.dollars(800));
        EXPECT_EQ(cupEntry(after)["stats"], "joined");
        EXPECT_EQ(after["credits"], json::object());
        const json later = w.drive("", std::nullopt);
        EXPECT_EQ(later["dollar"], w.dollars(800));
        EXPECT_EQ(cupEntry(later)["stats"], "joined");
    }
}

TEST(CreditCrash, AChampionshipPrizeIsPaidOnceWithItsAwardedStateWhereverTheGameIsKilled) {
    for (const char* point : {"", "prize_taken", "record_written", "credits_settled"}) {
        SCOPED_TRACE(point);
        World w;
        w.funded();
        ASSERT_EQ(cupEntry(w.drive("join", std::nullopt))["stats"], "joined");
        w.score(250);
        w.serverMs = kStartMs + kHourMs + 5 * 60'000;
        if (*point) w.drive("prize", point);
        const json after = w.drive("prize", std::nullopt);
        const json later = w.drive("", std::nullopt);
        EXPECT_EQ(later, after) << "a later start pays nothing again";
        EXPECT_EQ(after["credits"], json::object());
        if (std::string_view(point) == "prize_taken") {
            // Killed before anything was booked: the prize still waits for the player, unpaid.
            EXPECT_EQ(cupEntry(after)["stats"], "finished");
            EXPECT_EQ(after["dollar"], w.dollars(800));
            EXPECT_EQ(after["gloves"], 0);
            continue;
        }
        EXPECT_EQ(cupEntry(after)["stats"], "awarded");
        // 10 + 10 x 250, the 100-point row's 7 and the first place's 5 gold and glove.
        EXPECT_EQ(after["dollar"], w.dollars(800 + 2517));
        EXPECT_EQ(after["gold"], w.start.value("gold", 0) + 5);
        EXPECT_EQ(after["gloves"], 1);
        EXPECT_EQ(cupEntry(after)["earned"], json({{"dollar", 2517}, {"gold", 5}, {"glove", 1}}));
    }
}

} // namespace
