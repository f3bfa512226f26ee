/*
 * Builds the app's services in one object and wires them to each other. The constructor loads the
 * data tables, hands them to the services that need them, then sorts and extends gameValues.
 * Services that need a user id come later, through makeUserServices, which also connects the event
 * log to Log. The destructor undoes that connection before the members go. The remaining methods
 * look up pictures with a fallback and alternate the battle music.
 */
#include "lib/gameglobal.h"

#include "game/jsonfields.h"

#include <algorithm>

namespace lib {

namespace {

// A table that cannot be loaded becomes an empty object, so lookups in it find nothing instead of
// meeting null.
nlohmann::json table(JsonFiles& files, const char* name) {
    return files.loadDefault(name).value_or(nlohmann::json::object());
}

// The recruiting chance is looked up by the first row whose level bound reaches the player's level.
void sortRecruitingChance(nlohmann::json& gameValues) {
    auto it = gameValues.find("RecruitingChance");
    if (it == gameValues.end() || !it->is_array()) return;
    auto tillLevel = [](const nlohmann::json& row) {
        return game::jsonfields::numberOr(row, "tillLevel", 0);
    };
    // Bounds 30, 10, 20 become 10, 20, 30, so a level 15 player gets the row for 20; in file order
    // it would be the row for 30. Equal bounds keep their file order.
    std::stable_sort(it->begin(), it->end(),
                     [&](const auto& a, const auto& b) { return tillLevel(a) < tillLevel(b); });
}

} // namespace

BuildSwitches BuildSwitches::forEnvironment(bool simulator) {
    BuildSwitches s;
    if (simulator) {
        s.g_bEnableTesterDebugFeatures = true;
        s.g_bEnableDevDebugFeatures = true;
        s.g_bEnablePrintOut = true;
    }
    return s;
}

// Members are built in the order the header declares them, not the order of this list. Each
// service must be declared after what its constructor uses: json before the tables, gameValues and
// GameServer before gtimer.
GameGlobal::GameGlobal(platform::Platform& platform, const platform::Settings& settings, Console out)
    : engine(platform), console(std::move(out)),
      json(platform.files(), settings.text("saveSalt").value_or(""), Log, &platform.diskWriter()),
      random(static_cast<Rng::result_type>(platform.clock().wallTimeMs() / 1000)),
      gameValues(table(json, DataFiles::kGameValues)),
      Localizer(table(json, DataFiles::kTranslations), platform.device(), platform.nativeUi(),
                platform.timers(), json),
      UiInfo(table(json, DataFiles::kUiInfo)), assets(table(json, DataFiles::kSceneBackgrounds)),
      prohibitedWords(table(json, DataFiles::kProhibitedWords)), uid(json, platform.device(), console),
      GameServer(platform, GameServerKeys::fromSettings(settings), console),
      gtimer(platform.clock(), GameServer, gameValues, &Localizer, console),
      soundData(table(json, DataFiles::kSoundList), platform.device().platformName, folders.soundBaseDir,
                platform.audio()),
      audio(platform.audio(), platform.tweens(), Sounds),
      localNotifications(
          platform.notifications(), Localizer, GameSettings, gameValues, notificationModel,
          [this](std::int64_t serverTime) { return gtimer.GetDiffFromCurrentTime(serverTime); }),
      fbManager(platform, json, console),
      postOffice(game::PostOfficeEnv{.server = GameServer,
                                     .clock = gtimer,
                                     .social = fbManager,
                                     .files = json,
                                     .gameValues = gameValues,
                                     .random = random,
                                     .console = console,
                                     .userId = [this] { return uid.GetUID(); }}),
      contentSalt(settings.text("contentSalt").value_or("")),
      downloadManager(platform, json, Log, gameValues, downloadConfig(settings)), toolkit(platform, console),
      AnimationSystem(platform, json, console), keyStoreSalt_(settings.text("keyStoreSalt").value_or("")) {
    sortRecruitingChance(gameValues);
    // The content service's address is a build setting; the server's parameters may still move it.
    if (auto host = downloadConfig(settings).contentHost; !host.empty())
        gameValues.update(contentEndpoints(host));
    // audio is declared before toolkit and so is destroyed after it, which keeps this pointer
    // valid.
    toolkit.setSoundPlayer(&audio);
    AnimationSystem.Init();
}

// The body runs before any member is destroyed; eventLog is declared after Log and goes first.
GameGlobal::~GameGlobal() {
    // Whatever logs while the rest goes down must not reach an event log that is already gone.
    Log.attach(nullptr);
}

// Each service is made once, so a later call with another uid leaves the existing ones as they
// are. activeTime comes first because the event log's environment dereferences it.
void GameGlobal::makeUserServices(const std::string& uid, std::int64_t buildNumber) {
    if (!activeTime) activeTime.emplace(json, gtimer, uid);
    if (!eventLog) {
        eventLog.emplace(game::EventLogEnv{.platform = engine,
                                           .files = json,
                                           .server = GameServer,
                                           .clock = gtimer,
                                           .activeTime = *activeTime,
                                           .gameValues = gameValues},
                         uid, buildNumber);
        Log.attach(&*eventLog);
    }
    if (!SecurityKey) SecurityKey.emplace(gtimer, keyStoreSalt_);
}

std::shared_ptr<platform::Image> GameGlobal::alternativeNewImage(platform::Group* parent,
                                                                 const std::string& path) {
    const auto base = folders.cdnDataBaseLocation;
    auto image = engine.display().newImage(parent, path, base);
    if (!image && base != platform::BaseDirectory::Resource)
        image = engine.display().newImage(parent, path, platform::BaseDirectory::Resource);
    return image;
}

// Only checks that the file exists, and loads nothing; options are moved just on the return that
// ends the loop.
std::optional<ImageSheet> GameGlobal::alternativeNewImageSheet(const std::string& path,
                                                               nlohmann::json options) {
    const auto base = folders.cdnDataBaseLocation;
    for (auto where : {base, platform::BaseDirectory::Resource}) {
        if (engine.files().exists(path, where)) return ImageSheet{path, where, std::move(options)};
        if (where == platform::BaseDirectory::Resource) break;
    }
    return std::nullopt;
}

void GameGlobal::playBattleBGM() {
    static constexpr const char* kTracks[] = {"bgm_battle_01", "bgm_battle_02"};
    // The index goes 0, 1, 0: 1 - 0 is 1 and 1 - 1 is 0, so it stays within the two tracks.
    audio.PlayBGM(kTracks[battleTrack_]);
    battleTrack_ = 1 - battleTrack_;
}

} // namespace lib
