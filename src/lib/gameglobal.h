#pragma once

#include "animation/anime.h"
#include "game/activetimecounter.h"
#include "game/eventlog.h"
#include "game/gamesettings.h"
#include "game/gtimer.h"
#include "game/postoffice.h"
#include "game/securitykeys.h"
#include "game/uid.h"
#include "lib/audio.h"
#include "lib/battlelaunch.h"
#include "lib/console.h"
#include "lib/downloadmanager.h"
#include "lib/fbmanager.h"
#include "lib/gameserver.h"
#include "lib/hud.h"
#include "lib/jsonExtension.h"
#include "lib/localizer.h"
#include "lib/logsink.h"
#include "lib/notification.h"
#include "lib/resourceinfo.h"
#include "lib/shopdialogs.h"
#include "lib/sounddata.h"
#include "lib/toolkit.h"
#include "lib/tutorialsteps.h"
#include "lib/util.h"
#include "platform/platform.h"
#include "platform/settings.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace app {
class Gym;
}

namespace lib {

struct Folders {
    std::string chrImageBaseDir = "data/image/char/";
    std::string soundBaseDir = "data/sound/";
    std::string questImageBaseDir = "data/image/quest/";
    // Where downloaded content lives; the resource directory when a developer runs on local resources.
    platform::BaseDirectory cdnDataBaseLocation = platform::BaseDirectory::Documents;
};

// The shipped data tables, relative to the resource directory.
struct DataFiles {
    static constexpr const char* kGameValues = "data/gamevalues.json";
    static constexpr const char* kTranslations = "data/translations.json";
    static constexpr const char* kUiInfo = "data/resourceinfo.json";
    static constexpr const char* kSceneBackgrounds = "data/assets.json";
    static constexpr const char* kProhibitedWords = "data/prohibitedwords.json";
    static constexpr const char* kSoundList = SoundData::kSoundList;
};

// The build switches, fixed at the very start; the simulator turns the debug features and the console on.
struct BuildSwitches {
    bool g_bEnableTrackingShoppingByPT = true;
    bool g_bEnableTesterDebugFeatures = false;
    bool g_bEnableDevDebugFeatures = false;
    bool g_bEnablePrintOut = false;
    bool g_bEnableProfiler = false;
    bool g_bEnablePurgeSceneWhenLowMemery = true;
    bool g_bEnablePurgeSceneOnSuspend = true;
    bool g_bEnableShoppingGold = true;
    bool g_bEnableFacebookConnect = true;

    static BuildSwitches forEnvironment(bool simulator);
};

// A picture sheet found for downloaded content: where its file is, and the caller's sheet options.
struct ImageSheet {
    std::string path;
    platform::BaseDirectory base = platform::BaseDirectory::Resource;
    nlohmann::json options;
};

// The app's one context: the services and shared tables that every module reads and writes through, for the
// life of the app. The App owns it; nothing here is global, so tests can build many.
class GameGlobal {
public:
    // The salts, the game server's keys, the key store's salt, the content host and the content User-Agent
    // come from the build settings.
    GameGlobal(platform::Platform& platform, const platform::Settings& settings, Console console = {});
    ~GameGlobal();
    GameGlobal(const GameGlobal&) = delete;
    GameGlobal& operator=(const GameGlobal&) = delete;

    // The phone's engine and system this context runs on.
    platform::Platform& engine;
    Console console;
    BuildSwitches switches;
    // The trade-show demo: set only by its own title scene.
    bool g_VersionTizenDevConference = false;
    // A developer's run on the content in the resource directory (simulator only): the content base is then
    // the resource directory.
    bool bUsingLocalResources = false;
    // Every service's analytics records; the event log attaches to it once the user id is known.
    LogRelay Log;
    // Signed files: save, load, loadDefault.
    JsonFiles json;
    Rng random;

    // The tuning table, the one live value: read it at the time of use, since the server's parameters are
    // merged into it while the app runs.
    nlohmann::json gameValues;
    Folders folders;
    // Filled by the battle modes.
    nlohmann::json tournament = nlohmann::json::object();
    nlohmann::json matchmaking = nlohmann::json::object();
    // The quest area the player chose last; the mission and tournament screens read it.
    std::string currentQuestArea;
    // The fight handed to the battle scene: the opponent's fight parameters, the setting record shared with
    // the mode, and the mode's handlers; the scene reaches the handlers only through the hooks below.
    nlohmann::json opponent;
    SharedRecord battleSetting = std::make_shared<nlohmann::json>(nlohmann::json::object());
    BattleHandlers battleHandlers;
    // The running area tournament's callbacks (its round and record are in tournament).
    TournamentCallbacks tournamentCallbacks;
    // Debug: a skipped fight ignores the opponent's blows.
    bool winAlways = false;
    // The launch contract: startBattle, the hooks and startTournament, attached by the entry script.
    BattleLaunch launch;
    lib::Localizer Localizer;
    lib::UiInfo UiInfo;
    SceneBackgrounds assets;
    ProhibitedWords prohibitedWords;
    game::Uid uid;
    // Made once the user id is known, and kept for the run.
    std::optional<game::GameSettings> GameSettings;

    // The game server's client; the server configuration gives it its address and version.
    lib::GameServer GameServer;
    // The server-adjusted clock, which also merges the server's game parameters.
    game::GTimer gtimer;

    // Every sound by its id; empty until the start-up has preloaded them with soundData.
    SoundMap Sounds;
    SoundData soundData;
    lib::Audio audio;
    // The two battle tracks in turn, the first one first.
    void playBattleBGM();

    // The model's facade for the local notifications, until the model plugs its own in.
    NotificationFacadeStandIn notificationModel;
    // The local notifications (the header's banner is another thing).
    Notification localNotifications;
    FbManager fbManager;
    // The message board, friend code, social link, awards and service tickets on the game server.
    game::PostOffice postOffice;

    // The server has locked the player's account: the player's requests are not sent.
    bool isAccountLocked() const { return game::isAccountLocked(gameValues); }

    // The user's foreground-time counter, event log (attached to Log) and key store, made the first time the
    // user id is known and kept for the run.
    std::optional<game::ActiveTimeCounter> activeTime;
    std::optional<game::EventLog> eventLog;
    std::optional<game::SecurityKeys> SecurityKey;
    void makeUserServices(const std::string& uid, std::int64_t buildNumber);

    // The salt of the downloaded character data files ("contentSalt"); never logged.
    const std::string contentSalt;
    // Fetches newer content at start-up; RES_DL_INFO of gameValues names its data endpoint.
    DownloadManager downloadManager;
    // The downloaded character data, by character folder: asset name -> placement on the full-body picture
    // (Accessories) and on the icon (Icon), portrait kind -> crop rectangle (Boundaries). A folder whose file
    // could not be read has no entry.
    nlohmann::json Accessories = nlohmann::json::object();
    nlohmann::json Icon = nlohmann::json::object();
    nlohmann::json Boundaries = nlohmann::json::object();
    // Accessory-set key -> list of display entries; character id -> base-character display entry;
    // accessory-set key -> preset name -> face preset. Absent when their file could not be read.
    std::optional<nlohmann::json> clientAccessoryData;
    std::optional<nlohmann::json> clientCharacterBase;
    std::optional<nlohmann::json> presetHead;

    // The widget kit's state: back-key queue, scene changes, open boxes. After the services it uses, so it
    // goes before them.
    Toolkit toolkit;
    // The sprite-timeline player, ticked on every frame from the start.
    animation::AnimationSystem AnimationSystem;
    // The user's tutorial engine, made anew whenever the user id is loaded; none before. It opens the
    // toolkit's dialogs, so it goes before the toolkit.
    std::unique_ptr<TutorialSteps> Tutorial;
    // The shop's purchase dialogs and drink use, installed by the app.
    std::unique_ptr<ShopDialogs> shop;

    // The heads-up display, set by its installer: the header across screens, the notice banner, the debug
    // overlay, and the switch that shows or hides the first two.
    std::shared_ptr<HeaderView> playerStatsView;
    std::shared_ptr<NotificationBanner> notification;
    std::shared_ptr<platform::Group> debugView;
    std::function<void(bool visible)> SetHeaderMode;
    // The gym backdrop, made when the home hub is first built and kept for the app's life.
    std::shared_ptr<app::Gym> TheGym;
    // The accessories' time-sale checker, set when the home menu is first loaded.
    std::shared_ptr<TimeSaleChecker> SaleChecker;

    // A picture of downloaded content, from the content base, else from the resource directory; none when
    // neither has it.
    std::shared_ptr<platform::Image> alternativeNewImage(platform::Group* parent, const std::string& path);
    std::optional<ImageSheet> alternativeNewImageSheet(const std::string& path, nlohmann::json options = {});

private:
    int battleTrack_ = 0;
    std::string keyStoreSalt_;
};

} // namespace lib
