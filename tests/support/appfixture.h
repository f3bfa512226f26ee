#pragma once

#include "app.h"
#include "support/harness.h"
#include "support/loopbackgame.h"

#include <memory>

namespace support {

// An App on a virtual clock with the recording sound device, on the harness's folders and the files layer's
// fault double. Its game server is the fake transport, or, given a loopback server, the real one.
struct AppFixture {
    support::Harness h;
    platform::VirtualClock* clock = nullptr;
    platform::RecordingAudio* audio = nullptr;
    platform::FaultyFiles* files = nullptr;
    std::unique_ptr<app::App> game;

    explicit AppFixture(const gameserver::GameServer* server = nullptr) : server_(server) { start(); }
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
        platform::PlatformOptions options;
        options.dirs = h.dirs();
        auto virtualClock = std::make_unique<platform::VirtualClock>(wallMs);
        clock = virtualClock.get();
        auto recording = std::make_unique<platform::RecordingAudio>(*clock);
        audio = recording.get();
        auto faulty = std::make_unique<platform::FaultyFiles>(h.dirs());
        files = faulty.get();
        options.files = std::move(faulty);
        options.audio = std::move(recording);
        options.clock = std::move(virtualClock);
        if (!server_) options.httpTransport = std::make_unique<platform::FakeHttpTransport>();
        game = std::make_unique<app::App>(std::move(options), h.settings());
        if (server_) support::configureClient(game->gameGlobal().GameServer, *server_);
    }

    const gameserver::GameServer* server_;
};

} // namespace support
