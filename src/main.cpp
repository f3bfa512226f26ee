#include "app.h"
#include "inputscript.h"
#include "lib/ui.h"
#include "platform/profilelock.h"
#include "scene_gallery.h"
#include "scene_galleryhud.h"

#ifdef FC_HAVE_SDL
#include "platform/sdl/screenshot.h"
#include "platform/sdl/ttffonts.h"
#include "platform/sdl/window.h"
#endif

#include <charconv>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <string>
#include <thread>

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
    bool ok = true;
};

Args parseArgs(int argc, char** argv) {
    Args a;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--headless") {
            a.headless = true;
        } else if (arg == "--frames" && hasValue) {
            const char* v = argv[++i];
            auto [p, ec] = std::from_chars(v, v + std::strlen(v), a.frames);
            if (ec != std::errc() || *p != '\0' || a.frames < 0) a.ok = false;
        } else if (arg == "--settings" && hasValue) {
            a.settings = argv[++i];
        } else if (arg == "--documents" && hasValue) {
            a.documents = argv[++i];
        } else if (arg == "--temporary" && hasValue) {
            a.temporary = argv[++i];
        } else if (arg == "--screenshot" && hasValue) {
            a.screenshot = argv[++i];
        } else if (arg == "--gallery") {
            a.gallery = true;
        } else if (arg == "--input" && hasValue) {
            a.input = argv[++i];
        } else if (arg == "--scene" && hasValue) {
            a.scene = argv[++i];
        } else {
            std::fprintf(stderr, "unknown argument: %s\n", arg.c_str());
            a.ok = false;
        }
    }
    return a;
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

// One frame with the script's inputs of that frame.
void step(app::App& game, std::optional<app::InputScript>& script) {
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

int runHeadless(const Args& args, platform::Settings settings, const platform::Directories& dirs,
                const platform::EnvironmentLookup& env, std::optional<app::InputScript> script) {
    platform::PlatformOptions options = desktopOptions(settings, dirs, env);
    auto clock = std::make_unique<platform::VirtualClock>();
    auto* virtualClock = clock.get();
    options.clock = std::move(clock);
#ifdef FC_HAVE_SDL
    if (!args.screenshot.empty())
        options.fonts = platform::sdl::TtfFonts::provider(platform::sdl::TtfFonts::open());
#endif
    app::App game(std::move(options), std::move(settings), appOptions(args));
    start(game, args);
    const long frames = args.frames < 0 && !args.screenshot.empty() ? 1 : args.frames;
    for (long n = 0; frames < 0 || n < frames; ++n) {
        if (game.exitRequested()) break;
        virtualClock->advanceFrames(1);
        step(game, script);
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
              const platform::EnvironmentLookup& env, std::optional<app::InputScript> script) {
#ifdef FC_HAVE_SDL
    platform::PlatformOptions options = desktopOptions(settings, dirs, env);
    // FC_RENDERER, else the setting, picks the renderer; else the window takes the faster one.
    platform::sdl::WindowOptions windowOptions;
    if (auto v = env("FC_RENDERER"); v && !v->empty())
        windowOptions.renderer = *v;
    else if (auto s = settings.text("renderer"))
        windowOptions.renderer = *s;
    auto window = platform::sdl::Window::open(windowOptions, options);
    if (!window) return 1;
    app::App game(std::move(options), std::move(settings), appOptions(args));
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
        game.platform(), args.frames, [&] { step(game, script); }, [&] { return game.exitRequested(); },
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
    (void)args, (void)settings, (void)dirs, (void)env, (void)script;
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
    const Args args = parseArgs(argc, argv);
    if (!args.ok) {
        std::fprintf(stderr,
                     "usage: fightcareer [--headless] [--frames N] [--settings FILE] [--documents DIR] "
                     "[--temporary DIR] [--screenshot PNG] [--gallery] [--input FILE] [--scene NAME]\n");
        return 2;
    }
    const auto env = platform::processEnvironment();
    const fs::path resource = resourceDirectory(env);
    auto settings = platform::loadSettingsOrReport(
        platform::settingsPath(args.settings, env(platform::kSettingsEnvironmentVariable), resource));
    if (!settings) return 1;
    if (!settings->text("saveSalt")) {
        // Without it no saved file could be verified.
        std::fprintf(stderr, "the settings lack saveSalt\n");
        return 1;
    }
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
    std::optional<app::InputScript> script;
    if (args.input) {
        auto loaded = app::InputScript::load(*args.input);
        if (auto* error = std::get_if<std::string>(&loaded)) {
            std::fprintf(stderr, "%s\n", error->c_str());
            return 1;
        }
        script = std::move(std::get<app::InputScript>(loaded));
    }
    // A screenshot needs no display: it is drawn in software after the frames on the virtual clock.
    if (args.headless || !args.screenshot.empty())
        return runHeadless(args, std::move(*settings), *dirs, env, std::move(script));
    return runWindow(args, std::move(*settings), *dirs, env, std::move(script));
}
