#pragma once

#include "app.h"
#include "support/harness.h"
#include "support/loopbackgame.h"

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

namespace support {

struct AppFixtureOptions {
    int screenWidth = 640;
    int screenHeight = 960;
    // The fonts of the software renderer, so that texts are laid out as screenshots draw them.
    std::unique_ptr<platform::FontProvider> fonts;
    // The build's settings in the simulator environment, where the debug features exist.
    bool simulator = false;
};

// The repository's settings file with its environment switched to the simulator.
inline platform::Settings simulatorSettings() {
    auto j = nlohmann::json::parse(std::ifstream(sourceDir() / "config" / "settings.json"));
    j["environment"] = "simulator";
    return std::get<platform::Settings>(platform::Settings::fromText(j.dump()));
}

// An App on a virtual clock with the recording sound device, on the harness's folders. Its game server is
// the fake transport, or, given a loopback server, the real one.
struct AppFixture {
    support::Harness h;
    platform::VirtualClock* clock = nullptr;
    platform::RecordingAudio* audio = nullptr;
    std::unique_ptr<app::App> game;

    explicit AppFixture(const gameserver::GameServer* server = nullptr, AppFixtureOptions appOptions = {}) {
        platform::PlatformOptions options;
        options.dirs = h.dirs();
        options.screenWidth = appOptions.screenWidth;
        options.screenHeight = appOptions.screenHeight;
        options.fonts = std::move(appOptions.fonts);
        auto virtualClock = std::make_unique<platform::VirtualClock>();
        clock = virtualClock.get();
        auto recording = std::make_unique<platform::RecordingAudio>(*clock);
        audio = recording.get();
        options.audio = std::move(recording);
        options.clock = std::move(virtualClock);
        if (!server) options.httpTransport = std::make_unique<platform::FakeHttpTransport>();
        game = std::make_unique<app::App>(std::move(options),
                                          appOptions.simulator ? simulatorSettings() : h.settings());
        if (server) support::configureClient(game->gameGlobal().GameServer, *server);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock->advanceFrames(1);
            game->step();
        }
    }
    void system(platform::SystemEvent e) {
        game->platform().input().queueSystem(e);
        frames(1);
    }
};

} // namespace support
