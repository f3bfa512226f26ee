#include "app.h"
#include "inputscript.h"
#include "lib/ui.h"
#include "platform/profilelock.h"
#include "platform/quitsignals.h"
#include "scene_gallery.h"
#include "scene_galleryhud.h"
#include "startchecks.h"

#ifdef FC_HAVE_SDL
#include "platform/sdl/rendererchoice.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/ttffonts.h"
#include "platform/sdl/window.h"
#endif

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <variant>

namespace {

namespace fs = std::filesystem;

struct Args {
    bool headless = false;
    long frames = -1; // run until exit
    // One profile's settings and folders, so that several can live side by side.
    std::optional<fs::path> settings;
    std::optional<fs::path> documents;
    std::optional<fs::path> temporary;
    std::string screenshot;           // a PNG of the last frame, drawn headless
    bool gallery = false;             // the widget gallery in place of the game
    std::optional<fs::path> input;    // timed inputs played into the run
    std::optional<std::string> scene; // opened after the start-up (simulator only)
};

constexpr const char* kUsage =
    "usage: fightcareer [--headless] [--frames N] [--settings FILE] [--documents DIR] [--temporary DIR]\n"
    "                   [--screenshot PNG] [--gallery] [--input FILE] [--scene NAME] [--help]\n";

// The options that take a value: where it goes, and what it must be when it can be wrong.
struct ValueOption {
    bool (*store)(Args& a, const std::string& value); // false for a value that is none
    const char* wants = "";
};
const std::map<std::string, ValueOption, std::less<>> kValueOptions = {
    {"--frames",
     {[](Args& a, const std::string& v) {
          auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), a.frames);
          return ec == std::errc() && end == v.data() + v.size() && a.frames >= 0;
      },
      "a whole number from 0 up"}},
    {"--settings", {[](Args& a, const std::string& v) {
         a.settings = v;
         return true;
     }}},
    {"--documents", {[](Args& a, const std::string& v) {
         a.documents = v;
         return true;
     }}},
    {"--temporary", {[](Args& a, const std::string& v) {
         a.temporary = v;
         return true;
     }}},
    {"--screenshot", {[](Args& a, const std::string& v) {
         a.screenshot = v;
         return true;
     }}},
    {"--input", {[](Args& a, const std::string& v) {
         a.input = v;
         return true;
     }}},
    {"--scene", {[](Args& a, const std::string& v) {
         a.scene = v;
         return true;
     }}},
};

// The arguments, or the status to exit with at once: 0 for --help (the usage on stdout), 2 for a fault
// (named on stderr, with the usage).
std::variant<Args, int> parseArgs(int argc, char** argv) {
    Args a;
    const auto refuse = [](const std::string& why) {
        std::fprintf(stderr, "%s\n%s", why.c_str(), kUsage);
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--headless" || arg == "--gallery") {
            (arg == "--headless" ? a.headless : a.gallery) = true;
            continue;
        }
        const auto option = kValueOptions.find(arg);
        if (option == kValueOptions.end()) return refuse("unknown argument: " + arg);
        if (i + 1 >= argc) return refuse(arg + " needs a value");
        const std::string value = argv[++i];
        if (!option->second.store(a, value))
            return refuse(arg + " needs " + option->second.wants + ", not \"" + value + "\"");
    }
    return a;
}

// Each fault of the settings on a line of its own, with the file; false when there was one.
bool settingsServe(const platform::Settings& settings, const fs::path& file) {
    const auto faults = app::settingsFaults(settings);
    for (const auto& fault : faults)
        std::fprintf(stderr, "%s: %s\n", file.c_str(), fault.c_str());
    return faults.empty();
}

// The game runs on all the same, so that it can be played; only its progress is lost.
void sayIfUnwritable(const fs::path& documents) {
    if (!app::canWriteIn(documents))
        std::fprintf(
            stderr,
            "the documents folder %s cannot be written: the game runs, but nothing it saves is kept\n",
            documents.c_str());
}

// The simulator's --scene, once the scenes are registered: none when it can open, else the status to exit
// with, the reason said.
std::optional<int> refuseScene(app::App& game, const Args& args) {
    if (!args.scene) return std::nullopt;
    const auto why = app::whyNoSceneForDebugging(game, *args.scene);
    if (!why) return std::nullopt;
    std::fprintf(stderr, "--scene: %s\n", why->c_str());
    return 2;
}

// Missing or negative values keep the defaults.
platform::HttpOptions httpOptions(const platform::Settings& settings) {
    platform::HttpOptions o;
    if (auto v = settings.integer("httpConnectTimeoutMs"); v && *v >= 0)
        o.connectTimeoutMs = static_cast<double>(*v);
    if (auto v = settings.integer("httpTimeoutMs"); v && *v >= 0) o.totalTimeoutMs = static_cast<double>(*v);
    return o;
}

platform::PlatformOptions desktopOptions(const platform::Settings& settings,
                                         const platform::Directories& dirs,
                                         const platform::EnvironmentLookup& env) {
    platform::PlatformOptions options;
    options.dirs = dirs;
    options.files = std::make_unique<platform::Files>(dirs);
    options.device = platform::desktopDeviceInfo(*options.files, settings, env);
    options.openUrl = platform::desktopUrlOpener();
    options.http = httpOptions(settings);
    // The phone's store is a stand-in that keeps its book of charges beside the profile's documents.
    platform::StandInStoreOptions store{.target = options.device->targetStore,
                                        .receiptKey = settings.text("storeReceiptKey").value_or(""),
                                        .ledger = dirs.documents / "store_ledger.json",
                                        .catalogue =
                                            platform::StandInStore::catalogueFromResource(*options.files)};
    options.makeStore = [store = std::move(store)](platform::Timers& timers, const platform::Clock& clock) {
        return std::make_unique<platform::StandInStore>(timers, clock, store);
    };
    return options;
}

app::AppOptions appOptions(const Args& args) {
    // The gallery takes the place of the game.
    return {.scene = args.scene, .startUp = !args.gallery};
}

void start(app::App& game, const Args& args) {
    if (!args.gallery) return;
    app::registerGalleryHud(game.gameGlobal(), game.game());
    app::showGallery(game.gameGlobal(), &game.model(), &game.game(), &game.opponentCards());
}

// One frame with the script's inputs of that frame. A quit signal ends the game as its quit dialog does.
void step(app::App& game, std::optional<app::InputScript>& script, const platform::QuitSignals& quit) {
    if (quit.received()) game.platform().nativeUi().requestQuit();
    if (script)
        script->feed(game.platform().frameCount() + 1, game.platform().input(),
                     [&](const std::string& scene) { app::gotoSceneForDebugging(game, scene); });
    game.step();
}

int finish(app::App& game, const Args& args) {
    if (args.screenshot.empty()) return 0;
#ifdef FC_HAVE_SDL
    if (platform::sdl::saveScreenshot(game.platform(), args.screenshot)) return 0;
#endif
    std::fprintf(stderr, "cannot write the screenshot %s\n", args.screenshot.c_str());
    return 1;
}

#ifdef FC_HAVE_SDL
// FC_RENDERER, else the setting, picks the renderer; else (and for a name that is no renderer here, which is
// said with the known ones) the window takes the faster one.
std::string rendererPreference(const platform::EnvironmentLookup& env, const platform::Settings& settings) {
    const auto fromEnv = env("FC_RENDERER");
    const bool inEnv = fromEnv && !fromEnv->empty();
    const std::string name = inEnv ? *fromEnv : settings.text("renderer").value_or("");
    std::vector<std::string> known;
    for (auto& d : platform::sdl::renderDrivers())
        if (std::ranges::find(known, d.name) == known.end()) known.push_back(std::move(d.name));
    if (name.empty() || std::ranges::find(known, name) != known.end()) return name;
    std::string list;
    for (const auto& k : known)
        list += (list.empty() ? "" : ", ") + k;
    std::fprintf(stderr, "%s names no renderer of this build (%s): the window takes its own choice\n",
                 inEnv ? "FC_RENDERER" : "the setting renderer", list.c_str());
    return {};
}
#endif

int runHeadless(const Args& args, platform::Settings settings, const platform::Directories& dirs,
                const platform::EnvironmentLookup& env, std::optional<app::InputScript> script,
                const platform::QuitSignals& quit) {
    if (auto v = env("FC_FRAME_LOG"); v && !v->empty())
        std::fprintf(stderr, "FC_FRAME_LOG times the frames of the window: a headless run writes none\n");
    platform::PlatformOptions options = desktopOptions(settings, dirs, env);
    auto clock = std::make_unique<platform::VirtualClock>();
    auto* virtualClock = clock.get();
    options.clock = std::move(clock);
#ifdef FC_HAVE_SDL
    if (!args.screenshot.empty())
        options.fonts = platform::sdl::TtfFonts::provider(platform::sdl::TtfFonts::open());
#endif
    app::App game(std::move(options), std::move(settings), appOptions(args));
    if (auto refused = refuseScene(game, args)) return *refused;
    start(game, args);
    const long frames = args.frames < 0 && !args.screenshot.empty() ? 1 : args.frames;
    for (long n = 0; frames < 0 || n < frames; ++n) {
        if (game.exitRequested()) break;
        virtualClock->advanceFrames(1);
        step(game, script, quit);
        // The virtual clock does not wait for the network: while requests are in flight it keeps to real
        // time, so that the servers get the time a player's phone would give them and time-outs mean what
        // they say.
        if (game.platform().http().inFlight() > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(1'000'000 / 60));
    }
    return finish(game, args);
}

#ifdef FC_HAVE_SDL
int shownBoxes(app::App& game) {
    return static_cast<int>(lib::modalDialogBoxesIn(game.platform().display().stage(), true).size());
}
#endif

int runWindow(const Args& args, platform::Settings settings, const platform::Directories& dirs,
              const platform::EnvironmentLookup& env, std::optional<app::InputScript> script,
              const platform::QuitSignals& quit) {
#ifdef FC_HAVE_SDL
    platform::PlatformOptions options = desktopOptions(settings, dirs, env);
    auto window = platform::sdl::Window::open({.renderer = rendererPreference(env, settings)}, options);
    if (!window) return 1;
    app::App game(std::move(options), std::move(settings), appOptions(args));
    if (auto refused = refuseScene(game, args)) return *refused;
    game.gameGlobal().console.print(window->rendererReport());
    start(game, args);
    // For the frame-time benchmark, a line per shown frame: its scene, its wall and main-thread CPU time
    // (ms), the frame count and the loop turns it shows, when it was shown (steady clock, ms), and the dialog
    // boxes open.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> frameLog(nullptr, &std::fclose);
    if (auto v = env("FC_FRAME_LOG"); v && !v->empty()) frameLog.reset(std::fopen(v->c_str(), "w"));
    // A line per frame as it ends: the benchmark reads the log while the game runs.
    if (frameLog) std::setvbuf(frameLog.get(), nullptr, _IOLBF, BUFSIZ);
    window->run(
        game.platform(), args.frames, [&] { step(game, script, quit); }, [&] { return game.exitRequested(); },
        [&](const platform::sdl::Window::FrameTiming& t) {
            if (frameLog)
                std::fprintf(frameLog.get(), "%s\t%.3f\t%.3f\t%llu\t%d\t%.3f\t%d\t%.2f\n",
                             game.platform().scenes().currentSceneName().c_str(), t.wallMs, t.cpuMs,
                             static_cast<unsigned long long>(game.platform().frameCount()), t.turns,
                             t.shownAtMs, shownBoxes(game),
                             static_cast<double>(game.platform().renderer().textureBytes()) / (1 << 20));
        });
    return 0;
#else
    (void)args, (void)settings, (void)dirs, (void)env, (void)script, (void)quit;
    std::fprintf(stderr, "built without the desktop window: use --headless\n");
    return 1;
#endif
}

// The folder that holds data/: FC_RESOURCE_DIR when set, else the source tree the program was built from,
// else the working folder, so the game starts from anywhere.
fs::path resourceDirectory(const platform::EnvironmentLookup& env) {
    if (auto v = env("FC_RESOURCE_DIR"); v && !v->empty()) return *v;
#ifdef FC_RESOURCE_DIR
    if (std::error_code ec; fs::is_directory(fs::path(FC_RESOURCE_DIR) / "data", ec)) return FC_RESOURCE_DIR;
#endif
    return fs::current_path();
}

} // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Pictures are large and come and go with the screens: each in a mapping of its own, given back whole
    // when it goes. Left to itself the allocator raises this bound to the largest block freed, and pictures
    // then leave holes in the heap that the process keeps.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    auto parsed = parseArgs(argc, argv);
    if (const int* status = std::get_if<int>(&parsed)) return *status;
    const Args args = std::get<Args>(std::move(parsed));
    const auto env = platform::processEnvironment();
    const fs::path resource = resourceDirectory(env);
    const fs::path settingsFile =
        platform::settingsPath(args.settings, env(platform::kSettingsEnvironmentVariable), resource);
    auto settings = platform::loadSettingsOrReport(settingsFile);
    if (!settings || !settingsServe(*settings, settingsFile)) return 1;
    auto dirs = platform::desktopDirectories(resource, args.documents, args.temporary, env);
    if (!dirs || !platform::createRoots(*dirs)) {
        std::fprintf(stderr,
                     "cannot make the documents and temporary folders; give --documents and --temporary\n");
        return 1;
    }
    // One running game per documents folder, its temporary files in a folder of its own.
    auto held = platform::ProfileLock::take(*dirs);
    if (const auto* why = std::get_if<std::string>(&held)) {
        std::fprintf(stderr, "%s\n", why->c_str());
        return 1;
    }
    dirs = std::get<platform::ProfileLock>(held).dirs();
    sayIfUnwritable(dirs->documents);
    std::optional<app::InputScript> script;
    if (args.input) {
        auto loaded = app::InputScript::load(*args.input);
        if (auto* error = std::get_if<std::string>(&loaded)) {
            std::fprintf(stderr, "%s\n", error->c_str());
            return 1;
        }
        script = std::move(std::get<app::InputScript>(loaded));
    }
    const platform::QuitSignals quit;
    // A screenshot needs no display: it is drawn in software after the frames on the virtual clock.
    if (args.headless || !args.screenshot.empty())
        return runHeadless(args, std::move(*settings), *dirs, env, std::move(script), quit);
    return runWindow(args, std::move(*settings), *dirs, env, std::move(script), quit);
}
