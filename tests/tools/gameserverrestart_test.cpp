/*
 * Kills a real game server process at random moments, starts it again on the same database file
 * and checks that the effects it had confirmed are still there. ProgramOnADatabase launches the
 * process and exchanges signed requests with it; sendOne issues one random kind of request and
 * writes to Answered what got a positive reply. The test plays six such rounds, each ended by
 * SIGKILL from a second thread, then starts the server once more and asks it about the entries of
 * Answered. A request without an answer proves nothing either way, so it ends the round.
 */
#include "gameserver/championships.h"
#include "gameserver/gameserver.h"
#include "gameserver/postoffice.h"
#include "platform/json.h"
#include "platform/settings.h"
#include "support/harness.h"
#include "support/loopbackgame.h"
#include "support/process.h"
#include "support/rawhttp.h"

#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <thread>

using nlohmann::json;

namespace {

#ifdef FC_GAMESERVER_EXE

// The program on one database file, started again and again, and the game's side of its protocol.
struct ProgramOnADatabase {
    support::Harness h;
    // Holds the database file that the successive runs share. It is declared before program and so
    // destroyed after it.
    support::TempDir dir;
    const gameserver::Keys keys = *gameserver::keysFrom(h.settings());
    const std::string receiptKey = h.settings().text("storeReceiptKey").value_or("");
    std::unique_ptr<support::BackgroundProgram> program;
    std::uint16_t port = 0;

    bool start() {
        const auto root = support::sourceDir();
        // Port 0 lets the system choose a free port, so the number can differ at each start and
        // has to be read back from the program.
        program = support::BackgroundProgram::start(
            {FC_GAMESERVER_EXE, "--settings", (root / "config" / "settings.json").string(), "--database",
             (dir.path() / "gameserver.db").string(), "--gamevalues",
             (root / "data" / "gamevalues.json").string(), "--port", "0"});
        const auto listening = program ? program->readListeningPort() : std::nullopt;
        // 0 doubles as the mark of a failed start, whether the program did not launch or named no
        // port.
        port = listening.value_or(0);
        return port != 0;
    }

    // The reply's messages by name, with "result"; none when no signed answer came.
    std::optional<json> send(const std::string& uid, const std::string& command, const json& data) {
        const auto answer =
            support::exchange(port, support::postRequest(support::signedRequest(
                                        command, uid, platform::writeJson(data), keys.request)));
        // Another status or a signature that does not verify counts the same as silence, so
        // nothing is recorded on the strength of such a reply.
        if (!answer || answer->status != 200) return std::nullopt;
        const auto lines = support::verifiedLines(answer->body, keys.response);
        if (!lines) return std::nullopt;
        json out = json::object();
        // Each line is a name and its value; a name that comes twice keeps the later value.
        for (const auto& line : *lines)
            out[line[0].get<std::string>()] = line[1];
        return out;
    }

    json receipt(const std::string& order) const { return support::googleReceiptRecord(order, receiptKey); }
};

// What the server answered "ok" to before it was killed.
struct Answered {
    std::vector<std::pair<std::string, json>> accepted;                  // user, receipt
    std::set<std::string> redeemed;                                      // receipt identifiers
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> joined; // user -> championship, score
    std::map<std::string, std::string> uploads;                          // user -> fighter name
    std::map<std::string, std::string> messages;                         // to -> text
    std::map<std::string, std::string> codes;                            // user -> friend code
};

// One request of a kind chosen at random, each of it on new users, so that each effect is its own; false once
// no answer came.
bool sendOne(ProgramOnADatabase& p, Answered& a, std::int64_t cup, int i, std::mt19937& rng) {
    const std::string uid = "android_k" + std::to_string(i);
    // A missing reply and a reply without "result" both count as not ok.
    const auto ok = [](const auto& reply) { return reply && reply->value("result", json()) == "ok"; };
    switch (rng() % 5) {
    case 0: {
        const json record = p.receipt("GPA.kill." + std::to_string(i));
        const auto check = p.send(uid, "iapCheckReceipt", record);
        if (!check) return false;
        // The server did answer, so the round goes on. This happens when a number is used again:
        // if the mark for i = 7 was stored but its answer lost, 7 is sent again in the next round,
        // and a second check may say "redeemed".
        if (check->value("RECEIPTRESULT", json()) != "ok") return true;
        // Noted before the mark is sent, so a kill between the two requests leaves the receipt
        // accepted but not in redeemed.
        a.accepted.emplace_back(uid, record);
        const auto mark = p.send(uid, "iapMarkReceiptRedeemed", {{"identifier", record["identifier"]}});
        if (ok(mark)) a.redeemed.insert(record["identifier"].get<std::string>());
        return mark.has_value();
    }
    case 1: {
        const auto reply = p.send(uid, "chUpdateScore", {{"championshipID", cup}, {"score", i}});
        // The championship is kept with the score because each round looks it up anew, and the
        // final check must ask for the one this user joined.
        if (ok(reply)) a.joined[uid] = {cup, i};
        return reply.has_value();
    }
    case 2: {
        const std::string name = "Fighter " + std::to_string(i);
        const auto reply = p.send(uid, "updatePlayerInfo", {{"info", {{"name", name}, {"_level", 7}}}});
        if (ok(reply)) a.uploads[uid] = name;
        return reply.has_value();
    }
    case 3: {
        const std::string to = "android_to" + std::to_string(i), text = "news " + std::to_string(i);
        const auto reply = p.send(uid, "mbPostMessage",
                                  {{"destAddrs", {to}}, {"data", {{"type", "Rival"}, {"text", text}}}});
        if (ok(reply)) a.messages[to] = text;
        return reply.has_value();
    }
    default: {
        const auto reply = p.send(uid, "getFriendCode", "{}");
        if (ok(reply)) a.codes[uid] = reply->value("FCODE", "");
        return reply.has_value();
    }
    }
}

// The Rookie Cup that runs now.
std::int64_t currentCup(ProgramOnADatabase& p) {
    const auto list = p.send("android_lister", "chGetList", {{"level", 1}});
    if (!list) return 0;
    // Dividing by kIdFactor drops the low part of the id and leaves the number that tells the
    // cup's kind. 0 means that no such cup was listed or no answer came.
    for (const auto& c : list->value("CHAMPIONSHIPLIST", json::array()))
        if (c["id"].get<std::int64_t>() / gameserver::ChampionshipBoard::kIdFactor == 101) return c["id"];
    return 0;
}

TEST(LoopbackGameServerProgram, AKilledServerKeepsEveryRequestItAnswered) {
    ProgramOnADatabase p;
    Answered a;
    std::mt19937 rng(20260101);
    int sent = 0;
    // A request makes one player of the post office at most, and it keeps the last players it saw: past
    // them the first ones' news would go, as it should.
    constexpr int kRounds = 6;
    // The division rounds down, so the six rounds together never send more than kPlayersKept
    // numbered requests.
    constexpr int kPerRound = static_cast<int>(gameserver::PostOfficeBoard::kPlayersKept) / kRounds;
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(p.start()) << "round " << round;
        const std::int64_t cup = currentCup(p);
        ASSERT_NE(cup, 0);
        // Killed at a moment drawn for the round, wherever the server then is.
        const auto after = std::chrono::milliseconds(40 + rng() % 250);
        // Started only after the cup is known, so the kill cannot hit that lookup. The delay is 40
        // to 289 ms, drawn beforehand and copied in, which keeps rng on the main thread.
        std::thread killer([&p, after] {
            std::this_thread::sleep_for(after);
            p.program->stop(SIGKILL);
        });
        // sent grows only after an answered request, so the next round begins with the number
        // whose answer was lost.
        for (int k = 0; k < kPerRound && sendOne(p, a, cup, sent, rng); ++k)
            ++sent;
        // The thread uses p.program, which the next start() replaces, so it must have ended first.
        // A round that used up its requests early also waits here for the kill.
        killer.join();
    }
    ASSERT_TRUE(p.start());
    // An empty collection would let its loop below pass without checking anything.
    ASSERT_FALSE(a.redeemed.empty() || a.joined.empty() || a.uploads.empty() || a.messages.empty() ||
                 a.codes.empty())
        << "every kind of request was answered at least once";

    for (const auto& [uid, record] : a.accepted) {
        const std::string id = record["identifier"];
        const auto mine = p.send(uid, "iapCheckReceipt", record);
        ASSERT_TRUE(mine);
        if (a.redeemed.contains(id)) {
            EXPECT_EQ(mine->value("RECEIPTRESULT", json()), "redeemed") << id;
        } else {
            // Its mark may have been kept with its answer lost.
            const json verdict = mine->value("RECEIPTRESULT", json());
            EXPECT_TRUE(verdict == "ok" || verdict == "redeemed") << id << ": " << verdict;
        }
        // A receipt belongs to the user who first presented it, and that tie must survive the
        // kills too. Without an answer the lookup gives null, which fails the comparison.
        EXPECT_EQ(p.send("android_thief", "iapCheckReceipt", record).value_or(json())["RECEIPTRESULT"],
                  "refused")
            << id;
    }
    for (const auto& [uid, entry] : a.joined) {
        const auto results = p.send(uid, "chGetRankAndScores", {{"championshipIDs", {entry.first}}});
        ASSERT_TRUE(results);
        const json list = results->value("CHAMPIONSHIPRESULTS", json::array());
        ASSERT_EQ(list.size(), 1u) << uid;
        const json& r = list[0];
        EXPECT_EQ(r["score"], entry.second) << uid;
        EXPECT_GE(r["rank"], 1) << uid;
    }
    for (const auto& [uid, name] : a.uploads) {
        // The filter names this one user as the only rival, so a single entry must come back, and
        // it must be theirs.
        const auto seen = p.send("android_viewer", "mmGetOpponents",
                                 {{"filter", {{"bOnlyRivals", true}, {"rivals", {uid}}}}, {"max", 1}});
        ASSERT_TRUE(seen);
        const json list = seen->value("OPPONENTLIST", json::array());
        ASSERT_EQ(list.size(), 1u) << uid;
        EXPECT_EQ(list[0]["name"], name) << uid;
    }
    for (const auto& [to, text] : a.messages) {
        const auto news = p.send(to, "mbGetMessages", "{}");
        ASSERT_TRUE(news);
        const json feed = news->value("NEWS", json::array());
        ASSERT_FALSE(feed.empty()) << to;
        // Each recipient gets one text, made from its number. A repeat after a lost answer carries
        // the same text, so the first entry matches even if the message was stored twice.
        EXPECT_EQ(feed[0]["data"]["text"], text) << to;
    }
    // Asking again must give the code handed out earlier, not a fresh one.
    for (const auto& [uid, code] : a.codes)
        EXPECT_EQ(p.send(uid, "getFriendCode", "{}").value_or(json::object()).value("FCODE", ""), code)
            << uid;
    // This last run is stopped without SIGKILL and has to report 0.
    EXPECT_EQ(p.program->stop(), 0);
}

#endif

} // namespace
