#include "app.h"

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

int runHeadless(const Args& args, platform::Settings settings, const platform::Directories& dirs,
                const platform::EnvironmentLookup& env) {
    platform::PlatformOptions options;
    auto clock = std::make_unique<platform::VirtualClock>();
    auto* virtualClock = clock.get();
    options.clock = std::move(clock);
    options.dirs = dirs;
    options.files = std::make_unique<platform::Files>(dirs);
    options.device = platform::desktopDeviceInfo(*options.files, settings, env);
    options.openUrl = platform::desktopUrlOpener();
    options.http = httpOptions(settings);
    app::App game(std::move(options), std::move(settings));
    for (long n = 0; args.frames < 0 || n < args.frames; ++n) {
        if (game.exitRequested()) break;
        virtualClock->advanceFrames(1);
        game.step();
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const Args args = parseArgs(argc, argv);
    if (!args.ok) {
        std::fprintf(stderr,
                     "usage: fightcareer [--headless] [--frames N] [--settings FILE] [--documents DIR] "
                     "[--temporary DIR]\n");
        return 2;
    }
    const auto env = platform::processEnvironment();
    const fs::path resource = fs::current_path();
    auto loaded = platform::Settings::load(
        platform::settingsPath(args.settings, env(platform::kSettingsEnvironmentVariable), resource));
    if (auto* error = std::get_if<platform::Settings::Error>(&loaded)) {
        std::fprintf(stderr, "%s\n", error->message.c_str());
        return 1;
    }
    auto dirs = platform::desktopDirectories(resource, args.documents, args.temporary, env);
    if (!dirs || !platform::createRoots(*dirs)) {
        std::fprintf(stderr,
                     "cannot make the documents and temporary folders; give --documents and --temporary\n");
        return 1;
    }
    return runHeadless(args, std::get<platform::Settings>(std::move(loaded)), *dirs, env);
}
