#pragma once

#include "app.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/quorvik.h"
#include "platform/store.h"
#include "support/recordinglog.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace support {

// What outlives one run of the game: its folders and settings, the stand-in store's book and the game
// server it talks to.
struct ShopPlace {
    platform::Directories dirs;
    platform::Settings settings;
    std::filesystem::path ledger;
    std::string target = "google";
    // The stand-in store signs with it.
    std::string receiptKey;
    std::uint16_t serverPort = 0;
    bool simulator = false;
    // Where the game's virtual wall clock starts, so that a run can begin where the server's clock stands.
    std::int64_t wallStartMs = platform::VirtualClock::kDefaultWallStartMs;
};

// One run of the game in a place: an App on a virtual clock, real sockets to the place's server and the
// stand-in store on the place's book, started up as far as the shop needs.
struct ShopRun {
    struct Result {
        platform::StoreTransaction transaction;
        std::int64_t gold = 0;
    };

    explicit ShopRun(const ShopPlace& place);

    lib::GameGlobal& gg() { return game->gameGlobal(); }
    game::Player& player() { return game->model().player(); }
    std::string uid() { return *gg().uid.GetUID(); }

    // What the start-up does for the shop: the user id and the player's files with the journal's credits,
    // then the pending receipts' ticker and then the store.
    void startUp();
    // A gold purchase whose answer goes to `results`.
    void buy(const std::string& product);
    void frames(int n);
    // Frames with a real millisecond between them, for the answers of real sockets.
    bool until(const std::function<bool()>& done, double realSeconds = 10, int framesPerStep = 1);
    // The client has nothing left to send or wait for.
    bool quiet();
    std::int64_t goldReal() { return player().GetBalanceOfGold().real; }
    std::int64_t goldFree() { return player().GetBalanceOfGold().free; }
    std::string receiptFile() { return std::string(game::IapReceipts::kFilePrefix) + uid() + ".json"; }

    ShopPlace place;
    platform::VirtualClock* clock = nullptr;
    platform::FaultyFiles* files = nullptr;
    platform::StandInStore* store = nullptr;
    platform::RecordingQuorvik* tracking = nullptr;
    RecordingLog log;
    std::unique_ptr<app::App> game;
    std::vector<Result> results;
};

// The command line of a driver program that the crash tests kill and start again: the place from
// --documents, --temporary and --port and, when given, --ledger, --target and --wall-ms, with the source
// tree's settings and receipt key; every other "--name value" pair by its name.
struct DriverArguments {
    ShopPlace place;
    std::map<std::string, std::string> more;

    std::optional<std::string> get(const std::string& name) const;
};
// None when a value is missing, no port is given or the settings do not load.
std::optional<DriverArguments> parseDriverArguments(int argc, char** argv);

} // namespace support
