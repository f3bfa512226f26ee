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
inline VirtualPlatform virtualPlatform(const Harness& h,
                                       std::int64_t wallMs = platform::VirtualClock::kDefaultWallStartMs) {
    VirtualPlatform v;
    v.options.dirs = h.dirs();
    auto clock = std::make_unique<platform::VirtualClock>(wallMs);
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

// An App on a virtual clock with the recording sound device, on the harness's folders and the files layer's
// fault double. Its game server is the fake transport, or, given a loopback server, the real one.
struct AppFixture {
    support::Harness h;
    platform::VirtualClock* clock = nullptr;
    platform::RecordingAudio* audio = nullptr;
    platform::FaultyFiles* files = nullptr;
    std::unique_ptr<app::App> game;

    explicit AppFixture(const gameserver::GameServer* server = nullptr, AppFixtureOptions appOptions = {})
        : server_(server), options_(std::move(appOptions)) {
        start();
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
    // The app ends at once, as in a crash, and a new one starts on the same folders, its clock where the
    // old one stood.
    void restart() {
        const std::int64_t wallMs = clock->wallTimeMs();
        game.reset();
        start(wallMs);
    }

private:
    void start(std::int64_t wallMs = platform::VirtualClock::kDefaultWallStartMs) {
        auto v = virtualPlatform(h, wallMs);
        clock = v.clock;
        audio = v.audio;
        auto& options = v.options;
        options.screenWidth = options_.screenWidth;
        options.screenHeight = options_.screenHeight;
        // The fonts go to the first app only.
        options.fonts = std::move(options_.fonts);
        auto faulty = std::make_unique<platform::FaultyFiles>(h.dirs());
        files = faulty.get();
        options.files = std::move(faulty);
        // A simulator build's device says so, as the desktop's does.
        if (options_.simulator) {
            auto device = options.device.value_or(platform::testDeviceInfo());
            device.environment = platform::Environment::Simulator;
            options.device = device;
        }
        if (!server_) options.httpTransport = std::make_unique<platform::FakeHttpTransport>();
        game = std::make_unique<app::App>(std::move(options),
                                          options_.simulator ? simulatorSettings() : h.settings());
        if (server_) support::configureClient(game->gameGlobal().GameServer, *server_);
    }

    const gameserver::GameServer* server_;
    AppFixtureOptions options_;
};

} // namespace support
