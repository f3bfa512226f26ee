/*
 * Runs the opponent lookups against a game server living inside the test process. A test calls the
 * opponents model with a callback, and net.settle() then lets the queued exchange finish. Answers
 * given within the call need no settle, and several tests rely on that to tell a local answer from
 * a fetched one. Sent requests are read back through lastData and count, while the paging cursor
 * and the cache file are state that one request leaves for the next.
 */
#include "game/opponents.h"
#include "gamenet.h"
#include "modelfakes.h"

#include <gtest/gtest.h>

using gameserver::CommandReply;
using gameserver::CommandRequest;
using gameserver::Fault;
using gametest::GameNet;
using nlohmann::json;

namespace {

// The filter the facade builds for a street-fight tab: 1 "Higher", 2 "Mid", 3 "Lower".
json streetTab(int level, int tab) {
    // Tab 1 gives an offset of 4, tab 2 of 0 and tab 3 of -4. With a range of 2 on either side,
    // level 12 on tab 1 centres on 16 and asks for 14 to 18.
    return {{"battleType", "SF"}, {"level", level},     {"levelOffset", 4 - 4 * (tab - 1)},
            {"range", 2},         {"filterIndex", tab}, {"rivals", json::array()}};
}

// Asks and waits for the answer; "absent" when the callback got none, "none" when it was never called.
json ask(GameNet& net, const json& filter) {
    json answer = "none";
    net.model().opponents().GetOpponentList(
        filter, [&](const std::optional<json>& list) { answer = list ? *list : json("absent"); });
    net.settle();
    return answer;
}

// Keeps the order of the list, so comparisons check order as well as content.
std::vector<std::string> uidsOf(const json& list) {
    std::vector<std::string> out;
    for (const auto& r : list)
        out.push_back(r["uid"]);
    return out;
}

// The window is level plus offset, widened by the range on both sides and then fitted into levels
// 1 to 300. The table loop ignores the answers; the filter that reached the server is what counts.
TEST(Opponents, LevelWindowsFollowThePlayersLevelAndTab) {
    GameNet net;
    json rivalsTab = {{"battleType", "SF"}, {"level", 12},         {"levelOffset", -300}, {"range", 600},
                      {"filterIndex", 0},   {"bOnlyRivals", true}, {"rivals", {"1", "2"}}};
    // The news feed asks for one fighter by user id, without a window.
    json news = {{"battleType", "News"}, {"level", 12}, {"bOnlyRivals", true}, {"rivals", {"3"}}};
    struct Row {
        const char* what;
        json filter;
        int levelMin, levelMax;
    };
    // At level 2 the Lower tab works out to -4 to 0 and is lifted to 1 to 2. At 299 the Higher tab
    // gives 301 to 305; just the upper end is cut, which leaves an empty window. The rivals tab
    // spans -888 to 312 and becomes 1 to 300. The news filter names neither offset nor range and
    // gets 5 levels on either side of 12.
    const Row rows[] = {
        {"Higher at 12", streetTab(12, 1), 14, 18},
        {"Mid at 12", streetTab(12, 2), 10, 14},
        {"Lower at 12", streetTab(12, 3), 6, 10},
        {"Lower at 2", streetTab(2, 3), 1, 2},
        {"Higher at 299", streetTab(299, 1), 301, 300},
        {"Rivals at 12", rivalsTab, 1, 300},
        {"News at 12", news, 7, 17},
    };
    for (const auto& row : rows) {
        ask(net, row.filter);
        const json sent = net.lastData("mmGetOpponents");
        EXPECT_EQ(sent["filter"]["level_min"], row.levelMin) << row.what;
        EXPECT_EQ(sent["filter"]["level_max"], row.levelMax) << row.what;
    }
    // Asked again because the last table row was the news filter. For rivals the request starts at
    // offset 0 and its maximum is the number of ids, here 2.
    ask(net, rivalsTab);
    const json sent = net.lastData("mmGetOpponents");
    EXPECT_EQ(sent["filter"]["offset"], 0);
    EXPECT_EQ(sent["max"], 2);
    EXPECT_EQ(sent["filter"]["rivals"], json({"1", "2"}));
    EXPECT_EQ(uidsOf(ask(net, rivalsTab)), (std::vector<std::string>{"1", "2"}));
}

// Walks offsets 0, 9 and 18 and then 0 again. A page shows 9 fighters and moves the cursor by 9,
// until a reply that signals the end puts it back to 0.
TEST(Opponents, PagesWalkTheWindowWithOneCursorAndStartAgainWhenTheServerSaysSo) {
    GameNet net(std::make_shared<gametest::FewBots>(5)); // 25 fighters in every window of five levels
    auto& opponents = net.model().opponents();
    auto offsetSent = [&] { return net.lastData("mmGetOpponents")["filter"]["offset"]; };

    const json first = ask(net, streetTab(12, 2));
    EXPECT_EQ(offsetSent(), 0);
    ASSERT_EQ(first.size(), 9u);
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end(),
                               [](const json& a, const json& b) { return a["_level"] < b["_level"]; }));
    EXPECT_TRUE(first[0].contains("ai"));
    EXPECT_EQ(ask(net, streetTab(12, 1)).size(), 9u) << "another tab";
    EXPECT_EQ(offsetSent(), 9) << "one cursor for every tab";
    EXPECT_EQ(ask(net, streetTab(12, 2)).size(), 9u) << "the server sent 10: the end of the window";
    EXPECT_EQ(offsetSent(), 18);
    EXPECT_EQ(opponents.pagingCursor(), 0);
    EXPECT_EQ(uidsOf(ask(net, streetTab(12, 2))), uidsOf(first));
    EXPECT_EQ(offsetSent(), 0);

    // Counted before the empty rivals request, so the later total of three more also proves that
    // this request sent nothing.
    const auto requests = net.count("mmGetOpponents");
    json noRivals = {
        {"battleType", "SF"}, {"filterIndex", 0}, {"bOnlyRivals", true}, {"rivals", json::array()}};
    json answer = "none";
    // No settle comes between call and check: with no rivals to look up, the callback gets an
    // empty list inside the call and the returned id is empty.
    EXPECT_FALSE(
        opponents.GetOpponentList(noRivals, [&](const auto& list) { answer = list.value_or("absent"); }));
    EXPECT_EQ(answer, json::array()) << "at once";
    // Three faults use up the three attempts. The cursor stays at 9, where the last successful
    // page left it, so a failure skips no fighters.
    net.server->addFault({.fault = Fault::ServerError, .times = 3, .command = "mmGetOpponents"});
    EXPECT_EQ(ask(net, streetTab(12, 2)), "absent");
    EXPECT_EQ(net.count("mmGetOpponents"), requests + 3) << "sent three times, then given up";
    EXPECT_EQ(opponents.pagingCursor(), 9);
}

// Records as an older server could send them, private fields and old shapes included.
const json kUploads = json::array({
    {{"uid", "p1"},
     {"name", "Old Upload"},
     {"_level", 5},
     {"dollar", 5000},
     {"gold", 30},
     {"gold_real", 3},
     {"winlose", {{"SF", {{"win", 4}}}}},
     {"_nMaxFriends", 10},
     {"rageDrink", 2},
     {"HPDrink", 1},
     {"playSec", 3600},
     {"fb_id", "100000000000101"},
     {"fcode", "abcdefghj"},
     {"achievements", {{"trophies", json::object()}}},
     {"rankTitle", "3rd_kyu"},
     {"fightingSkills", {{"self", {{"Boxing", 10}}}}},
     {"physicalData",
      {{"Stamina", 400}, {"Standing Strength", 40}, {"Ground Strength", 30}, {"Defense", 20}}}},
    {{"uid", "p2"}, {"name", "Unknown Title"}, {"rankTitle", "Nonesuch"}},
    {{"name", "No Id"}},
});

TEST(Opponents, RecordsArriveWithoutPrivateFieldsInTodaysShape) {
    GameNet net;
    net.server->registerCommand("mmGetOpponents", [](const CommandRequest&) {
        return CommandReply{.messages = {{"OPPONENTLIST", kUploads}}};
    });
    json answer;
    net.model().opponents().GetOpponentsByUIDs({"p1", "p2", "x"}, [&](const auto& list) { answer = *list; });
    net.settle();
    ASSERT_EQ(uidsOf(answer), (std::vector<std::string>{"p1", "p2"})) << "a record without uid never arrives";
    const json& p1 = answer[0];
    for (const char* gone : {"dollar", "gold", "gold_real", "winlose", "_nMaxFriends", "rageDrink", "HPDrink",
                             "playSec", "fb_id", "fcode", "rankTitle"})
        EXPECT_FALSE(p1.contains(gone)) << gone;
    struct Check {
        const char* pointer;
        json expected;
    };
    // The title 3rd_kyu turns into rank 8. The flat physicalData moves under self and gains an
    // empty bonus, while fightingSkills already had self and just gains the bonus.
    const Check checks[] = {
        {"/rank", 8},
        {"/name", "Old Upload"},
        {"/achievements", {{"trophies", json::object()}}},
        {"/fightingSkills/bonus", json::object()},
        {"/physicalData",
         {{"self", {{"Stamina", 400}, {"Standing Strength", 40}, {"Ground Strength", 30}, {"Defense", 20}}},
          {"bonus", json::object()}}},
    };
    for (const auto& c : checks)
        EXPECT_EQ(p1.at(json::json_pointer(c.pointer)), c.expected) << c.pointer;
    EXPECT_EQ(answer[1]["rank"], 1) << "a title no row holds";
    const json touch = gametest::dataTable("touch");
    for (const auto& r : answer) {
        const auto rows = {touch["1"], touch["2"], touch["3"], touch["4"]};
        EXPECT_NE(std::find(rows.begin(), rows.end(), r["ai"]), rows.end()) << "a numbered tap-timing row";
    }
}

TEST(Opponents, EachAnswerReadsItsOwnReply) {
    GameNet net;
    int calls = 0;
    net.server->registerCommand("mmGetOpponents", [&calls](const CommandRequest&) {
        // The second reply says "ok" and carries no list.
        return ++calls == 1 ? CommandReply{.messages = {{"OPPONENTLIST", kUploads}}} : CommandReply{};
    });
    // ask settles before it returns, so requests and replies pair up in order. Of the three
    // records, the one without uid is dropped.
    EXPECT_EQ(ask(net, streetTab(5, 2)).size(), 2u);
    EXPECT_EQ(ask(net, streetTab(5, 2)), "absent") << "not the list of the reply before";
}

// Clock in seconds from the start: fighters 1 and 2 are stored at 0 and fighter 3 at 10000. At
// 18000 the first two are exactly at the limit and still served; at 18001 they are stale, while 3
// is 8001 s old. At 28001 fighter 3 has passed the limit too.
TEST(Opponents, FightersByUserIdLiveFiveHoursInTheCacheFile) {
    GameNet net;
    auto& opponents = net.model().opponents();
    const std::string file = "opponents_" + net.uid() + ".json";
    json answer;
    auto fetch = [&](std::vector<json> ids) {
        // Null marks a callback that has not run, which is why an absent list is stored as a
        // string instead.
        answer = nullptr;
        auto id =
            opponents.GetOpponentsByUIDs(ids, [&](const auto& list) { answer = list.value_or("absent"); });
        const bool answeredAtOnce = !answer.is_null();
        net.settle();
        EXPECT_EQ(answeredAtOnce, !id) << "an answer within the call sends nothing";
        return uidsOf(answer);
    };
    using Ids = std::vector<std::string>;
    EXPECT_EQ(fetch({"2", "1"}), (Ids{"2", "1"}));
    EXPECT_EQ(net.count("mmGetOpponents"), 1u);
    const json aiOf1 = answer[1]["ai"];
    net.advanceSeconds(10000);
    EXPECT_EQ(fetch({"3"}), (Ids{"3"}));
    net.advanceSeconds(8000);
    EXPECT_EQ(fetch({"1", "2"}), (Ids{"1", "2"})) << "18000 s after: still fresh";
    EXPECT_EQ(net.count("mmGetOpponents"), 2u);
    EXPECT_EQ(answer[0]["ai"], aiOf1) << "a cached fighter keeps its tap timing";

    net.advanceSeconds(1);
    EXPECT_EQ(fetch({"3"}), (Ids{"3"}));
    EXPECT_EQ(net.count("mmGetOpponents"), 2u);
    EXPECT_EQ(net.gg().json.load(file)->size(), 1u) << "the stale entries left the file";

    net.advanceSeconds(10000); // the entry of 3 is 18001 s old
    net.server->addFault({.fault = Fault::ServerError, .times = 3, .command = "mmGetOpponents"});
    EXPECT_EQ(fetch({"3", "9"}), (Ids{"3"})) << "a failed request answers what the file holds, stale or not";
    EXPECT_EQ(net.lastData("mmGetOpponents")["filter"], json({{"level_min", 1},
                                                              {"level_max", 300},
                                                              {"offset", 0},
                                                              {"bOnlyRivals", true},
                                                              {"rivals", {"3", "9"}}}));
}

TEST(Opponents, APlayerIdFindsOthersButNeverThePlayer) {
    GameNet net;
    net.gg().uid._Debug_SetSuffix("_QA");
    support::configureClient(net.gg().GameServer, *net.server, net.uid());
    auto& po = net.gg().postOffice;
    auto& opponents = net.model().opponents();
    // The player and a rival have uploaded their fighters and have friend codes.
    po.PostCurrentStats({{"name", "Me"}, {"uid", net.uid()}, {"_level", 3}, {"dollar", 10}}, [](bool) {});
    std::optional<std::string> myCode;
    po.GetFrinedCode([&](const auto& code) { myCode = code; });
    net.settle();
    net.pool->upload("android_rival", {{"name", "Rival"}, {"_level", 4}, {"gold", 99}});
    const auto rivalCode =
        net.board->run({.command = "getFriendCode", .userId = "android_rival"}).messages.at(0).value;
    ASSERT_TRUE(myCode);
    EXPECT_NE(net.uid(), net.serverUid()) << "the device's id holds capitals, the server's copy does not";

    // Puts fighter 1 in the cache file before the code lookups, so the later check can show that
    // they add to the file instead of replacing it.
    opponents.GetOpponentsByUIDs({"1"}, {});
    std::optional<json> found = json("none");
    opponents.GetOpponentByPlayerID(*myCode, "SC", [&](const auto& r) { found = r; });
    net.settle();
    // Since found began as "none", an empty value proves the callback ran. The player is
    // recognised although the two ids differ in capitals.
    EXPECT_EQ(found, std::nullopt);

    opponents.GetOpponentByPlayerID(rivalCode.get<std::string>(), "SC", [&](const auto& r) { found = r; });
    net.settle();
    ASSERT_TRUE(found);
    EXPECT_EQ((*found)["name"], "Rival");
    EXPECT_FALSE(found->contains("gold"));
    const auto cache = net.gg().json.load("opponents_" + net.uid() + ".json");
    ASSERT_TRUE(cache);
    EXPECT_TRUE(cache->contains("1") && cache->contains("android_rival"))
        << "the lookup keeps the other entries";

    opponents.GetOpponentByPlayerID("zzzzzzzzz", "SC", [&](const auto& r) { found = r; });
    net.settle();
    EXPECT_EQ(found, std::nullopt) << "a code nobody holds";
}

TEST(Opponents, ALockedAccountAsksNothing) {
    GameNet net;
    auto& opponents = net.model().opponents();
    net.gg().gameValues["_playerAccoutStatus"] = 1;
    std::vector<json> answers;
    auto keep = [&](const std::optional<json>& v) { answers.push_back(v.value_or("absent")); };
    EXPECT_FALSE(opponents.GetOpponentList(streetTab(12, 2), keep));
    EXPECT_FALSE(opponents.GetOpponentByPlayerID("abcdefghj", "SC", keep));
    opponents.GetFriendsList({{"friends", {"1"}}}, std::nullopt, keep);
    // Compared before settle, so these answers came within the calls. The settle afterwards gives
    // a stray request the chance to show up in the journal.
    EXPECT_EQ(answers, (std::vector<json>{json::array(), "absent", json::array()}));
    net.settle();
    EXPECT_TRUE(net.server->journal().empty());
    EXPECT_EQ(opponents.pagingCursor(), 0);
}

} // namespace
