#include "game/player.h"
#include "gameserver/postoffice.h"
#include "lib/gameglobal.h"
#include "playerfixture.h"
#include "support/harness.h"
#include "support/loopbackgame.h"

#include <gtest/gtest.h>

using gameserver::Fault;
using nlohmann::json;

namespace {

// The player code against the loopback server's message board.
struct UploadRig {
    support::Harness h;
    std::unique_ptr<gameserver::GameServer> server = support::startLoopbackGameServer(h);
    std::shared_ptr<gameserver::PostOfficeBoard> board = gameserver::registerPostOffice(*server);
    lib::GameGlobal gg{h.platform(), h.settings()};
    game::PostOfficePlayerRequests requests{gg.postOffice, gg.GameServer};
    gametest::PlayerFixture f;

    UploadRig() {
        support::configureClient(gg.GameServer, *server);
        f.requests = &requests;
        f.sessionFile() = {{"name", "Ken"}};
    }
    std::size_t sent() const {
        std::size_t n = 0;
        for (const auto& entry : server->journal())
            n += entry.command == "updatePlayerInfo" ? 1 : 0;
        return n;
    }
    void settle() {
        h.framesUntil([&] { return !gg.GameServer.busy() && gg.GameServer.queued() == 0; });
    }
};

} // namespace

TEST(PlayerUpload, TheFighterGoesUpOncePerChangeAndAgainAfterARefusal) {
    UploadRig rig;
    auto& h = rig.h;
    auto& server = rig.server;
    auto& board = rig.board;
    auto& f = rig.f;
    auto& p = f.started();
    const auto sent = [&] { return rig.sent(); };
    const auto settle = [&] { rig.settle(); };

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

TEST(PlayerUpload, ARaisedSkillGoesUpWithTheFightingPowerItGives) {
    UploadRig rig;
    auto& p = rig.f.started();
    rig.f.events.dispatch("onHomeSceneEntered");
    ASSERT_TRUE(rig.h.framesUntil([&] { return rig.sent() == 1; }));
    rig.settle();
    p.MarkDirty();
    p.onFrame(); // the snapshot
    const std::int64_t before = p.record()._FPI;

    // Uploaded by the save pass, before any one-second update has computed the power again.
    rig.h.clock().shiftWallClock(301'000);
    p.UpdateBaseFightingSkills({{"Boxing", 40}});
    p.MarkDirty();
    p.onFrame();
    ASSERT_TRUE(rig.h.framesUntil([&] { return rig.sent() == 2; }));
    rig.settle();
    const auto kept = rig.board->playerInfo("android_test0001");
    ASSERT_TRUE(kept);
    EXPECT_EQ((*kept)["fightingSkills"]["self"]["Boxing"], 40);
    EXPECT_GT((*kept)["_FPI"].get<std::int64_t>(), before);
    EXPECT_EQ((*kept)["_FPI"], p.record()._FPI);
}
