#include "app.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

struct Args {
    bool headless = false;
    long frames = -1; // run until exit
    bool ok = true;
};

Args parseArgs(int argc, char** argv) {
    Args a;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--headless") {
            a.headless = true;
        } else if (arg == "--frames" && i + 1 < argc) {
            const char* v = argv[++i];
            auto [p, ec] = std::from_chars(v, v + std::strlen(v), a.frames);
            if (ec != std::errc() || *p != '\0' || a.frames < 0) a.ok = false;
        } else {
            std::fprintf(stderr, "unknown argument: %s\n", arg.c_str());
            a.ok = false;
        }
    }
    return a;
}

int runHeadless(const Args& args) {
    platform::PlatformOptions options;
    auto clock = std::make_unique<platform::VirtualClock>();
    auto* virtualClock = clock.get();
    options.clock = std::move(clock);
    options.dirs.resource = std::filesystem::current_path();
    app::App game(std::move(options));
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
        std::fprintf(stderr, "usage: fightcareer [--headless] [--frames N]\n");
        return 2;
    }
    return runHeadless(args);
}
