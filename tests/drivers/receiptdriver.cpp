// A small run of the game for the crash tests of gold purchases:
//   fc_receiptdriver --documents DIR --temporary DIR --ledger FILE --port PORT [--target STORE]
//                    [--buy PRODUCT] [--kill-at POINT]
// It starts the game on those folders, the stand-in store's book and the loopback game server on PORT, buys
// the product when asked, and kills itself (SIGKILL) when the purchase's way reaches the named point. Left
// alive, it runs until nothing is pending, unfinished or under way and prints one JSON line:
// {"settled", "gold", "gold_real", "pending", "unfinished"}; the exit code is 0 when it settled.
#include "platform/json.h"
#include "platform/settings.h"
#include "support/harness.h"
#include "support/process.h"
#include "support/shoprun.h"

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

struct Args {
    support::ShopPlace place;
    std::optional<std::string> buy;
    std::optional<std::string> killAt;
    bool ok = true;
};

Args parse(int argc, char** argv) {
    Args a;
    a.place.dirs.resource = support::sourceDir();
    auto& p = a.place;
    a.ok = support::readOptions(
        argc, argv,
        {{"--documents", [&](const std::string& v) { p.dirs.documents = v; }},
         {"--temporary", [&](const std::string& v) { p.dirs.temporary = v; }},
         {"--ledger", [&](const std::string& v) { p.ledger = v; }},
         {"--port", [&](const std::string& v) { p.serverPort = static_cast<std::uint16_t>(std::stoi(v)); }},
         {"--target", [&](const std::string& v) { p.target = v; }},
         {"--buy", [&](const std::string& v) { a.buy = v; }},
         {"--kill-at", [&](const std::string& v) { a.killAt = v; }}});
    return a;
}

} // namespace

int main(int argc, char** argv) {
    Args args = parse(argc, argv);
    auto settings = platform::loadSettingsOrReport(support::sourceDir() / "config" / "settings.json");
    if (!args.ok || !settings || args.place.serverPort == 0) {
        std::fprintf(stderr,
                     "usage: fc_receiptdriver --documents DIR --temporary DIR --ledger FILE --port PORT "
                     "[--target STORE] [--buy PRODUCT] [--kill-at POINT]\n");
        return 2;
    }
    args.place.settings = std::move(*settings);
    args.place.receiptKey = args.place.settings.text("storeReceiptKey").value_or("");

    support::ShopRun run(args.place);
    auto kill = [at = args.killAt](std::string_view point) {
        if (at && point == *at) std::raise(SIGKILL);
    };
    run.game->iapReceipts().setProbe(kill);
    run.game->store().setProbe(kill);
    run.startUp();
    if (args.buy) run.buy(*args.buy);

    // A tenth of a second of the game's time per step, so that the ticker's pauses pass quickly.
    const bool settled = run.until(
        [&] {
            const auto& server = run.gg().GameServer;
            return (!args.buy || !run.results.empty()) && run.game->iapReceipts().Pending().empty() &&
                   run.store->unfinished().empty() && !server.busy() && server.queued() == 0;
        },
        60, 6);
    const nlohmann::json out = {{"settled", settled},
                                {"gold", run.goldFree()},
                                {"gold_real", run.goldReal()},
                                {"pending", run.game->iapReceipts().Pending().size()},
                                {"unfinished", run.store->unfinished().size()}};
    std::printf("%s\n", platform::writeJson(out).c_str());
    return settled ? 0 : 1;
}
