#pragma once

#include "game/game.h"
#include "lib/gameglobal.h"
#include "pane/notification.h"
#include "pane/playerstats.h"
#include "pane/popups.h"
#include "pane/shortcutmenu.h"
#include "platform/handle.h"
#include "platform/timers.h"

#include <functional>
#include <memory>
#include <optional>

namespace matchmaking {
class RecruitDialogs;
}

namespace pane {

struct MainMenuOptions {
    // The tester's or the developer's debug features: the debug overlay.
    bool debugFeatures = false;
    bool profiler = false;
    // The trade-show demo: neither overlay nor profiler button.
    bool demo = false;
    // What the header's taps open: the gold shop and the skill-point dialog.
    HeaderActions header;
    // The level-up, login-bonus and championship-prize pop-ups; the stand-ins when empty.
    std::function<PopUpModules(lib::GameGlobal&)> loadPopUps;
    // The accessories' time-sale checker that the menu module sets; one that finds no sale when empty.
    std::shared_ptr<lib::TimeSaleChecker> saleChecker;
    // The recruit dialogs through which a championship's prize apprentice joins.
    std::shared_ptr<matchmaking::RecruitDialogs> recruitDialogs;
};

// The heads-up display that outlives scenes, installed once at start-up: the header (playerStatsView) and
// the banner (notification) on the stage, SetHeaderMode, the header's refresh on every frame while it is
// shown, the one handler of the phone's keys, the three pop-up modules and, in development builds, the
// debug overlay (debugView). Everything is left in the context; the header and the banner start hidden.
class MainMenu {
public:
    static constexpr double kFrameHeight = PlayerStats::kFrameHeight;

    MainMenu(lib::GameGlobal& gg, game::Game& game, MainMenuOptions options = {});
    ~MainMenu();
    MainMenu(const MainMenu&) = delete;
    MainMenu& operator=(const MainMenu&) = delete;

    PlayerStats& playerStats() { return *header_; }
    Notification& notification() { return *banner_; }
    PopUpModules& popUps() { return popUps_; }
    double getFrameHeight() const { return kFrameHeight; }

    // One refresh of the header from the player's figures; nothing while it is hidden.
    void refresh();
    // The key handler: true when the key stops here (everything but the volume keys).
    bool onKey(const platform::KeyEvent& e);
    // Shows the debug overlay if it is hidden, hides it if it is shown.
    void _debugview_toggle();

private:
    void buildDebugView(const MainMenuOptions& options);
    void updateOverlay(double frameMs);
    void updateMemoryLine();

    lib::GameGlobal& gg_;
    game::Game& game_;
    std::shared_ptr<PlayerStats> header_;
    std::shared_ptr<Notification> banner_;
    std::unique_ptr<ShortcutMenuModule> shortcutMenu_;
    PopUpModules popUps_;
    platform::Subscription frames_;
    platform::Subscription keys_;
    platform::Subscription shake_;
    platform::TimerHandle memoryTimer_;
    std::shared_ptr<platform::Text> memoryLine_, clockLine_, fpsLine_;
    std::optional<double> lastFrameMs_;
};

// The home menu's badge tests on the model and the context; limitedTimeOffer is the store's.
MenuChecks menuChecksOf(lib::GameGlobal& gg, game::Game& game, std::function<bool()> limitedTimeOffer = {});

} // namespace pane
