#pragma once

#include "app.h"
#include "content/contentserver.h"
#include "gameserver/gameserver.h"
#include "gameserver/postoffice.h"
#include "support/harness.h"
#include "support/loopbackcontent.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace support {

// The loopback game server (with its message board) and content service of one test, on ephemeral ports of
// 127.0.0.1, the content set of the repository packed with the settings' salts, and the build settings that
// point the game at both.
struct LoopbackOptions {
    bool simulator = false;
    // The game server's clock in Unix ms; the real one when empty.
    std::function<std::int64_t()> clockMs;
    // The check of gold receipts, as the program's server does it, with the settings' store key and the
    // gold packs of the shipped tuning table.
    bool receipts = false;
};

struct LoopbackServers {
    static constexpr int kLoopbackStartupTimeoutMs = 60000;
    explicit LoopbackServers(bool simulator = false)
        : LoopbackServers(LoopbackOptions{.simulator = simulator}) {}
    explicit LoopbackServers(LoopbackOptions options);

    std::unique_ptr<gameserver::GameServer> game;
    std::shared_ptr<gameserver::PostOfficeBoard> board;
    std::unique_ptr<LoopbackContent> contentSet;
    content::ContentServer* content = nullptr;
    // Where the served content set lies, to pack it again.
    const std::filesystem::path& contentRoot() const { return contentSet->served.path(); }
    // The repository's settings with the servers' addresses and the environment.
    std::string settingsText;
    platform::Settings settings;

    // How many requests of the game server named the command.
    int count(const std::string& command) const;
    // How many content requests asked for a path ending so.
    int contentRequests(const std::string& pathEnd) const;
};

// The game as the program starts it (the start-up scene entered at once), on a virtual clock with the
// recording sound device and its own folders, against loopback servers. restart() starts a new App on the
// same folders, as the next launch of the program.
struct StartupFixture {
    LoopbackServers servers;
    Harness h;
    platform::VirtualClock* clock = nullptr;
    platform::RecordingAudio* audio = nullptr;
    std::unique_ptr<app::App> game;

    explicit StartupFixture(bool simulator = false, app::AppOptions options = {.startUp = true});
    void restart(app::AppOptions options = {.startUp = true});
    // The next launch with these build settings in place of the servers' own.
    void restartWith(const platform::Settings& settings, app::AppOptions options = {.startUp = true});

    lib::GameGlobal& gg() { return game->gameGlobal(); }
    platform::Platform& platform() { return game->platform(); }
    std::string scene() { return game->platform().scenes().currentSceneName(); }
    void frames(int n);
    // Frames, each given a moment of real time for the servers, until done answers true; answers done().
    bool framesUntil(const std::function<bool()>& done, double realSeconds = 20);
    bool untilScene(const std::string& name, double realSeconds = 20) {
        return framesUntil([&] { return scene() == name; }, realSeconds);
    }
    // A press and a release on the App's display, one frame each.
    void tap(platform::Point at);
    // The centre of an object on the screen, in content coordinates.
    static platform::Point centreOf(const platform::DisplayObject& object);

private:
    bool simulator_;
};

} // namespace support
