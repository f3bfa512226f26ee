#pragma once

#include "app.h"
#include "support/harness.h"
#include "support/loopbackgame.h"

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

namespace support {

// The platform of an App on the harness's folders: a virtual clock and the recording sound device, which the
// caller keeps pointers to.
struct VirtualPlatform {
    platform::PlatformOptions options;
    platform::VirtualClock* clock = nullptr;
    platform::RecordingAudio* audio = nullptr;
};
inline VirtualPlatform virtualPlatform(const Harness& h) {
    VirtualPlatform v;
    v.options.dirs = h.dirs();
    auto clock = std::make_unique<platform::VirtualClock>();
    v.clock = clock.get();
    auto audio = std::make_unique<platform::RecordingAudio>(*clock);
    v.audio = audio.get();
    v.options.audio = std::move(audio);
    v.options.clock = std::move(clock);
    return v;
}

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
        auto v = virtualPlatform(h);
        clock = v.clock;
        audio = v.audio;
        auto& options = v.options;
        options.screenWidth = appOptions.screenWidth;
        options.screenHeight = appOptions.screenHeight;
        options.fonts = std::move(appOptions.fonts);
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
