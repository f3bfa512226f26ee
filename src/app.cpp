/*
 * Builds one running game out of its parts and passes the platform's events on to them. The
 * constructor fills the shared context, makes the model, the facade and the views so that each
 * finds what it needs, registers the scenes and, if asked, enters the start-up scene. After that
 * the work comes in through callbacks: the user-id event makes the services of that user, and the
 * system events stop, restart or flush the game. Many callbacks capture the App itself and read
 * its members when they run, so the order of building and of taking down matters.
 */
#include "app.h"

#include "achievements/scene_achievements.h"
#include "battle/postbattleviews.h"
#include "battle/scene_battle4.h"
#include "business/scene_business.h"
#include "charactercreation/screens.h"
#include "conference/scene_title.h"
#include "customize/accessory/scene_customize.h"
#include "customize/accessory/timesalechecker.h"
#include "customize/equipment/scene_equipment.h"
#include "customize/nationality/scene_nationality.h"
#include "customize/scene_customizetop.h"
#include "customize/transform/scene_base.h"
#include "customize/transform/scene_changename.h"
#include "customize/transform/scene_face.h"
#include "customize/transform/scene_preview.h"
#include "friend/scene_fbtest.h"
#include "friend/scene_friends.h"
#include "game/jsonfields.h"
#include "lib/ui.h"
#include "lib/util.h"
#include "matchmaking/globalvalues.h"
#include "matchmaking/scene_battlemenu.h"
#include "matchmaking/scene_championship.h"
#include "matchmaking/scene_championshipschedule.h"
#include "matchmaking/scene_matchmaking.h"
#include "matchmaking/scene_opponent.h"
#include "news/scene_news.h"
#include "pane/popups.h"
#include "quest/questscreens.h"
#include "scene_home.h"
#include "scene_init.h"
#include "scene_intro.h"
#include "scene_title.h"
#include "serverconfig.h"
#include "setting/scene_debugmenu.h"
#include "setting/settingscreens.h"
#include "shop/scene_shop.h"
#include "shop/shop.h"
#include "statistics/scene_statistics.h"
#include "training/scene_training.h"
#include "training/scene_trainingmenu.h"
#include "tutorial/tutorial.h"
#include "version_number.h"

#include <cstdio>

namespace app {

namespace {

using nlohmann::json;
namespace jf = game::jsonfields;

// Any one roster folder tells whether the resources hold the downloaded content.
constexpr const char* kLocalContentProbe = "data/image/char/ray/accessories.json";

// The start-up's side of the model, through the facade, and of the shop.
class ModelStartup final : public StartupModel {
public:
    ModelStartup(game::Game& game, game::Player& player, game::IapReceipts& receipts, game::Store& store)
        : game_(game), player_(player), receipts_(receipts), store_(store) {}

    void Game_LockSavingToHDD(int lock) override { game_.Game_LockSavingToHDD(lock); }
    void suppressPopUp(bool flag) override { game_.suppressPopUp(flag); }
    // The journaled credits are replayed after the load, so that they are applied to the record
    // just read and not to the one it replaces.
    void LoadPlayerFromHDD() override {
        player_.LoadPlayerFromHDD();
        game_.ReplayJournaledCredits();
    }
    std::optional<std::string> Player_GetFriendCode() override { return game_.Player_GetFriendCode(); }
    void ReloadFriendCode(std::function<void(const std::optional<std::string>&)> callback) override {
        player_.ReloadFriendCode(std::move(callback));
    }
    void CheckAndRedeemServiceTickets() override { game_.CheckAndRedeemServiceTickets(); }
    void StartCheckingPendingItems() override { receipts_.StartCheckingPendingItems(); }
    void Init_Shop() override { store_.Init_Shop(); }
    void InitCharacterData() override { game_.InitCharacterData(); }
    // Looks at the first team entry alone: a team whose first entry has no id, or a null one,
    // counts as no fighter even when a later entry has an id.
    bool hasFighter() override {
        // Kept in a local because the pointers found below point into it.
        const json stats = game_.Player_GetPlayerStats();
        const json* team = jf::find(stats, "team");
        // The order of the tests matters: front() on an empty array is undefined, so it is reached
        // only for an array with at least one entry.
        if (!team || !team->is_array() || team->empty()) return false;
        const json* id = jf::find(team->front(), "id");
        return id && !id->is_null() && *id != "";
    }

private:
    // References only: App owns all four objects and makes them before it makes this one.
    game::Game& game_;
    game::Player& player_;
    game::IapReceipts& receipts_;
    game::Store& store_;
};

// A caption that the settings do not have becomes an empty string, so the screens need no test for
// a missing one.
Captions captionsOf(const platform::Settings& settings) {
    return {settings.text("captionUpper").value_or(""), settings.text("captionLower").value_or("")};
}

lib::Console consoleFor(const lib::BuildSwitches& switches) {
    // Without the switch console printing does nothing.
    return switches.g_bEnablePrintOut ? lib::Console::standardError() : lib::Console{};
}

} // namespace

// The context takes references to the settings and the platform, so both members are declared
// before it and are built first. The initializers and the body read settings_ and platform_, never
// the parameters, which have been moved from by then.
App::App(platform::PlatformOptions options, platform::Settings settings, AppOptions appOptions)
    : settings_(std::move(settings)), platform_(std::move(options)),
      gameGlobal_(std::make_unique<lib::GameGlobal>(
          platform_, settings_,
          consoleFor(lib::BuildSwitches::forEnvironment(platform_.device().isSimulator())))) {
    auto& gg = *gameGlobal_;
    // Worked out a second time: the console needed the switches before there was a context to keep
    // them in.
    gg.switches = lib::BuildSwitches::forEnvironment(platform_.device().isSimulator());
    // A trade-show build runs the demo loop from its start-up on.
    if (settings_.text("demo") == "on") gg.g_VersionTizenDevConference = true;
    configurePlatform();
    gg.gameValues["enabledPartyTrack"] = gg.switches.g_bEnableTrackingShoppingByPT;
    // Both conditions must hold: on a device the content location stays as it was, even if the
    // resource directory has the probe file.
    if (platform_.device().isSimulator() &&
        platform_.files().exists(kLocalContentProbe, platform::BaseDirectory::Resource)) {
        gg.bUsingLocalResources = true;
        gg.folders.cdnDataBaseLocation = platform::BaseDirectory::Resource;
        gg.console.print("Using the content of the resource directory");
    }
    platform_.nativeUi().setStatusBarHidden(true);
    // Subscribed before the model exists, while the handler reads the model. The event must
    // therefore not be dispatched until the constructor has made it.
    uidLoaded_ =
        platform_.events().subscribe("rightAfterUIDLoaded", [this](const json&) { onUserIdLoaded(); });
    ConfigureGameServer(gg.GameServer, settings_);

    // The header script: the header, the model and its timers, and the user's settings.
    model_ = std::make_unique<game::Model>(gg, kBuildNumber);
    // The facade stands on the model, and nearly everything below takes the facade, so these two
    // come first.
    game_ = std::make_unique<game::Game>(*model_, gg);
    // The parts from here to the cards form a circle: the cards need the button factories, these
    // the check-in, the check-in the recruit dialogs, the dialogs this list, and the list opens
    // cards. The lambda closes it by reading opponentCards_ only when it is called, which must not
    // happen before the cards are made below.
    removalList_ = std::make_unique<friends::ApprenticeListView>(
        gg, *game_, [this](const json& apprentice, platform::Point at) {
            opponentCards_->openOpponentDataDialog(apprentice, std::string("Apprentice"), json(),
                                                   {.cx = at.x, .cy = at.y});
        });
    recruitDialogs_ = matchmaking::recruitDialogs(gg, *game_, *removalList_);
    checkIn_ = std::make_unique<matchmaking::BattleCheckIn>(gg, *game_, recruitDialogs_);
    buttonFactories_ = std::make_unique<matchmaking::BattleButtonFactories>(gg, *game_, *checkIn_);
    opponentCards_ = std::make_unique<profile::opponent::OpponentCards>(gg, *game_, model_->accessories(),
                                                                        *buttonFactories_);
    // A receipt's gold is credited through the facade and written at once, not by a later save pass.
    iapReceipts_ = std::make_unique<game::IapReceipts>(
        gg, game::ReceiptCredits{[this](const std::string& id, std::int64_t bought, std::int64_t bonus) {
                                     // The arguments change places: the receipts pass the id
                                     // first, the facade takes it last.
                                     return game_->Shop_Gold(bought, bonus, id);
                                 },
                                 [this] { return model_->player().WriteRecordNow(); }});
    // The receipts credit through the facade, so the facade had to be made first and gets its
    // pointer back only now. The pointer does not own them.
    game_->connectReceipts(iapReceipts_.get());
    store_ = std::make_unique<game::Store>(gg, *game_);
    // Set after the store is made, because a credit from the ticker is reported through it.
    iapReceipts_->onTickerCredit([this](const game::ReceiptRecord& r) { store_->reportDelayedPayment(r); });
    // The message box's picker shows the messages the player sent before.
    gg.toolkit.messageDialog.pastMessages = [this] { return model_->messages().GetMessages(); };
    fighterReport_ = std::make_unique<profile::FighterReport>(gg, *game_);
    // Takes references to four objects, so it can be made only once the receipts and the store
    // exist.
    startup_ = std::make_unique<ModelStartup>(*game_, model_->player(), *iapReceipts_, *store_);
    // The debug overlay belongs to the development simulator.
    header_ = std::make_unique<pane::MainMenu>(
        gg, *game_,
        pane::MainMenuOptions{.debugFeatures = settings_.isSimulator(),
                              .demo = gg.g_VersionTizenDevConference,
                              .header = {.openGoldShop =
                                             [&gg] {
                                                 // The shop is made after the header and reset in the
                                                 // destructor, so it is looked up at each call and
                                                 // tested for null.
                                                 if (gg.shop) gg.shop->Open_GoldBarShop(0, {}, {});
                                             }},
                              .saleChecker =
                                  std::make_shared<customize::accessory::TimeSaleChecker>(gg, *game_),
                              .recruitDialogs = recruitDialogs_});
    gg.shop = std::make_unique<shop::Shop>(gg, *game_, *store_, shop::ShopSettings::from(settings_));
    matchmaking::SetGameGlobals(gg);
    matchmaking::registerSceneBattleMenu(gg);
    // One way to open a card, handed to the matchmaking, news and friends screens, so that the
    // rule for championship cards is kept in one place.
    const matchmaking::OpenOpponentDialog openCard = [this](const json& fighter, const std::string& type,
                                                            const json& rewards) {
        // A championship's card goes when the championship ends.
        profile::opponent::Options o;
        // For example, type "LG" gives a card that closes on the named event; with another type
        // the option keeps its default.
        if (type == "LG") o.eventToClose = "view_championship_current_expired";
        opponentCards_->openOpponentDataDialog(fighter, type, rewards, std::move(o));
    };
    matchmaking::registerSceneMatchmaking(gg, *game_, *checkIn_, openCard);
    matchmaking::scene_championship::registerSceneChampionship(gg, *game_);
    matchmaking::registerSceneChampionshipSchedule(gg, *game_);
    news::registerSceneNews(gg, *game_, openCard);
    friends::registerSceneFriends(
        gg, *game_, {.openDialog = openCard, .cards = opponentCards_.get(), .player = &model_->player()});
    // The fight's views and the quest screens use the header's pop-ups, so the header must have
    // been made by now.
    battle::registerSceneBattle4(
        gg, *game_, model_->accessories(),
        {.views = battle::gameViews(gg, *game_, *opponentCards_, header_->popUps())});
    quest::registerQuestScreens({gg, *game_, *opponentCards_, header_->popUps().level_upEffect.get()});
    gg.GameSettings.emplace(gg.json, gg.Localizer, gg.audio.volumeControls());
    gg.localNotifications.setFacade(model_->notifications());
    if (appOptions.startUp) model_->startTimers();

    // Registration comes before the jump below, which needs scene_init to be known by its name.
    registerScenes(appOptions);
    if (appOptions.startUp)
        platform_.scenes().gotoScene("scene_init", platform::SceneOptions{.effect = "fade", .time = 500});

    // Without this setting no app id is set at all.
    if (auto appId = settings_.text("socialAppId")) gg.fbManager.SetAppID(*appId);
    // Comes last because the handler uses the fighter report and the context's services, which are
    // in place by now.
    systemEvents_ =
        platform_.input().addSystemListener([this](platform::SystemEvent e) { onSystemEvent(e); });
}

// Members are destroyed in reverse order of declaration, which takes the model before the context.
// Whatever in the context reads the model would then outlive it, so it is cleared here by hand
// while the model still stands.
App::~App() {
    // The display reads the model.
    fighterReport_.reset();
    // Declared before the facade, the header would otherwise be destroyed after it, although it
    // was built on it.
    header_.reset();
    // The fight's handlers reach the check-in.
    gameGlobal_->battleHandlers = {};
    // Reset after the handlers are cleared, so that none of them is left holding a check-in that
    // is gone.
    checkIn_.reset();
    // The engine and the shop read the model, which goes first.
    gameGlobal_->TheGym.reset();
    gameGlobal_->Tutorial.reset();
    gameGlobal_->shop.reset();
    // The function captures this and reads the model, while the message dialog lives on in the
    // context.
    gameGlobal_->toolkit.messageDialog.pastMessages = nullptr;
    // The event log outlives the model, so its play-time source must not reach the model any more.
    if (gameGlobal_->eventLog) gameGlobal_->eventLog->setFirstPlayTime({});
}

void App::configurePlatform() {
    // Another app's music keeps playing when the phone can tell that it plays.
    auto& audio = platform_.audio();
    // If the device has no mix modes, or nothing else is playing, the mode is left as it is.
    if (audio.hasMixModes() && audio.otherAudioIsPlaying()) audio.setMixMode(platform::MixMode::Ambient);
}

// Runs at the end of construction, since the registrations take references to the facade, the
// model, the cards and the store.
void App::registerScenes(const AppOptions& options) {
    auto& gg = *gameGlobal_;
    StartupOptions startup{.captions = captionsOf(settings_),
                           .requestTimeoutMs = StartupOptions::requestTimeoutFrom(settings_)};
    // Set before the options are moved into the registration below. On a device the requested
    // scene is ignored.
    if (options.scene && platform_.device().isSimulator()) startup.sceneAfterStartup = options.scene;
    registerSceneInit(gg, *startup_, std::move(startup));
    // The fighter report is armed through a callback of the title scene, and again on each resume.
    registerSceneTitle(gg, *startup_, captionsOf(settings_), [this] { fighterReport_->arm(); });
    registerSceneIntro(gg);
    achievements::registerScene(gg, *game_);
    statistics::registerScene(gg, *game_);
    registerHome(gg, *game_, *model_);
    setting::registerSettingScreens(gg, *game_);
    // One context serves character creation, the transform screens and the conference scenes.
    const charactercreation::Context creation{gg, *game_, model_->accessories()};
    charactercreation::registerScenes(creation);
    customize::transform::registerSceneBase(creation);
    customize::transform::registerSceneFace(creation);
    customize::transform::registerScenePreview(creation);
    customize::transform::registerSceneChangeName(creation);
    conference::registerScenes(creation, *opponentCards_);
    customize::registerSceneCustomizeTop(gg);
    customize::nationality::registerSceneNationality(gg, *game_);
    customize::accessory::registerSceneCustomize({gg, *game_, model_->accessories()});
    customize::equipment::registerSceneEquipment(gg, *game_);
    business::registerSceneBusiness(gg, *game_);
    training::registerSceneTraining(gg, *game_, model_->player());
    training::registerSceneTrainingMenu(gg, *game_);
    // The debug screens of the simulator.
    if (settings_.isSimulator()) {
        friends::registerSceneFbTest(gg, *game_, [this](const json& f, const std::string& t) {
            // A fighter without a reward gives a null JSON value. The fighter must be a JSON
            // object, since value() throws on any other type.
            opponentCards_->openOpponentDataDialog(f, t, f.value("reward", json()));
        });
        setting::registerSceneDebugMenu({gg, *game_, *model_, setting::DebugSettings::from(settings_)});
        matchmaking::registerSceneOpponent(
            gg, *game_, [this](const json& f, std::vector<matchmaking::ButtonInfo> b) {
                // Passing a list of buttons in place of a type name picks the other overload, so
                // the card gets the buttons of the caller.
                opponentCards_->openOpponentDataDialog(f, std::move(b), f.value("reward", json()));
            });
    }
    shop::registerSceneShop(gg, *game_, *store_);
}

// A new engine for every user id; the settings, the event log and the key store are made once.
void App::onUserIdLoaded() {
    auto& gg = *gameGlobal_;
    // The tutorial engine is the user's: made anew every time, so that it reads that user's progress.
    gg.Tutorial = tutorial::New(gg, model_->player());
    // The constructor has made the settings already; the test keeps them from being replaced when
    // another user id arrives.
    if (!gg.GameSettings) gg.GameSettings.emplace(gg.json, gg.Localizer, gg.audio.volumeControls());
    // Without a user id no services are made, and the steps below still run on what is there.
    if (auto uid = gg.uid.GetUID()) gg.makeUserServices(*uid, kBuildNumber);
    // The event log stamps its records with the player's play time.
    if (gg.eventLog)
        gg.eventLog->setFirstPlayTime(
            [this]() -> std::optional<std::int64_t> { return model_->player().GetFirstPlayTime(); });
    // The overlays that exist are raised again, the debug view last and so above the statistics.
    if (gg.playerStatsView) gg.playerStatsView->toFront();
    if (gg.debugView) gg.debugView->toFront();
    if (gg.SetHeaderMode) gg.SetHeaderMode(false);
}

// Writes one record to the "system" log, with the event's name as its only field.
void App::logSystemEvent(const char* id) {
    gameGlobal_->Log.log("system", {{"varchar:sys_evid", id}});
}

void App::onSystemEvent(platform::SystemEvent e) {
    auto& gg = *gameGlobal_;
    switch (e) {
    case platform::SystemEvent::Suspend:
        gg.console.print("system event: suspend");
        // There may be no play-time counter yet, as when the app is suspended before a user id has
        // come; hence the test.
        if (gg.activeTime) gg.activeTime->Stop();
        gg.audio.PauseBGM();
        logSystemEvent("suspend");
        if (gg.switches.g_bEnablePurgeSceneOnSuspend) platform_.scenes().removeAll();
        break;
    case platform::SystemEvent::Resume:
        gg.console.print("system event: resume");
        // Counting starts again once the clock is corrected, whether or not the server answered.
        gg.gtimer.UpdateClock([this](bool) {
            // The answer may come later, so the counter is read from the context again and tested
            // again.
            if (gameGlobal_->activeTime) gameGlobal_->activeTime->Start();
            logSystemEvent("resume");
        });
        // The music waits 100 ms after the resume. The handle is kept in a member, where the next
        // resume replaces it.
        resumeMusic_ = platform_.timers().performWithDelay(100, [this] { gameGlobal_->audio.ResumeBGM(); });
        platform_.events().dispatch("applicationResumed");
        fighterReport_->arm();
        break;
    case platform::SystemEvent::Exit:
        gg.console.print("system event: exit");
        if (gg.activeTime) gg.activeTime->Stop();
        // The order matters: the counter stops first, the exit is logged next, and only then is
        // the log flushed, so that this last record is written too.
        logSystemEvent("exit");
        if (gg.eventLog) gg.eventLog->flush();
        gg.json.flush();
        lib::ClearTempDir(platform_.files(), gg.console);
        // Only a flag: the platform's loop is not stopped from here, and the owner of the App
        // reads it through exitRequested().
        exitRequested_ = true;
        break;
    case platform::SystemEvent::LowMemory:
        gg.console.print("system event: low memory");
        // The scenes are given up only if the build switch allows it; otherwise the event just
        // leaves a console line.
        if (gg.switches.g_bEnablePurgeSceneWhenLowMemery) platform_.scenes().removeAll();
        break;
    }
}

bool gotoSceneForDebugging(App& app, const std::string& name) {
    auto& scenes = app.platform().scenes();
    // Both tests come before anything is touched, so a refused jump leaves the scene and its boxes
    // as they were.
    if (!app.settings().isSimulator() || !scenes.isRegistered(name)) {
        std::fprintf(stderr, "no scene %s to go to here\n", name.c_str());
        return false;
    }
    // A person never leaves a screen while a box is open over it; a jump would leave the box behind, so it
    // takes the boxes away unanswered.
    for (const auto& box : lib::modalDialogBoxesIn(app.platform().display().stage(), false))
        box->removeSelf();
    scenes.gotoScene(name);
    return true;
}

} // namespace app
