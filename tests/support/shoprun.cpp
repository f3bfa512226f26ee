#include "support/shoprun.h"

#include "platform/clock.h"
#include "support/harness.h"
#include "support/loopbackgame.h"

namespace support {

ShopRun::ShopRun(const ShopPlace& p) : place(p) {
    platform::PlatformOptions o;
    o.dirs = place.dirs;
    auto c = std::make_unique<platform::VirtualClock>();
    clock = c.get();
    o.clock = std::move(c);
    auto f = std::make_unique<platform::FaultyFiles>(o.dirs);
    files = f.get();
    o.files = std::move(f);
    o.device = platform::testDeviceInfo();
    o.device->targetStore = place.target;
    if (place.simulator) o.device->environment = platform::Environment::Simulator;
    auto q = std::make_unique<platform::RecordingQuorvik>();
    tracking = q.get();
    o.quorvik = std::move(q);
    platform::StandInStoreOptions s{place.target, place.receiptKey, place.ledger,
                                    platform::StandInStore::catalogueFromResource(*files), 300};
    o.makeStore = [this, s](platform::Timers& t, const platform::Clock& clk) {
        auto made = std::make_unique<platform::StandInStore>(t, clk, s);
        store = made.get();
        return made;
    };
    game = std::make_unique<app::App>(std::move(o), place.settings);
}

void ShopRun::startUp() {
    auto& g = gg();
    g.uid.InitUID();
    configureClient(g.GameServer, "127.0.0.1", place.serverPort, uid());
    game->platform().events().dispatch("rightAfterUIDLoaded");
    g.Log.attach(&log);
    player().LoadPlayerFromHDD();
    player().LockSavingToHDD(0);
    game->iapReceipts().StartCheckingPendingItems();
    game->store().Init_Shop();
}

void ShopRun::buy(const std::string& product) {
    game->store().purchaseGold(product, [this](const platform::StoreTransaction& t, std::int64_t gold) {
        results.push_back({t, gold});
    });
}

void ShopRun::frames(int n) {
    for (int i = 0; i < n; ++i) {
        clock->advanceFrames(1);
        game->step();
    }
}

bool ShopRun::until(const std::function<bool()>& done, double realSeconds, int framesPerStep) {
    return runUntil(done, realSeconds, [this, framesPerStep] { frames(framesPerStep); });
}

bool ShopRun::quiet() {
    return until([this] { return !gg().GameServer.busy() && gg().GameServer.queued() == 0; });
}

} // namespace support
