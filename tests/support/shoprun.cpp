/*
 * Assembles an App from test doubles around a ShopPlace and drives it frame by frame. The
 * constructor builds the platform options and the App, startUp brings the player and the shop up,
 * and buy collects answers in `results` while frames or until let time pass. parseDriverArguments
 * fills a ShopPlace from a command line, so that a separate process can run in the same place.
 */
#include "support/shoprun.h"

#include "platform/clock.h"
#include "platform/settings.h"
#include "support/harness.h"
#include "support/loopbackgame.h"
#include "support/process.h"

#include <string_view>

namespace support {

ShopRun::ShopRun(const ShopPlace& p) : place(p) {
    platform::PlatformOptions o;
    o.dirs = place.dirs;
    // The raw pointer is taken before ownership moves into the options. `files` and `tracking`
    // follow the same pattern, and all of them are for use while `game` lives.
    auto c = std::make_unique<platform::VirtualClock>(place.wallStartMs);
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
    // `store` stays null until this factory is called. The factory captures this object's address,
    // so a ShopRun must stay where it was built.
    o.makeStore = [this, s](platform::Timers& t, const platform::Clock& clk) {
        auto made = std::make_unique<platform::StandInStore>(t, clk, s);
        store = made.get();
        return made;
    };
    game = std::make_unique<app::App>(std::move(o), place.settings);
}

// The order matters: uid() dereferences the id, so InitUID precedes configureClient, and the
// journal's credits are replayed onto the player just loaded.
void ShopRun::startUp() {
    auto& g = gg();
    g.uid.InitUID();
    configureClient(g.GameServer, "127.0.0.1", place.serverPort, uid());
    game->platform().events().dispatch("rightAfterUIDLoaded");
    g.Log.attach(&log);
    player().LoadPlayerFromHDD();
    game->game().ReplayJournaledCredits();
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
        // The clock moves before the step, so each step already sees its own frame's time.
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

std::optional<std::string> DriverArguments::get(const std::string& name) const {
    const auto it = more.find(name);
    return it == more.end() ? std::nullopt : std::optional(it->second);
}

std::optional<DriverArguments> parseDriverArguments(int argc, char** argv) {
    const auto pairs = readOptionPairs(argc, argv);
    if (!pairs) return std::nullopt;
    DriverArguments a;
    a.place.dirs.resource = sourceDir();
    // Names not matched below land in `more` without their dashes: "--product x" is found by
    // get("product").
    for (const auto& [name, value] : *pairs) {
        if (name == "--documents")
            a.place.dirs.documents = value;
        else if (name == "--temporary")
            a.place.dirs.temporary = value;
        else if (name == "--ledger")
            a.place.ledger = value;
        else if (name == "--port")
            a.place.serverPort = static_cast<std::uint16_t>(std::stoi(value));
        else if (name == "--target")
            a.place.target = value;
        else if (name == "--wall-ms")
            a.place.wallStartMs = std::stoll(value);
        else
            a.more[name.substr(2)] = value;
    }
    auto settings = platform::loadSettingsOrReport(sourceDir() / "config" / "settings.json");
    // Port 0 doubles as the mark of a port that was not given, so an explicit "--port 0" is
    // refused too.
    if (!settings || a.place.serverPort == 0) return std::nullopt;
    a.place.settings = std::move(*settings);
    // The key is read from the place's settings because the local ones have just been moved from.
    a.place.receiptKey = a.place.settings.text("storeReceiptKey").value_or("");
    return a;
}

} // namespace support
