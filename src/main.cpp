#include "app.h"
#include "scene_gallery.h"

#ifdef FC_HAVE_SDL
#include "platform/sdl/screenshot.h"
#include "platform/sdl/ttffonts.h"
#include "platform/sdl/window.h"
#endif

#include <charconv>
#include <cstdio>
#include <cstring>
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
    std::string screenshot; // a PNG of the last frame, drawn headless
    bool gallery = false;   // the widget gallery in place of the game
    std::string scene;      // a scene to go to at once (simulator only)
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
    return options;
}

void start(app::App& game, const Args& args) {
    if (args.gallery) app::showGallery(game.gameGlobal(), &game.model());
    if (!args.scene.empty()) app::gotoSceneForDebugging(game, args.scene);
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
                const platform::EnvironmentLookup& env) {
    platform::PlatformOptions options = desktopOptions(settings, dirs, env);
    auto clock = std::make_unique<platform::VirtualClock>();
    auto* virtualClock = clock.get();
    options.clock = std::move(clock);
#ifdef FC_HAVE_SDL
    if (!args.screenshot.empty())
        options.fonts = platform::sdl::TtfFonts::provider(platform::sdl::TtfFonts::open());
#endif
    app::App game(std::move(options), std::move(settings));
    start(game, args);
    const long frames = args.frames < 0 && !args.screenshot.empty() ? 1 : args.frames;
    for (long n = 0; frames < 0 || n < frames; ++n) {
        if (game.exitRequested()) break;
        virtualClock->advanceFrames(1);
        game.step();
    }
    return finish(game, args);
}

int runWindow(const Args& args, platform::Settings settings, const platform::Directories& dirs,
              const platform::EnvironmentLookup& env) {
#ifdef FC_HAVE_SDL
    platform::PlatformOptions options = desktopOptions(settings, dirs, env);
    // For a driver that misbehaves: FC_RENDERER, else the setting, picks the renderer.
    platform::sdl::WindowOptions windowOptions;
    if (auto v = env("FC_RENDERER"); v && !v->empty())
        windowOptions.renderer = *v;
    else if (auto s = settings.text("renderer"))
        windowOptions.renderer = *s;
    auto window = platform::sdl::Window::open(windowOptions, options);
    if (!window) return 1;
    app::App game(std::move(options), std::move(settings));
    start(game, args);
    window->run(
        game.platform(), args.frames, [&] { game.step(); }, [&] { return game.exitRequested(); });
    return 0;
#else
    (void)args, (void)settings, (void)dirs, (void)env;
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
    const Args args = parseArgs(argc, argv);
    if (!args.ok) {
        std::fprintf(stderr,
                     "usage: fightcareer [--headless] [--frames N] [--settings FILE] [--documents DIR] "
                     "[--temporary DIR] [--screenshot PNG] [--gallery] [--scene NAME]\n");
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
    // A screenshot needs no display: it is drawn in software after the frames on the virtual clock.
    if (args.headless || !args.screenshot.empty()) return runHeadless(args, std::move(*settings), *dirs, env);
    return runWindow(args, std::move(*settings), *dirs, env);
}
