/*
 * Tests the cache of friends who play the game, which joins ids from the social network with
 * player data from the game server and stores both in one file. A forced or first init reads that
 * file, refreshes the parts that are missing or stale, and calls back even when a fetch fails; a
 * timer asks for more data later. The cache keeps two lists: all holds the known ids with a
 * priority, active holds the players among them, strongest first.
 */
#include "game/fbfriend.h"
#include "gamenet.h"

#include <gtest/gtest.h>

using gametest::GameNet;
using nlohmann::json;

namespace {

constexpr const char* kSocialId = "100000000000001";

// Three of the network's friends play the game, with these fighting powers.
struct SocialNet : GameNet {
    SocialNet() {
        const std::vector<std::pair<std::string, int>> players = {
            {"100000000000101", 300}, {"100000000000102", 100}, {"100000000000103", 200}};
        for (const auto& [fbid, fpi] : players) {
            const std::string uid = "android_" + fbid;
            // The first command stores the fighting power, the second ties the social id to the
            // same user. Friends are asked for by social id, so both are needed for a player to
            // show up with a power.
            board->run({.command = "updatePlayerInfo", .userId = uid, .data = {{"info", {{"_FPI", fpi}}}}});
            board->run({.command = "fbUpdateInfo", .userId = uid, .data = {{"fbid", fbid}}});
        }
    }
    std::size_t listRequests() {
        const auto& log = social().log();
        return std::count_if(log.begin(), log.end(),
                             [](const auto& l) { return l.starts_with("request me/friends"); });
    }
    support::Harness& h() { return app.h; }
    // The game's social network.
    platform::StandInSocialNetwork& social() {
        return dynamic_cast<platform::StandInSocialNetwork&>(app.game->platform().social());
    }
    std::string file() { return "fbfriends_" + std::string(kSocialId) + ".json"; }
    // Runs init and answers what it asked for: {list refresh, data refresh, ready}.
    std::tuple<bool, bool, bool> init(bool force = true) {
        // The counts are noted first, so a rise after init means that it sent a request of that
        // kind.
        const auto lists = listRequests(), data = count("fbGetActiveFriendList");
        bool ready = false;
        model().fbFriend().init(kSocialId, force, [&] { ready = true; });
        // The callback holds a reference to the local ready, so the answers are awaited here,
        // before it goes out of scope.
        settle();
        return {listRequests() > lists, count("fbGetActiveFriendList") > data, ready};
    }
    json active() {
        json out;
        model().fbFriend().GetFaceBookFriends([&](const json& l) { out = l; });
        return out;
    }
};

std::vector<std::string> fbidsOf(const json& list) {
    std::vector<std::string> out;
    for (const auto& e : list)
        out.push_back(e["fbData"]["fbid"]);
    return out;
}

TEST(FBFriend, AFreshCacheFetchesTheIdsThenTheStrongestFirst) {
    SocialNet net;
    EXPECT_EQ(net.active(), json::array()) << "before init";
    EXPECT_EQ(net.init(false), std::make_tuple(true, true, true));
    const json active = net.active();
    // The order follows _FPI, 300, 200, 100, and not the ids.
    EXPECT_EQ(fbidsOf(active),
              (std::vector<std::string>{"100000000000101", "100000000000103", "100000000000102"}));
    EXPECT_EQ(active[0]["uid"], "android_100000000000101");
    EXPECT_EQ(active[0]["_FPI"], 300);
    EXPECT_EQ(net.lastData("fbGetActiveFriendList")["fbids"].size(), 10u) << "NumberOfPlayerToFetchAtOnce";
    EXPECT_EQ(net.init(false), std::make_tuple(false, false, true)) << "later calls only answer";

    // The timer fetches the next ten, the least fetched first.
    const auto cache = net.model().fbFriend().cache();
    EXPECT_EQ(cache["all"]["list"].size(), 19u);
    EXPECT_EQ(cache["all"]["list"]["100000000000101"]["priority"], 1);
    EXPECT_EQ(cache["all"]["list"]["100000000000119"]["priority"], 0);
    net.advanceSeconds(3600);
    net.settle();
    // Ten of the 19 ids were asked for before, so nine are left for this request, the one ending
    // in 119 among them, and at least one id is asked for again.
    const json asked = net.lastData("fbGetActiveFriendList")["fbids"];
    EXPECT_EQ(asked.size(), 10u);
    EXPECT_NE(std::find(asked.begin(), asked.end(), "100000000000119"), asked.end());
    EXPECT_EQ(net.count("fbGetActiveFriendList"), 2u);
    EXPECT_EQ(net.active().size(), 3u);

    net.model().fbFriend().debug_ClearCache();
    EXPECT_EQ(
        *net.gg().json.load(net.file()),
        json({{"version", 2}, {"all", {{"list", json::object()}}}, {"active", {{"list", json::array()}}}}));
    EXPECT_EQ(net.init(false), std::make_tuple(true, true, true)) << "a cleared cache is filled again";
}

TEST(FBFriend, TheIdsAndTheDataAreFetchedWhenTheyHaveAged) {
    SocialNet net;
    const std::int64_t now = net.now();
    const json entry = {{"uid", "android_100000000000101"},
                        {"_FPI", 300},
                        {"fbData", {{"fbid", "100000000000101"}, {"fbname", "Aiko Sato"}}}};
    auto cacheFile = [&](json version, std::optional<std::int64_t> listAge,
                         std::optional<std::int64_t> dataAge) {
        json all = {{"list", {{"100000000000101", {{"priority", 3}}}}}};
        json active = {{"list", {entry}}};
        // An absent age leaves the time field out, which marks a list that was never fetched.
        if (listAge) all["time"] = now - *listAge;
        if (dataAge) active["time"] = now - *dataAge;
        return json{{"version", version}, {"all", all}, {"active", active}};
    };
    struct Row {
        const char* what;
        json file;
        bool list, data;
    };
    // Ids may be 86400 s old and data 3600 s; one second more makes them stale. Data without a
    // time brings back the ids as well. Version 1 costs a fetch of the ids only, version 0 a fetch
    // of both.
    const Row rows[] = {
        {"no file", nullptr, true, true},
        {"both young", cacheFile(2, 100, 100), false, false},
        {"the ids at their age limit", cacheFile(2, 86400, 3600), false, false},
        {"the ids stale", cacheFile(2, 86401, 100), true, false},
        {"the data stale", cacheFile(2, 100, 3601), false, true},
        {"both stale", cacheFile(2, 86401, 3601), true, true},
        {"never any data", cacheFile(2, 100, std::nullopt), true, true},
        {"the first version", cacheFile(1, 100, 100), true, false},
        {"no version", cacheFile(0, 100, 100), true, true},
    };
    for (const auto& row : rows) {
        if (row.file.is_null())
            net.h().files().remove(net.file(), platform::BaseDirectory::Documents);
        else
            net.gg().json.save(net.file(), row.file);
        // This init is forced: one net serves all the rows, and an unforced init after the first
        // only answers, so the row's file would go unread.
        EXPECT_EQ(net.init(), std::make_tuple(row.list, row.data, true)) << row.what;
        EXPECT_TRUE(net.model().fbFriend().refreshArmed()) << row.what;
    }
    net.gg().json.save(net.file(), cacheFile(1, 100, 100));
    net.init();
    EXPECT_EQ(net.active()[0], entry) << "the first version keeps its data";

    // A friend who no longer plays leaves both lists when the ids are fetched again.
    json gone = cacheFile(2, 86401, 100);
    gone["all"]["list"]["100000000000120"] = {{"priority", 1}};
    gone["active"]["list"].push_back(
        {{"uid", "android_x"}, {"_FPI", 900}, {"fbData", {{"fbid", "100000000000120"}}}});
    net.gg().json.save(net.file(), gone);
    net.init();
    EXPECT_EQ(fbidsOf(net.active()), std::vector<std::string>{"100000000000101"});
    EXPECT_FALSE(net.model().fbFriend().cache()["all"]["list"].contains("100000000000120"));
    EXPECT_EQ(net.model().fbFriend().cache()["all"]["list"]["100000000000101"]["priority"], 3) << "kept";
}

TEST(FBFriend, ASocialNetworkThatAnswersNothingStillLetsTheScreenGoOn) {
    SocialNet net;
    // The login fails, so no list request goes out, and without ids there is nothing to ask the
    // server for. The callback must still come.
    net.social().scriptLogin(platform::LoginOutcome::Error);
    EXPECT_EQ(net.init(false), std::make_tuple(false, false, true)) << "no ids, no data, but an answer";
    EXPECT_EQ(net.active(), json::array());
    net.server->addFault(
        {.fault = gameserver::Fault::ServerError, .times = 3, .command = "fbGetActiveFriendList"});
    // The scripted login error is used up, so this init does get the ids, and the data request is
    // the part that fails.
    EXPECT_EQ(net.init(), std::make_tuple(true, true, true)) << "the server failed the data";
    EXPECT_TRUE(net.model().fbFriend().refreshArmed()) << "and is asked again later";
}

} // namespace
