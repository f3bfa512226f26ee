#pragma once

#include "app.h"
#include "gameserver/receipts.h"
#include "platform/json.h"
#include "support/harness.h"
#include "support/loopbackgame.h"
#include "support/recordinglog.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace support {

// The gold products of the shipped tuning table.
inline nlohmann::json shippedGoldLists() {
    const auto text = platform::readWholeFile(sourceDir() / "data" / "gamevalues.json");
    return platform::parseJson(text.value_or("{}"))
        .value_or(nlohmann::json::object())["inGameItemsForSale"]["gold"];
}

// What outlives one run of the game: its folders, the store's book and the game server with its receipts.
struct ShopWorld {
    Harness h;
    std::unique_ptr<gameserver::GameServer> server = startLoopbackGameServer(h);
    std::string receiptKey = h.settings().text("storeReceiptKey").value_or("");
    std::shared_ptr<gameserver::ReceiptBoard> board =
        gameserver::registerReceipts(*server, receiptKey, shippedGoldLists());
    std::filesystem::path ledger = h.dirs().documents / "store_ledger.json";
    std::string target = "google";

    // The check answers with this result and RECEIPTRESULT (none: no such message), in place of the board.
    void scriptCheck(std::string result, std::optional<std::string> verdict) {
        server->registerCommand("iapCheckReceipt", [=](const gameserver::CommandRequest&) {
            gameserver::CommandReply reply{.result = result};
            if (verdict) reply.messages.push_back({"RECEIPTRESULT", *verdict});
            return reply;
        });
    }
    void unscriptCheck() {
        gameserver::registerReceipts(*server, receiptKey, shippedGoldLists()).swap(board);
    }
};

// One run of the game in the world: an App on a virtual clock, real sockets to the world's server and the
// stand-in store on the world's book.
struct ShopRun {
    struct Result {
        platform::StoreTransaction transaction;
        std::int64_t gold = 0;
    };

    ShopWorld& world;
    platform::VirtualClock* clock = nullptr;
    platform::FaultyFiles* files = nullptr;
    platform::StandInStore* store = nullptr;
    platform::RecordingQuorvik* tracking = nullptr;
    RecordingLog log;
    std::unique_ptr<app::App> game;
    std::vector<Result> results;

    explicit ShopRun(ShopWorld& w, std::optional<std::string> receiptKey = std::nullopt,
                     bool simulator = false)
        : world(w) {
        platform::PlatformOptions o;
        o.dirs = w.h.dirs();
        auto c = std::make_unique<platform::VirtualClock>();
        clock = c.get();
        o.clock = std::move(c);
        auto f = std::make_unique<platform::FaultyFiles>(o.dirs);
        files = f.get();
        o.files = std::move(f);
        o.device = platform::testDeviceInfo();
        o.device->targetStore = w.target;
        if (simulator) o.device->environment = platform::Environment::Simulator;
        auto q = std::make_unique<platform::RecordingQuorvik>();
        tracking = q.get();
        o.quorvik = std::move(q);
        platform::StandInStoreOptions s{w.target, receiptKey.value_or(w.receiptKey), w.ledger,
                                        platform::StandInStore::catalogueFromResource(*files), 300};
        o.makeStore = [this, s](platform::Timers& t, const platform::Clock& clk) {
            auto made = std::make_unique<platform::StandInStore>(t, clk, s);
            store = made.get();
            return made;
        };
        game = std::make_unique<app::App>(std::move(o), w.h.settings());
    }

    lib::GameGlobal& gg() { return game->gameGlobal(); }
    game::Player& player() { return game->model().player(); }
    std::string uid() { return *gg().uid.GetUID(); }

    // What the start-up does for the shop: the user id and the player's files, then the pending receipts'
    // ticker and then the store.
    void startUp() {
        auto& g = gg();
        g.uid.InitUID();
        configureClient(g.GameServer, *world.server, uid());
        game->platform().events().dispatch("rightAfterUIDLoaded");
        g.Log.attach(&log);
        player().LoadPlayerFromHDD();
        player().LockSavingToHDD(0);
        game->iapReceipts().StartCheckingPendingItems();
        game->store().Init_Shop();
    }
    void buy(const std::string& product) {
        game->store().purchaseGold(product, [this](const platform::StoreTransaction& t, std::int64_t gold) {
            results.push_back({t, gold});
        });
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock->advanceFrames(1);
            game->step();
        }
    }
    // Frames with a real millisecond between them, for the answers of real sockets.
    bool until(const std::function<bool()>& done, double realSeconds = 10) {
        return runUntil(done, realSeconds, [this] { frames(1); });
    }
    // The client has nothing left to send or wait for.
    bool quiet() {
        return until([this] { return !gg().GameServer.busy() && gg().GameServer.queued() == 0; });
    }
    std::int64_t goldReal() { return player().GetBalanceOfGold().real; }
    std::int64_t goldFree() { return player().GetBalanceOfGold().free; }
    std::string receiptFile() { return std::string(game::IapReceipts::kFilePrefix) + uid() + ".json"; }
};

} // namespace support
