#pragma once

#include "friend/apprenticelistview.h"
#include "game/game.h"
#include "game/iapreceipts.h"
#include "game/model.h"
#include "game/store.h"
#include "lib/gameglobal.h"
#include "matchmaking/checkin.h"
#include "matchmaking/matchmaking.h"
#include "pane/mainmenu.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "profile/fighterreport.h"
#include "profile/opponent.h"
#include "startupmodel.h"

#include <memory>
#include <optional>
#include <string>

namespace app {

struct AppOptions {
    // A registered scene that the start-up opens in place of the title; the simulator only.
    std::optional<std::string> scene;
    // Enter the start-up scene and start the model's timers at construction, as the program does; tests
    // of single services leave it off.
    bool startUp = false;
};

// Owns everything of one running game, so that tests can run many side by side. Building it is the entry
// script: the build switches, the context, the server configuration, the header and the start-up scene,
// in that order, with every listener in place before the first frame.
class App {
public:
    App(platform::PlatformOptions options, platform::Settings settings, AppOptions appOptions = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    platform::Platform& platform() { return platform_; }
    const platform::Settings& settings() const { return settings_; }
    lib::GameGlobal& gameGlobal() { return *gameGlobal_; }
    game::Model& model() { return *model_; }
    pane::MainMenu& header() { return *header_; }
    // The one door of the screens to the model.
    game::Game& game() { return *game_; }
    // The server-opponent modes' check-in and its ticket.
    matchmaking::BattleCheckIn& checkIn() { return *checkIn_; }
    // The opponent card, which every screen that shows a fighter opens, with the buttons of its modes.
    profile::opponent::OpponentCards& opponentCards() { return *opponentCards_; }
    // The apprentice list from which the recruit flows free a slot.
    friends::ApprenticeListView& removalList() { return *removalList_; }
    // The pending gold receipts and the store access; the start-up starts the ticker and then the store.
    game::IapReceipts& iapReceipts() { return *iapReceipts_; }
    game::Store& store() { return *store_; }

    // One frame of the game.
    void step() { platform_.step(); }
    bool exitRequested() const { return exitRequested_; }
    void requestExit() { exitRequested_ = true; }

private:
    void configurePlatform();
    void onUserIdLoaded();
    void onSystemEvent(platform::SystemEvent e);
    void logSystemEvent(const char* id);
    void registerScenes(const AppOptions& options);

    platform::Settings settings_;
    platform::Platform platform_;
    std::unique_ptr<lib::GameGlobal> gameGlobal_;
    // After the context it stands on, so it goes first.
    std::unique_ptr<game::Model> model_;
    std::unique_ptr<StartupModel> startup_;
    std::unique_ptr<pane::MainMenu> header_;
    std::unique_ptr<game::Game> game_;
    // The removal list of the recruit flows opens the apprentices' cards.
    std::unique_ptr<friends::ApprenticeListView> removalList_;
    std::shared_ptr<matchmaking::RecruitDialogs> recruitDialogs_;
    // The cards' buttons start fights through the check-in.
    std::unique_ptr<matchmaking::BattleCheckIn> checkIn_;
    std::unique_ptr<matchmaking::BattleButtonFactories> buttonFactories_;
    std::unique_ptr<profile::opponent::OpponentCards> opponentCards_;
    std::unique_ptr<game::IapReceipts> iapReceipts_;
    std::unique_ptr<game::Store> store_;
    std::unique_ptr<profile::FighterReport> fighterReport_;
    platform::Subscription systemEvents_;
    platform::TimerHandle resumeMusic_;
    platform::Subscription uidLoaded_;
    bool exitRequested_ = false;
};

// The simulator's --scene: goes to the named scene at once (the battle scene so entered plays a debug
// fight), taking away the dialog boxes open over the screen left. False, with a console line, outside the
// simulator or for a scene that is not registered.
bool gotoSceneForDebugging(App& app, const std::string& name);

} // namespace app
