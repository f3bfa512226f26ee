#pragma once

#include "game/game.h"
#include "game/model.h"
#include "lib/gameglobal.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "setting/settingscreens.h"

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
    game::Model& model() { return *model_; }
    // The one door of the screens to the model.
    game::Game& game() { return *game_; }
    setting::SettingScreens& settingScreens() { return *settingScreens_; }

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
    // After the context it stands on, so it goes first.
    std::unique_ptr<game::Model> model_;
    std::unique_ptr<game::Game> game_;
    std::unique_ptr<setting::SettingScreens> settingScreens_;
    platform::Subscription systemEvents_;
    platform::TimerHandle resumeMusic_;
    platform::Subscription uidLoaded_;
    bool exitRequested_ = false;
};

// The simulator's --scene: goes to the named scene at once (the battle scene so entered plays a debug
// fight). False, with a console line, outside the simulator or for a scene that is not registered.
bool gotoSceneForDebugging(App& app, const std::string& name);

} // namespace app
