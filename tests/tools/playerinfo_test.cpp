/*
 * Sends fighters from a client to a loopback server and reads them back from the store that
 * registerPlayerInfo() returns. The store keeps each upload, but latest() gives only the newest of
 * a user.
 */
#include "gameserver/playerinfo.h"
#include "lib/gameserver.h"
#include "support/harness.h"
#include "support/loopbackgame.h"

#include <gtest/gtest.h>

using nlohmann::json;

TEST(LoopbackPlayerInfo, KeepsTheNewestFighterOfEachUser) {
    support::Harness h;
    support::LoopbackClient loopback(h, "Android_Ken");
    const auto store = gameserver::registerPlayerInfo(*loopback.server);
    auto& client = loopback.client;
    std::vector<json> results;
    const auto post = [&](const json& info) {
        client.send("updatePlayerInfo", json{{"info", info}, {"latestMailIhave", 0}, {"bGetMail", true}},
                    [&](const auto& result, const auto&) { results.push_back(result.value_or(json())); });
    };
    post({{"name", "Ken"}, {"_level", 1}});
    post({{"name", "Ken"}, {"_level", 2}});
    client.debugSendMessage("android_ryu", "updatePlayerInfo", json{{"info", {{"name", "Ryu"}}}}, {});
    // Waits for both: the upload for android_ryu has no callback, so only the store shows that it
    // arrived. Ken's two and Ryu's one make three.
    ASSERT_TRUE(h.framesUntil([&] { return results.size() == 2 && store->uploads().size() == 3; }));

    EXPECT_EQ(results, (std::vector<json>{"ok", "ok"}));
    // The client signed in as "Android_Ken", yet the store is asked in lower case.
    EXPECT_EQ(store->latest("android_ken"), (json{{"name", "Ken"}, {"_level", 2}}));
    EXPECT_EQ(store->latest("android_ryu"), (json{{"name", "Ryu"}}));
    EXPECT_FALSE(store->latest("android_nobody"));
}
