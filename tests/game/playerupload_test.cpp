#include "game/player.h"
#include "gameserver/playerinfo.h"
#include "lib/gameserver.h"
#include "playerfixture.h"
#include "support/harness.h"
#include "support/loopbackgame.h"

#include <gtest/gtest.h>

using gameserver::Fault;
using nlohmann::json;

TEST(PlayerUpload, TheFighterGoesUpOncePerChangeAndAgainAfterARefusal) {
    support::Harness h;
    support::LoopbackClient loopback(h);
    auto& server = loopback.server;
    const auto uploads = gameserver::registerPlayerInfo(*server);
    game::GameServerPlayerRequests requests{loopback.client};

    gametest::PlayerFixture f;
    f.requests = &requests;
    f.sessionFile() = {{"name", "Ken"}};
    auto& p = f.started();
    const auto count = [&] { return uploads->uploads().size(); };
    const auto settle = [&] { loopback.settle(h); };

    f.events.dispatch("onHomeSceneEntered");
    ASSERT_TRUE(h.framesUntil([&] { return count() == 1; }));
    f.events.dispatch("onHomeSceneEntered"); // nothing changed since
    p.MarkDirty();
    p.onFrame(); // the first write after the load: the snapshot
    settle();
    EXPECT_EQ(count(), 1u);

    // A raised skill goes up at once; the server refuses it, so it waits for the next visit.
    server->addFault({.fault = Fault::ServerError, .times = 3, .command = "updatePlayerInfo"});
    p.UpdateBaseFightingSkills({{"Boxing", 2}});
    p.MarkDirty();
    p.onFrame();
    ASSERT_TRUE(h.framesUntil([&] { return server->journal().size() == 4; }));
    settle();
    EXPECT_TRUE(p.record()._bToBeUploadedToServer);
    f.events.dispatch("onHomeSceneEntered");
    ASSERT_TRUE(h.framesUntil([&] { return count() == 5; }));
    settle();
    EXPECT_FALSE(p.record()._bToBeUploadedToServer);

    const auto kept = uploads->latest("android_test0001");
    ASSERT_TRUE(kept);
    EXPECT_EQ((*kept)["name"], "Ken");
    EXPECT_EQ((*kept)["fightingSkills"]["self"]["Boxing"], 2);
    const auto last = server->journal().back();
    EXPECT_EQ(last.data["latestMailIhave"], 0);
    EXPECT_EQ(last.data["bGetMail"], true);
}
