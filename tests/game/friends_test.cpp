/*
 * Checks the friends list against a test server and a clock that the tests move forward: who may
 * join in which class, when a VIP can be sparred with, and when fighters are fetched and saved. A
 * test starts from a new GameNet, but within it the list, the clock and the count of server calls
 * build up, so the steps depend on their order. net.settle lets requests finish before their
 * result is read.
 */
#include "game/friends.h"
#include "gamenet.h"

#include <gtest/gtest.h>

using gameserver::Fault;
using gametest::GameNet;
using nlohmann::json;

namespace {

constexpr const char* kMe = "android_me";

TEST(Friends, EachClassHasItsLimitAndThePlayerIsNoFriend) {
    GameNet net;
    auto& friends = net.model().friends();
    struct Row {
        const char* what;
        std::string uid;
        std::int64_t stats, maxFriends, maxVIPs;
        int result;
    };
    // The rows run in order against one list, so accepted friends stay and count for later rows.
    std::vector<Row> rows = {
        {"own uid, friend", kMe, 1, 10, 16, -3}, {"own uid, VIP", kMe, 4, 10, 16, -3},
        {"no friend slots", "f1", 1, 0, 16, -2}, {"no friend slots, class 3", "f1", 3, 0, 16, -2},
        {"a friend", "f1", 2, 10, 16, 0},
    };
    // Sixteen VIPs fit although maxFriends is 0, so class 4 is measured against maxVIPs alone.
    for (int i = 1; i <= 16; ++i)
        rows.push_back({"VIP", "v" + std::to_string(i), 4, 0, 16, 0});
    rows.push_back({"the 17th VIP", "v17", 4, 0, 16, -2});
    // z is refused despite 10 friend slots, because 16 VIPs fill the 16 places. f1 is already in
    // the list and may move to class 4 beyond the limit, which makes 17, so z passes later with
    // 18.
    rows.push_back({"class 0 needs VIP room", "z", 0, 10, 16, -2});
    rows.push_back({"an existing friend becomes a VIP beyond the limit", "f1", 4, 0, 16, 0});
    rows.push_back({"class 0 with VIP room", "z", 0, 10, 18, 0});
    for (const auto& r : rows)
        EXPECT_EQ(friends.UpdateFriendList(r.uid, r.stats, kMe, r.maxFriends, r.maxVIPs), r.result) << r.what;
    EXPECT_EQ(friends.GetNumActiveVIPs(), 17);
    EXPECT_EQ(friends.GetNumActiveFriends(), 0) << "class 0 counts in no class";
    EXPECT_FALSE(friends.GetNumActiveVIPs(1, 17));
    EXPECT_EQ(friends.friendsList_updated(), -1) << "a new VIP flags a refresh";
    EXPECT_EQ(friends.GetFriendStats()["z"], json({{"stats", 0}}));
    // The list now has 18 entries, f1, v1 to v16 and z, of which the filter names 17.
    EXPECT_EQ(friends.GetFriendsFilter()["friends"].size(), 17u);
}

TEST(Friends, AVipCanBeSparredWithOnceADay) {
    GameNet net;
    auto& friends = net.model().friends();
    friends.UpdateFriendList("vip", 4, kMe, 10, 16);
    friends.UpdateFriendList("pal", 2, kMe, 10, 16);
    EXPECT_TRUE(friends.CanSparWith("vip"));
    EXPECT_FALSE(friends.CanSparWith("pal"));
    EXPECT_FALSE(friends.CanSparWith("nobody"));
    // Sparring with an unknown uid must not create an entry for it.
    friends.DoneSparring("nobody");
    EXPECT_FALSE(friends._GetList().contains("nobody"));
    friends.DoneSparring("vip");
    EXPECT_FALSE(friends.CanSparWith("vip"));
    // 86399 + 1 seconds make one day, and sparring is allowed again at the limit itself, not just
    // after it.
    net.advanceSeconds(86399);
    EXPECT_FALSE(friends.CanSparWith("vip"));
    net.advanceSeconds(1);
    EXPECT_TRUE(friends.CanSparWith("vip")) << "at exactly a day";
}

TEST(Friends, TheDailySyncBringsTheFightersAndTheFileKeepsThem) {
    GameNet net;
    auto& player = net.model().player();
    auto& friends = net.model().friends();
    player.LoadPlayerFromHDD();
    friends.UpdateFriendList("1", 4, kMe, 10, 16);
    friends.UpdateFriendList("2", 2, kMe, 10, 16);
    friends.UpdateFriendList("3", 1, kMe, 10, 16);
    std::vector<bool> answers;
    // Returns the latest answer, so settle must run first: back() on an empty vector is undefined,
    // and an older answer would hide a late one.
    auto sync = [&] {
        friends.SyncFriendsList([&](bool ok) { answers.push_back(ok); });
        net.settle();
        return answers.back();
    };
    EXPECT_FALSE(sync()) << "the start-up holds the lock";
    EXPECT_EQ(friends.friendsList_updated(), -1);
    EXPECT_EQ(net.count("mmGetFriends"), 0u);

    player.LockSavingToHDD(0);
    ASSERT_TRUE(sync());
    EXPECT_EQ(net.lastData("mmGetFriends"), json({{"filter", {{"friends", {"1", "2", "3"}}}}}));
    const json& list = friends._GetList();
    const json& vip = list["1"]["data"];
    for (const char* key : {"name", "uid", "_level", "ai", "team", "fightingSkills", "physicalData"})
        EXPECT_TRUE(vip.contains(key)) << key;
    EXPECT_FALSE(vip.contains("asApprentice")) << "a VIP's data is a snapshot";
    EXPECT_EQ(list["2"]["data"]["IamAnApprentice"], false);
    EXPECT_FALSE(list["2"]["data"].contains("sellingPrice"));
    EXPECT_TRUE(list["3"].contains("data"));

    EXPECT_FALSE(sync()) << "once a day";
    net.advanceSeconds(86399);
    EXPECT_FALSE(sync());
    net.advanceSeconds(1);
    // One sync uses up the three faults, so the calls add up to 1 success, 3 failures and 1
    // success, the 5 counted below. Syncs refused for being too early send nothing.
    net.server->addFault({.fault = Fault::ServerError, .times = 3, .command = "mmGetFriends"});
    EXPECT_FALSE(sync()) << "the server failed";
    net.advanceSeconds(299);
    EXPECT_FALSE(sync());
    net.advanceSeconds(1);
    EXPECT_TRUE(sync()) << "300 s after a failed one";
    EXPECT_EQ(net.count("mmGetFriends"), 5u);

    // A new friend has no fighter yet: the list is fetched at once.
    friends.UpdateFriendList("4", 3, kMe, 10, 16);
    std::optional<json> fighters;
    friends.GetFriendsList([&](const auto& l) { fighters = l; });
    net.settle();
    ASSERT_TRUE(fighters);
    EXPECT_EQ(fighters->size(), 4u);
    EXPECT_EQ(net.count("mmGetFriends"), 6u);

    // The friends of class 2 and 4 lend skills; the frame writes the map.
    net.app.frames(1);
    const auto file = net.gg().json.load("friends_" + net.uid() + ".json");
    ASSERT_TRUE(file);
    EXPECT_EQ((*file)["friends"].size(), 4u);
    EXPECT_EQ((*file)["friendsList_updated"], net.now());
    std::int64_t lent = 0;
    for (const auto& [skill, v] : friends._GetFightingSkills())
        lent += v;
    EXPECT_GT(lent, 0);
    EXPECT_EQ(json(friends._GetFightingSkills()), (*file)["_fightingSkills"]);

    friends.LoadFromHDD();
    EXPECT_EQ(friends._GetList()["1"]["data"]["uid"], "1");
    player.LockSavingToHDD(1);
    friends.UpdateFriendList("5", 1, kMe, 10, 16);
    // Set to a text first, so the null expected below proves that the callback ran, and did so
    // without settle.
    fighters = json("none");
    friends.GetFriendsList([&](const auto& l) { fighters = l; });
    EXPECT_EQ(fighters, json()) << "no sync while locked, and a friend still has no fighter";
}

} // namespace
