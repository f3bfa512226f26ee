#include "app.h"

#include "battle/scene_battle4.h"
#include "serverconfig.h"
#include "shop/shop.h"
#include "tutorial/tutorial.h"
#include "version_number.h"

#include <cstdio>

namespace app {

App::App(platform::PlatformOptions options, platform::Settings settings)
    : settings_(std::move(settings)), platform_(std::move(options)),
      // Console output exists only in simulator builds.
      gameGlobal_(std::make_unique<lib::GameGlobal>(
          platform_, settings_, settings_.isSimulator() ? lib::Console::standardError() : lib::Console{})) {
    if (auto appId = settings_.text("socialAppId")) gameGlobal_->fbManager.SetAppID(*appId);
    ConfigureGameServer(gameGlobal_->GameServer, settings_);
    model_ = std::make_unique<game::Model>(*gameGlobal_, kBuildNumber);
    game_ = std::make_unique<game::Game>(*model_, *gameGlobal_);
    gameGlobal_->GameSettings.emplace(gameGlobal_->json, gameGlobal_->Localizer,
                                      gameGlobal_->audio.volumeControls());
    settingScreens_ = std::make_unique<setting::SettingScreens>(*gameGlobal_, *game_);
    // The message box's picker shows the messages the player sent before.
    gameGlobal_->toolkit.messageDialog.pastMessages = [this] { return model_->messages().GetMessages(); };
    gameGlobal_->shop = std::make_unique<shop::ShopStandIn>(*gameGlobal_, model_->player());
    battle::registerSceneBattle4(*gameGlobal_, *game_, model_->accessories());
    // The user's services are made the first time the user id is known; a start-up retry keeps them.
    uidLoaded_ = platform_.events().subscribe("rightAfterUIDLoaded", [this](const nlohmann::json&) {
        // The tutorial engine is the user's: made anew every time, so that it reads that user's progress.
        gameGlobal_->Tutorial = tutorial::New(*gameGlobal_, model_->player());
        if (auto uid = gameGlobal_->uid.GetUID()) gameGlobal_->makeUserServices(*uid, kBuildNumber);
        // The event log stamps its records with the player's play time.
        if (gameGlobal_->eventLog)
            gameGlobal_->eventLog->setFirstPlayTime(
                [this]() -> std::optional<std::int64_t> { return model_->player().GetFirstPlayTime(); });
    });
    systemEvents_ =
        platform_.input().addSystemListener([this](platform::SystemEvent e) { onSystemEvent(e); });
}

App::~App() {
    // The engine and the shop read the model, which goes first.
    gameGlobal_->Tutorial.reset();
    gameGlobal_->shop.reset();
    gameGlobal_->toolkit.messageDialog.pastMessages = nullptr;
    // The event log outlives the model, so its play-time source must not reach the model any more.
    if (gameGlobal_->eventLog) gameGlobal_->eventLog->setFirstPlayTime({});
}

void App::logSystemEvent(const char* id) {
    gameGlobal_->Log.log("system", {{"varchar:sys_evid", id}});
}

void App::onSystemEvent(platform::SystemEvent e) {
    auto& gg = *gameGlobal_;
    switch (e) {
    case platform::SystemEvent::Suspend:
        if (gg.activeTime) gg.activeTime->Stop();
        gg.audio.PauseBGM();
        logSystemEvent("suspend");
        break;
    case platform::SystemEvent::Resume:
        // Counting starts again once the clock is corrected, whether or not the server answered.
        gg.gtimer.UpdateClock([this](bool) {
            if (gameGlobal_->activeTime) gameGlobal_->activeTime->Start();
            logSystemEvent("resume");
        });
        resumeMusic_ = platform_.timers().performWithDelay(100, [this] { gameGlobal_->audio.ResumeBGM(); });
        break;
    case platform::SystemEvent::Exit:
        if (gg.activeTime) gg.activeTime->Stop();
        logSystemEvent("exit");
        if (gg.eventLog) gg.eventLog->flush();
        exitRequested_ = true;
        break;
    case platform::SystemEvent::LowMemory: break;
    }
}

bool gotoSceneForDebugging(App& app, const std::string& name) {
    auto& scenes = app.platform().scenes();
    if (!app.settings().isSimulator() || !scenes.isRegistered(name)) {
        std::fprintf(stderr, "no scene %s to go to here\n", name.c_str());
        return false;
    }
    scenes.gotoScene(name);
    return true;
}

} // namespace app
