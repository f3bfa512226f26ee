// A small run of the game for the crash tests of the content install:
//   fc_installdriver --documents DIR --temporary DIR --settings FILE [--kill-at POINT --kill-after N]
// It starts the game on those folders with those build settings (the loopback servers' addresses), runs its
// start-up, and kills itself (SIGKILL) the Nth time the install reaches the named point of the download
// manager. Left alive, it runs until the title and prints one JSON line {"title"}; the exit code is 0 when
// the title was reached.
#include "app.h"
#include "platform/json.h"
#include "platform/settings.h"
#include "support/harness.h"
#include "support/process.h"

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

struct Args {
    platform::Directories dirs;
    std::filesystem::path settings;
    std::optional<std::string> killAt;
    int killAfter = 1;
    bool ok = true;
};

Args parse(int argc, char** argv) {
    Args a;
    a.dirs.resource = support::sourceDir();
    a.ok =
        support::readOptions(argc, argv,
                             {{"--documents", [&](const std::string& v) { a.dirs.documents = v; }},
                              {"--temporary", [&](const std::string& v) { a.dirs.temporary = v; }},
                              {"--settings", [&](const std::string& v) { a.settings = v; }},
                              {"--kill-at", [&](const std::string& v) { a.killAt = v; }},
                              {"--kill-after", [&](const std::string& v) { a.killAfter = std::stoi(v); }}});
    return a;
}

} // namespace

int main(int argc, char** argv) {
    const Args args = parse(argc, argv);
    auto settings = args.ok ? platform::loadSettingsOrReport(args.settings) : std::nullopt;
    if (!settings || args.dirs.documents.empty() || args.dirs.temporary.empty()) {
        std::fprintf(stderr, "usage: fc_installdriver --documents DIR --temporary DIR --settings FILE "
                             "[--kill-at POINT --kill-after N]\n");
        return 2;
    }
    platform::PlatformOptions o;
    o.dirs = args.dirs;
    auto clock = std::make_unique<platform::VirtualClock>();
    auto* virtualClock = clock.get();
    o.clock = std::move(clock);
    o.device = platform::testDeviceInfo();
    app::App game(std::move(o), std::move(*settings), {.startUp = true});
    int reached = 0;
    game.gameGlobal().downloadManager.setProbe([&](std::string_view point) {
        if (args.killAt && point == *args.killAt && ++reached == args.killAfter) std::raise(SIGKILL);
    });
    const bool title =
        support::runUntil([&] { return game.platform().scenes().currentSceneName() == "scene_title"; }, 60,
                          [&] {
                              virtualClock->advanceFrames(1);
                              game.step();
                          });
    std::printf("%s\n", platform::writeJson(nlohmann::json{{"title", title}}).c_str());
    return title ? 0 : 1;
}
