#pragma once

#include "lib/gameglobal.h"
#include "platform/platform.h"
#include "platform/settings.h"

#include <memory>

namespace app {

// Owns everything of one running game, so that tests can run many side by side.
class App {
public:
    App(platform::PlatformOptions options, platform::Settings settings);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    platform::Platform& platform() { return platform_; }
    const platform::Settings& settings() const { return settings_; }
    lib::GameGlobal& gameGlobal() { return *gameGlobal_; }

    // One frame of the game.
    void step() { platform_.step(); }
    bool exitRequested() const { return exitRequested_; }
    void requestExit() { exitRequested_ = true; }

private:
    void onSystemEvent(platform::SystemEvent e);
    void logSystemEvent(const char* id);

    platform::Settings settings_;
    platform::Platform platform_;
    std::unique_ptr<lib::GameGlobal> gameGlobal_;
    platform::Subscription systemEvents_;
    platform::TimerHandle resumeMusic_;
    platform::Subscription uidLoaded_;
    bool exitRequested_ = false;
};

} // namespace app
