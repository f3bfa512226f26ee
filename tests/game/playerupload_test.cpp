#include "game/player.h"
#include "gameserver/postoffice.h"
#include "lib/gameglobal.h"
#include "playerfixture.h"
#include "support/harness.h"
#include "support/loopbackgame.h"

#include <gtest/gtest.h>

using gameserver::Fault;
using nlohmann::json;

TEST(PlayerUpload, TheFighterGoesUpOncePerChangeAndAgainAfterARefusal) {
    support::Harness h;
    auto server = support::startLoopbackGameServer(h);
    const auto board = gameserver::registerPostOffice(*server);
    lib::GameGlobal gg(h.platform(), h.settings());
    support::configureClient(gg.GameServer, *server);
    game::PostOfficePlayerRequests requests{gg.postOffice, gg.GameServer};

    gametest::PlayerFixture f;
    f.requests = &requests;
    f.sessionFile() = {{"name", "Ken"}};
    auto& p = f.started();
    const auto sent = [&] {
        std::size_t n = 0;
        for (const auto& entry : server->journal())
            n += entry.command == "updatePlayerInfo" ? 1 : 0;
        return n;
    };
    const auto settle = [&] {
        h.framesUntil([&] { return !gg.GameServer.busy() && gg.GameServer.queued() == 0; });
    };

    f.events.dispatch("onHomeSceneEntered");
    ASSERT_TRUE(h.framesUntil([&] { return sent() == 1; }));
    settle();
    f.events.dispatch("onHomeSceneEntered"); // nothing changed since
    p.MarkDirty();
    p.onFrame(); // the first write after the load: the snapshot
    settle();
    EXPECT_EQ(sent(), 1u);

    // A raised skill goes up at once; the server refuses it, so it waits for the next visit.
    h.clock().shiftWallClock(301'000);
    server->addFault({.fault = Fault::ServerError, .times = 3, .command = "updatePlayerInfo"});
    p.UpdateBaseFightingSkills({{"Boxing", 2}});
    p.MarkDirty();
    p.onFrame();
    ASSERT_TRUE(h.framesUntil([&] { return sent() == 4; })); // the client's own retries
    settle();
    EXPECT_TRUE(p.record()._bToBeUploadedToServer);
    f.events.dispatch("onHomeSceneEntered"); // within 300 s of the refusal: held back, still pending
    settle();
    EXPECT_EQ(sent(), 4u);
    EXPECT_TRUE(p.record()._bToBeUploadedToServer);
    h.clock().shiftWallClock(301'000);
    f.events.dispatch("onHomeSceneEntered");
    ASSERT_TRUE(h.framesUntil([&] { return sent() == 5; }));
    settle();
    EXPECT_FALSE(p.record()._bToBeUploadedToServer);

    const auto kept = board->playerInfo("android_test0001");
    ASSERT_TRUE(kept);
    EXPECT_EQ((*kept)["name"], "Ken");
    EXPECT_EQ((*kept)["fightingSkills"]["self"]["Boxing"], 2);
    EXPECT_EQ((*kept)["uid"], "android_test0001"); // set at the load, before any one-second update
}
