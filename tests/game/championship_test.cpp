/*
 * Plays the championship client, the opponent list and the championship history against a server
 * in the same process, on a clock the tests move by hand. Requests go out through the model and
 * are answered while the net settles, so a result is read only after that. The client knows
 * championships from the lists it has received, while the history keeps the player's own entry for
 * each series in a file; joining through the client does not enter the history, so the tests do
 * both. Some tests replace a server command to control the exact reply.
 */
#include "game/championship.h"
#include "game/championshiphistory.h"
#include "gamenet.h"
#include "modelfakes.h"

#include <gtest/gtest.h>

using gameserver::CommandReply;
using gameserver::CommandRequest;
using gametest::GameNet;
using nlohmann::json;

namespace {

constexpr std::int64_t kRookieCup = 1010490896; // series 101, the edition of 2026-01-01 00:00 to 01:00 UTC

// Tells three outcomes apart: "none" if the callback never ran, "absent" if it got no list, and
// otherwise the list. The callback writes to a local, so it has to run before the function
// returns, which is why the net settles here.
json listNow(GameNet& net, const json& filter = {{"level", 12}}) {
    json answer = "none";
    net.model().championship().GetList(filter, [&](const auto& list) { answer = list.value_or("absent"); });
    net.settle();
    return answer;
}

// A missing answer counts as a refusal.
bool joinNow(GameNet& net, std::int64_t id) {
    std::optional<bool> answer;
    net.model().championship().Join(id, [&](bool ok) { answer = ok; });
    net.settle();
    return answer.value_or(false);
}

// The pointer refers into the list passed in, so that list has to outlive it; do not pass a
// temporary and keep the result.
const json* entryOf(const json& list, std::int64_t id) {
    for (const auto& c : list)
        if (c["id"] == id) return &c;
    return nullptr;
}

TEST(Championship, FromTheListToItsRankAndResults) {
    GameNet net;
    auto& client = net.model().championship();
    auto& player = net.model().player();
    player.LoadPlayerFromHDD();
    // The reminders of the load ask for the player's own list; this test asks with a filter of its own.
    net.settle();
    client.ClearCache();
    // Taken after the load has settled, because the load itself may have asked for a list; the
    // later counts are relative to this.
    const auto before = net.count("chGetList");
    auto& history = *player.record().championships;
    const std::int64_t start = net.now();
    net.gg().postOffice.PostCurrentStats({{"name", "Me"}, {"_level", 12}}, [](bool) {});

    const json list = listNow(net);
    ASSERT_TRUE(list.is_array()) << list;
    EXPECT_EQ(list.size(), 5u) << "every series is open at level 12";
    const json* cup = entryOf(list, kRookieCup);
    ASSERT_TRUE(cup);
    EXPECT_EQ((*cup)["expire"], start + 3600) << "the server's milliseconds as the model's seconds";
    EXPECT_FALSE(cup->contains("rank"));
    EXPECT_EQ(listNow(net), list);
    EXPECT_EQ(net.count("chGetList"), before + 1) << "the second list within 300 s comes from the cache";
    EXPECT_EQ(client.GetFee(kRookieCup), json({{"dollar", 200}}));

    // Joining is sent as a score of 0, as the request checked below shows. The history is told
    // separately, and without that the rank could not be recorded later.
    ASSERT_TRUE(joinNow(net, kRookieCup));
    history.Join(kRookieCup, *cup);
    EXPECT_EQ(net.lastData("chUpdateScore"), json({{"championshipID", kRookieCup}, {"score", 0}}));
    const json joined = listNow(net);
    EXPECT_EQ(net.count("chGetList"), before + 2) << "joining drops the cache";
    EXPECT_TRUE(entryOf(joined, kRookieCup)->contains("rank"));
    EXPECT_EQ((*entryOf(joined, kRookieCup))["num_people"], 21);

    net.advanceSeconds(1800);
    // The return value says that the score was sent, not that the server has taken it; the settle
    // below brings both the score and the rank request to an end.
    EXPECT_TRUE(client.PostBattleResult(kRookieCup, 500));
    std::int64_t rank = 0;
    client.GetRank(500, kRookieCup, [&](std::int64_t r) { rank = r; });
    net.settle();
    EXPECT_EQ(rank, 1);

    // The "Tops" tab of the open championship.
    net.gg().matchmaking["championshipInfo"] = *cup;
    json tops;
    net.model().opponents().GetOpponentList({{"battleType", "LG"},
                                             {"filterIndex", 1},
                                             {"championshipID", kRookieCup},
                                             {"level", 12},
                                             {"myScore", 500}},
                                            [&](const auto& l) { tops = l.value_or("absent"); });
    net.settle();
    ASSERT_TRUE(tops.is_array() && tops.size() == 9u) << tops;
    EXPECT_EQ(tops[0]["bYourself"], true);
    EXPECT_EQ(tops[0]["_score"], 500);
    EXPECT_EQ(tops[0]["_rank"], 1);
    EXPECT_EQ(history.GetRank(kRookieCup), 1) << "the player's rank went to the history";
    EXPECT_EQ(net.model().player().rankRefreshCountdown(), 600);

    // The end lay 1800 s ahead, so this is 60 s past it. Exactly 60 s still count as open and one
    // more second does not, hence the single step further down.
    net.advanceSeconds(1800 + 60);
    EXPECT_FALSE(client.checkIfExpired(kRookieCup)) << "60 s after the end";
    EXPECT_TRUE(joinNow(net, kRookieCup));
    net.advanceSeconds(1);
    // The journal length before the refused calls. The checks for expiry, joining and posting all
    // have to be answered without adding to it.
    const auto sent = net.server->journal().size();
    EXPECT_TRUE(client.checkIfExpired(kRookieCup));
    EXPECT_FALSE(joinNow(net, kRookieCup));
    EXPECT_FALSE(client.PostBattleResult(kRookieCup, 600));
    EXPECT_EQ(net.server->journal().size(), sent) << "nothing is sent for an expired championship";
    EXPECT_TRUE(client.checkIfExpired(42)) << "an id the list lacks";

    json results = "none";
    client.GetFinalResult({kRookieCup, 42}, [&](const auto& r) { results = r.value_or("absent"); });
    net.settle();
    EXPECT_EQ(net.lastData("chGetRankAndScores"), json({{"championshipIDs", {kRookieCup, 42}}}));
    ASSERT_EQ(results.size(), 1u) << "the server knows no championship 42: " << results;
    EXPECT_EQ(results[0]["rank"], 1);
    EXPECT_EQ(results[0]["score"], 500) << "joining again took no points away";
    EXPECT_EQ(results[0]["num_people"], 21);
    // An empty list of ids calls back at once, so no settle is needed before the check.
    client.GetFinalResult({}, [&](const auto& r) { results = r.value_or("absent"); });
    EXPECT_EQ(results, "absent") << "no id, no request";
    EXPECT_EQ(net.count("chGetRankAndScores"), 1u);
}

TEST(Championship, AListIsReadFromItsOwnReplyAndConvertedOnce) {
    GameNet net;
    auto& client = net.model().championship();
    // The server speaks in milliseconds. The list divides by 1000 once, on arrival, and the rest
    // of the client works in seconds.
    const std::int64_t expireMs = (net.now() + 600) * 1000;
    int calls = 0;
    net.server->registerCommand("chGetList", [&](const CommandRequest&) {
        if (++calls > 1) return CommandReply{}; // "ok" without a list
        return CommandReply{
            .messages = {{"CHAMPIONSHIPLIST",
                          {{{"id", kRookieCup}, {"expire", expireMs}, {"entryFee", {{"gold", 2}}}}}}}};
    });
    EXPECT_EQ(listNow(net)[0]["expire"], expireMs / 1000);
    client.ClearCache();
    // An accepted reply without a list gives no list, and the one received earlier is not handed
    // out in its place. The fee and the expiry below still come from that earlier list, as
    // clearing the cache only makes the next list ask again.
    EXPECT_EQ(listNow(net), "absent");
    EXPECT_EQ(client.GetFee(kRookieCup), json({{"gold", 2}}));
    // A second division by 1000 would put the end decades in the past, and the championship would
    // count as expired.
    EXPECT_FALSE(client.checkIfExpired(kRookieCup)) << "still in seconds, not divided again";
    net.gg().gameValues["_playerAccoutStatus"] = 1;
    EXPECT_EQ(listNow(net), "absent");
    std::int64_t rank = 0;
    client.GetRank(1, kRookieCup, [&](std::int64_t r) { rank = r; });
    // The refusal comes at once with a rank of -1, so again there is no settle before the check.
    EXPECT_EQ(rank, -1);
    EXPECT_EQ(calls, 2) << "a locked account asks nothing";
}

// The points a win is worth in a championship list: competition ranks, the rank bonus and the level bonus.
TEST(Championship, OpponentsAreWorthPointsByRankAndLevel) {
    GameNet net;
    net.model().player().LoadPlayerFromHDD();
    auto& history = *net.model().player().record().championships;
    history.Join(kRookieCup, {{"id", kRookieCup}});
    const std::string me = net.serverUid();
    json served;
    // The handler refers to the served list instead of copying it, so each row below only has to
    // replace that list before it asks.
    net.server->registerCommand("chGetOpponentList", [&](const CommandRequest&) {
        return CommandReply{.messages = {{"OPPONENTLIST", served}}};
    });
    auto fighter = [](const std::string& uid, int score, int level = 20) {
        return json{{"uid", uid}, {"_score", score}, {"_level", level}};
    };
    const json rankBonus = {{"rankbonus", {10, 6, 3, 1}}};
    const json levelBonus = {{"levelbonus", {{{"<", -5}, {"point", -1}}, {{">=", 5}, {"point", 2}}}}};
    struct Row {
        const char* what;
        json fighters;
        int tab;
        json extra;
        double multiplier;
        std::vector<int> points;
        std::vector<bool> higher;
    };
    // A win over a fighter of equal or higher score is worth 4 points and over a lower one 2. In
    // the second row the leader, ranked above the player, is worth 8 with the rank bonus, while
    // the equal and the lower fighter keep 4 and 2. For the level bonus the player is at level 20
    // and the answer comes sorted by score: level 26 is 6 above and gives 4 + 2 = 6, level 20
    // gives 4, and level 12 is 8 below and gives 4 - 1 = 3.
    const Row rows[] = {
        {"player second",
         {fighter("a", 50), fighter(me, 40), fighter("b", 40), fighter("c", 30)},
         1,
         json::object(),
         1,
         {4, 4, 4, 2},
         {true, true, true, false}},
        {"player second, rank bonus",
         {fighter("a", 50), fighter(me, 40), fighter("b", 40), fighter("c", 30)},
         1,
         rankBonus,
         1,
         {8, 4, 4, 2},
         {true, true, true, false}},
        {"player first, rank bonus, x3",
         {fighter(me, 50), fighter("a", 40), fighter("b", 40), fighter("c", 30)},
         1,
         rankBonus,
         3,
         {12, 4, 4, 6},
         {true, false, false, false}},
        {"higher tab, level bonus",
         {fighter("a", 30, 12), fighter("b", 50, 26), fighter("c", 40, 20)},
         2,
         levelBonus,
         1,
         {6, 4, 3},
         {true, true, true}},
        {"lower tab", {fighter("a", 10), fighter("b", 20)}, 3, json::object(), 1, {2, 2}, {false, false}},
    };
    for (const auto& row : rows) {
        served = row.fighters;
        net.gg().matchmaking["championshipInfo"] = {{"extra_params", row.extra}};
        net.gg().gameValues["eve_ChampionshipPoint_multiplier"] = row.multiplier;
        json list;
        net.model().opponents().GetOpponentList(
            {{"battleType", "LG"}, {"filterIndex", row.tab}, {"championshipID", kRookieCup}, {"level", 20}},
            [&](const auto& l) { list = l.value_or("absent"); });
        net.settle();
        ASSERT_EQ(list.size(), row.points.size()) << row.what << list;
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i]["championship"]["point"], row.points[i]) << row.what << " " << i;
            EXPECT_EQ(list[i]["championship"]["higher"], row.higher[i]) << row.what << " " << i;
        }
        // Only the Tops tab carries ranks. Scores of 50, 40, 40 and 30 rank 1, 2, 2 and 4: the
        // shared place uses up the next one.
        if (row.tab == 1) {
            EXPECT_EQ(list[0]["_rank"], 1);
            EXPECT_EQ(list[2]["_rank"], 2) << "equal scores share a rank";
            EXPECT_EQ(list[3]["_rank"], 4);
        } else {
            EXPECT_FALSE(list[0].contains("_rank")) << row.what;
        }
    }
    EXPECT_EQ(net.lastData("chGetOpponentList")["filter"]["offset"], 0);
    // The third row, with the player first, set this rank; the two tabs after it leave it alone.
    EXPECT_EQ(history.GetRank(kRookieCup), 1) << "the last Tops list";
}

// The history is built directly on the fake environment, with no server or client, so what it
// writes can be counted by file name.
struct HistoryFixture : gametest::ModelFixture {
    game::ChampionshipHistoryMap history{env};
    const std::string file = "championships_tst_device.json";
};

TEST(ChampionshipHistory, OneEntryPerSeriesKeepsTheSeriesBests) {
    HistoryFixture f;
    auto& h = f.history;
    EXPECT_EQ(game::GetSeriesID(1010000229), 101);
    EXPECT_EQ(h.GetStats(1010000229), "notJoined");
    h.Join(1010000229, {{"name", "Rookie Cup"}, {"expire", 100}});
    EXPECT_EQ(h.GetList()["101"]["stats"], "joined");
    h.SetScore(1010000229, 40);
    h.SetScore(1010000229, 30);
    EXPECT_EQ(h.GetList()["101"]["maxScore"], 40) << "the best stays";
    // The highest rank is the smallest positive one seen, so 3 wins, and 0 and -1 do not count as
    // ranks. The current rank is simply the last one set, 7.
    for (int r : {5, 3, 0, -1, 7})
        h.SetRank(1010000229, r, 20);
    EXPECT_EQ(h.GetList()["101"]["highestRank"], 3);
    EXPECT_EQ(h.GetRank(1010000229), 7);
    // Numbers add up over the calls, while any other value counts as one piece: the glove object
    // and the type text both become 1.
    h.AddEarned(1010000229, {{"dollar", 100}, {"glove", {{"id", "rare_gloves"}}}, {"type", "rank"}});
    h.AddEarned(1010000229, {{"dollar", 400}});
    EXPECT_EQ(h.GetList()["101"]["earned"], json({{"dollar", 500}, {"glove", 1}, {"type", 1}}));
    // One join, two scores, five ranks and two earnings make 10, so even a call that improves no
    // best is written.
    EXPECT_EQ(f.storage.writesOf(f.file), 10) << "written after every change";

    // A later championship of the same series takes over the entry. Score and state start afresh,
    // while the best rank, the best score and the earnings carry over.
    h.Join(1010000230, {{"name", "Rookie Cup"}});
    const json entry = *h.GetInfo(1010000230);
    EXPECT_EQ(entry["score"], 0);
    EXPECT_EQ(entry["stats"], "joined");
    EXPECT_EQ(entry["highestRank"], 3);
    EXPECT_EQ(entry["maxScore"], 40);
    EXPECT_EQ(entry["earned"]["dollar"], 500);
    EXPECT_EQ(h.GetScore(1010000229), -1) << "the older championship of the series is gone";
    EXPECT_EQ(h.GetStats(1010000229), "notJoined");
    EXPECT_FALSE(h.GetInfo(1010000229));
    // The id no longer matches the entry of its series, so the call must not touch the newer
    // championship.
    h.SetStats(1010000229, "finished");
    EXPECT_EQ(h.GetStats(1010000230), "joined");
}

TEST(ChampionshipHistory, OlderFilesLoadInTodaysForm) {
    HistoryFixture f;
    // The load turns the numeric state 0 into "joined" and maxRank into highestRank, and drops a
    // best of -1, so that a missing key is the one sign of no result yet.
    f.storage.files[f.file] = {{"101", {{"id", 1010000229}, {"stats", 0}, {"maxRank", 2}, {"maxScore", -1}}},
                               {"102", {{"id", 1020000001}, {"stats", "awarded"}, {"highestRank", -1}}}};
    ASSERT_TRUE(f.history.load());
    EXPECT_EQ(f.history.GetStats(1010000229), "joined");
    EXPECT_EQ(f.history.GetList()["101"],
              json({{"id", 1010000229}, {"stats", "joined"}, {"highestRank", 2}}));
    EXPECT_FALSE(f.history.GetList()["102"].contains("highestRank"));
    // With the file gone the load reports failure and empties the list, instead of keeping the
    // entries loaded before.
    f.storage.files.clear();
    EXPECT_FALSE(f.history.load());
    EXPECT_EQ(f.history.GetList(), json::object());
}

} // namespace
