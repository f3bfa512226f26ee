#pragma once

#include "app.h"
#include "support/harness.h"
#include "support/loopbackgame.h"

#include <memory>

namespace support {

struct AppFixtureOptions {
    int screenWidth = 640;
    int screenHeight = 960;
    // The fonts of the software renderer, so that texts are laid out as screenshots draw them.
    std::unique_ptr<platform::FontProvider> fonts;
};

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
        game = std::make_unique<app::App>(std::move(options), h.settings());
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
