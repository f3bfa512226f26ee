/*
 * Tests the server's SQLite storage alone and then beneath the boards that keep their state in it.
 * The storage tests cover record order, transactions, the rule of one open storage to a database,
 * and the schema version. The board test fills every board, drops them all, builds them again on
 * the same file and asks for what was told before; it works only if the first set has let go of
 * the storage by then.
 */
#include "gameserver/championships.h"
#include "gameserver/fighterpool.h"
#include "gameserver/goldusage.h"
#include "gameserver/postoffice.h"
#include "gameserver/storage.h"
#include "support/harness.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using gameserver::Storage;
using nlohmann::json;

namespace {

// The file path is built from dir, so dir has to stay declared first.
struct OnDisk {
    support::TempDir dir;
    std::filesystem::path file = dir.path() / "gameserver.db";
    std::shared_ptr<Storage> open() {
        auto opened = gameserver::openStorage(file);
        EXPECT_TRUE(opened.storage) << opened.error;
        return opened.storage;
    }
};

// Reads the version over a plain SQLite connection, past the storage class. It gives -1 when the
// row cannot be read, which is also how the tests see that an open storage keeps others out.
int schemaVersionOf(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr);
    const int version = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
    // SQLite refuses to close a connection that still has a statement, so the statement goes
    // first.
    sqlite3_finalize(s);
    sqlite3_close(db);
    return version;
}

TEST(LoopbackStorage, KeepsRecordsInTheOrderFirstPutAndAcrossReopening) {
    OnDisk d;
    {
        auto s = d.open();
        s->put("player", "b", {{"n", 1}});
        s->put("player", "a", {{"n", 2}});
        s->put("player", "b", {{"n", 3}}); // keeps its place
        s->put("other", "a", "x");
        // A key that reads as SQL is only a key.
        s->put("player", "'); DROP TABLE records; --", 4);
        s->erase("player", "nobody");
        // The key b leads although it was written last: its second put changed the value from 1 to
        // 3 and not the position.
        EXPECT_EQ(s->all("player"),
                  (std::vector<Storage::Record>{
                      {"b", {{"n", 3}}}, {"a", {{"n", 2}}}, {"'); DROP TABLE records; --", 4}}));
        EXPECT_EQ(s->count("player"), 3u);
        EXPECT_EQ(s->oldestKey("player"), "b");
        EXPECT_EQ(s->oldestKey("none"), std::nullopt);

        // A transaction keeps all of its changes or none.
        EXPECT_THROW(s->transaction([&] {
            s->put("player", "c", 5);
            s->erase("player", "a");
            throw std::runtime_error("a fault half-way");
        }),
                     std::runtime_error);
        // The put of c was rolled back with the throw; so was the erase of a.
        EXPECT_EQ(s->get("player", "c"), std::nullopt);
        EXPECT_TRUE(s->transaction([&] {
            // A transaction inside another is allowed and takes part in the outer one, whose erase
            // follows it.
            s->transaction([&] { s->put("player", "c", 5); });
            s->erase("player", "a");
        }));
        auto second = gameserver::openStorage(d.file);
        EXPECT_FALSE(second.storage) << "one server to a database";
        EXPECT_NE(second.error, "");
    }
    auto s = d.open();
    EXPECT_EQ(s->get("player", "b"), json({{"n", 3}}));
    EXPECT_EQ(s->get("player", "a"), std::nullopt);
    EXPECT_EQ(s->get("player", "c"), 5);
    EXPECT_EQ(s->get("other", "a"), "x");
    EXPECT_EQ(schemaVersionOf(d.file), -1) << "held by the open storage";
    // Dropping the last reference closes the database; only then can the version be read from
    // outside.
    s.reset();
    EXPECT_EQ(schemaVersionOf(d.file), gameserver::storageSchemaVersion());
}

TEST(LoopbackStorage, ADatabaseOfANewerSchemaIsLeftAlone) {
    OnDisk d;
    // Makes a database of the current schema and closes it at once, since the plain connection
    // below could not write to one that is held.
    d.open().reset();
    sqlite3* db = nullptr;
    sqlite3_open(d.file.c_str(), &db);
    sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    const auto opened = gameserver::openStorage(d.file);
    EXPECT_FALSE(opened.storage);
    EXPECT_NE(opened.error.find("newer server"), std::string::npos) << opened.error;
    EXPECT_EQ(schemaVersionOf(d.file), 99);

    // Missing parent folders are not created: the open fails and gives no storage.
    EXPECT_FALSE(gameserver::openStorage(d.dir.path() / "no" / "such" / "folder.db").storage);
}

// Every board on one database, made again on it as a restarted server makes them.
struct Boards {
    // Members are initialised in the order they are declared: storage first, then the board, then
    // the pool that asks the board for the owner of a code, then the championships on that pool.
    // Moving a declaration would hand an empty pointer to a later one. The lambda holds its own
    // reference to the board.
    explicit Boards(std::shared_ptr<Storage> s)
        : storage(std::move(s)), board(std::make_shared<gameserver::PostOfficeBoard>(storage)),
          pool(std::make_shared<gameserver::FighterPool>(
              std::make_shared<gameserver::StandInBots>(),
              [b = board](const std::string& c) { return b->ownerOfCode(c); }, storage)),
          championships(pool, gameserver::defaultChampionshipSeries(), storage), goldUsage(storage) {}
    std::shared_ptr<Storage> storage;
    std::shared_ptr<gameserver::PostOfficeBoard> board;
    std::shared_ptr<gameserver::FighterPool> pool;
    gameserver::ChampionshipBoard championships;
    gameserver::GoldUsageBoard goldUsage;

    // Boards answer either with messages or with a bare result; the first message wins when there
    // is one.
    json message(const gameserver::CommandReply& reply) {
        return reply.messages.empty() ? json(reply.result) : reply.messages.front().value;
    }
    json post(const std::string& uid, const std::string& command, json data = json::object()) {
        return message(board->run({.command = command, .userId = uid, .data = std::move(data)}));
    }
    json cup(const std::string& uid, const std::string& command, json data, std::int64_t nowMs) {
        return message(championships.run(
            {.command = command, .userId = uid, .data = std::move(data), .receivedMs = nowMs}));
    }
};

constexpr std::int64_t kFirstOf2026Ms = 1767225600000; // 2026-01-01 00:00 UTC

TEST(LoopbackStorage, EveryBoardKeepsWhatItWasToldAcrossARestart) {
    OnDisk d;
    std::string code;
    std::int64_t ticket = 0, cup = 0;
    {
        // The block ends the first set of boards and with it their hold on the database; without
        // it the second open would be refused.
        Boards b(d.open());
        code = b.post("android_a", "getFriendCode");
        b.post("android_b", "fbUpdateInfo", {{"fbid", "1000"}});
        b.post("android_a", "mbPostMessage", {{"destAddrs", {"android_b"}}, {"data", {{"type", "Rival"}}}});
        b.post("android_a", "awAddAwards", {{"uid", "android_b"}, {"skey", 1}, {"info", {{"dollar", 5}}}});
        ticket = b.board->addServiceTicket("android_b", {{"note", "sorry"}});
        b.pool->upload("android_a", {{"name", "Kim"}, {"_level", 4}});
        const json list = b.cup("android_a", "chGetList", {{"level", 1}}, kFirstOf2026Ms);
        EXPECT_EQ(list[0]["name"], "Rookie Cup");
        EXPECT_EQ(list[0]["nTimes"], 1) << "the first edition this server holds";
        cup = list[0]["id"];
        EXPECT_EQ(b.cup("android_a", "chUpdateScore", {{"championshipID", cup}, {"score", 40}},
                        kFirstOf2026Ms + 60000),
                  "ok");
        EXPECT_EQ(b.message(b.goldUsage.run(
                      {.command = "guAddUsage",
                       .userId = "android_a",
                       .data = {{"pid", 1}, {"name", "shop"}, {"amount_free", -5}, {"amount_real", 0}}})),
                  "ok");
    }
    Boards b(d.open());
    EXPECT_EQ(b.post("android_a", "getFriendCode"), code);
    EXPECT_EQ(b.board->ownerOfCode(code), "android_a");
    // A third user finds android_b by the fbid 1000 reported before the restart.
    EXPECT_EQ(b.post("android_c", "fbGetActiveFriendList", {{"fbids", {"1000"}}}).at(0)["id"], "android_b");
    EXPECT_EQ(b.board->news("android_b").at(0)["from"], "android_a");
    EXPECT_EQ(b.post("android_b", "awRedeemAwards"), json({{"dollar", 5}, {"skey", 1}}));
    EXPECT_EQ(b.board->ticketStatus("android_b", ticket), 0);
    EXPECT_GT(b.board->addServiceTicket("android_b", {{"note", "again"}}), ticket) << "ticket ids go on";
    EXPECT_EQ((*b.pool->fighter("android_a"))["name"], "Kim");
    const json results =
        b.cup("android_a", "chGetRankAndScores", {{"championshipIDs", {cup}}}, kFirstOf2026Ms + 120000);
    EXPECT_EQ(results.at(0)["score"], 40);
    // One hour after the first list the cup is in its second edition, so the count must have
    // survived the restart to read 2 and not 1.
    const json later = b.cup("android_a", "chGetList", {{"level", 1}}, kFirstOf2026Ms + 3600000);
    EXPECT_EQ(later[0]["nTimes"], 2) << "counted on from the first edition held";
    EXPECT_EQ(b.goldUsage.usages("android_a").size(), 1u);
}

} // namespace
