// Frame times of the real screens: the game itself in a 480 x 720 window (scripts/bench gives it a virtual X
// display), on its loopback game server and content service, each screen opened by the simulator's --scene
// and played by a script of taps and drags, as a person would. Per screen: the ms from the first event poll
// to the return of the present at p50 and p99, the slowest frame and the frames over 16.7 ms; the main
// thread's CPU per frame; the renderer the window chose; and the memory, all of it and the game's own (what
// stays of it without the mapped driver and font files, which other programs share). Each frame is timed
// by the game (FC_FRAME_LOG); a screen that never comes, or too few frames of it, breaks the premise. The
// profile's first start, which downloads the content set, runs once before, headless and untimed.
#include "premise.h"
#include "process.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using bench::Child;
using bench::Memory;
using bench::memoryOf;

// How many frames of each screen are timed; a token run takes a few.
int gFrames = 600;
constexpr int kNewsMessages = 1000;

struct Frame {
    std::string scene;
    double wall = 0, cpu = 0;
};

std::vector<Frame> readFrames(const fs::path& log) {
    std::vector<Frame> frames;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        Frame f;
        if (std::getline(s, f.scene, '\t') && (s >> f.wall >> f.cpu)) frames.push_back(std::move(f));
    }
    return frames;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

// The loopback servers and a profile that every screen's run shares, so that only the first run downloads
// the content set.
struct World {
    fs::path folder = fs::temp_directory_path() / ("fc-bench-screens-" + std::to_string(getpid()));
    fs::path settings = folder / "settings.json";
    std::unique_ptr<Child> gameServer, contentServer;
    std::string error;

    World() {
        fs::create_directories(folder / "documents");
        fs::create_directories(folder / "temporary");
        json messages = json::array();
        for (int i = 0; i < kNewsMessages; ++i)
            messages.push_back({{"from_name", "Fight Career"},
                                {"header", "Notice " + std::to_string(i) + " for every fighter"},
                                {"time", 1'356'998'400'000 + i * 60'000LL}});
        std::ofstream(folder / "messages.json") << messages.dump();
        std::ifstream base(fs::path(FC_SOURCE_DIR) / "config" / "settings.json");
        json s = json::parse(base, nullptr, false);
        s["environment"] = "simulator";
        std::ofstream(settings) << s.dump(2);
        gameServer = std::make_unique<Child>(
            std::vector<std::string>{FC_GAMESERVER_EXE, "--settings", settings.string(), "--port", "0",
                                     "--publicmessages", (folder / "messages.json").string(),
                                     "--socialfriends", std::string(FC_SOURCE_DIR) + "/data/fbtest.json"},
            std::vector<std::string>{});
        const auto gamePort = gameServer->listeningPort();
        contentServer = std::make_unique<Child>(
            std::vector<std::string>{FC_CONTENTSERVER_EXE, "--settings", settings.string(), "--pack",
                                     std::string(FC_SOURCE_DIR) + "/content", "--root",
                                     (folder / "content").string(), "--port", "0"},
            std::vector<std::string>{});
        const auto contentPort = contentServer->listeningPort();
        if (!gamePort || !contentPort) {
            error = "the loopback servers did not start";
            return;
        }
        s["gameServerPort"] = *gamePort;
        s["gameServerSecureUrl"] = "http://127.0.0.1:" + std::to_string(*gamePort);
        s["contentServerPort"] = *contentPort;
        std::ofstream(settings) << s.dump(2);
        // The first start downloads the content set: done once, untimed, as a player's first day.
        Child firstStart({FC_GAME_EXE, "--headless", "--frames", "3000", "--settings", settings.string(),
                          "--documents", (folder / "documents").string(), "--temporary",
                          (folder / "temporary").string()},
                         {}, folder / "first.log");
        if (firstStart.wait() != 0) error = "the first start failed";
    }
    ~World() {
        gameServer.reset();
        contentServer.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

World& world() {
    static World w;
    return w;
}

// Taps and drags over the whole run, whenever the screen comes: every `every` frames a step of the list.
json script(const std::vector<json>& steps, int every) {
    json out = json::array();
    for (int frame = 30, k = 0; frame < 20'000; frame += every, ++k) {
        json step = steps[static_cast<std::size_t>(k) % steps.size()];
        step["frame"] = frame;
        out.push_back(step);
    }
    return out;
}

json drag(int x0, int y0, int x1, int y1, int frames = 20) {
    return {{"drag", {{"from", {x0, y0}}, {"to", {x1, y1}}, {"frames", frames}}}};
}

json tap(int x, int y) {
    return {{"tap", {x, y}}};
}

// What each screen measured, for the table at the end.
struct Result {
    std::string screen;
    double p50, p99, max, over, cpu50, own, resident;
};
std::vector<Result> gResults;

struct Screen {
    const char* name;
    std::vector<std::string> args; // what opens it
    std::string scene;             // the scene whose frames are timed
    json input;
};

void BM_Screen(benchmark::State& state, const Screen& screen) {
    if (!std::getenv("DISPLAY")) return bench::skipped(state, "no X display (scripts/bench gives one)");
    World& w = world();
    if (!w.error.empty()) return bench::premiseFailed(state, w.error);
    const fs::path log = w.folder / "frames.log", out = w.folder / "game.log",
                   input = w.folder / "input.json";
    std::ofstream(input) << screen.input.dump();
    std::vector<Frame> timed;
    Memory most;
    std::string rendererLine;
    for (auto _ : state) {
        std::vector<std::string> argv = {FC_GAME_EXE,
                                         "--settings",
                                         w.settings.string(),
                                         "--documents",
                                         (w.folder / "documents").string(),
                                         "--temporary",
                                         (w.folder / "temporary").string(),
                                         "--input",
                                         input.string()};
        argv.insert(argv.end(), screen.args.begin(), screen.args.end());
        Child game(argv, {"FC_FRAME_LOG=" + log.string()}, out);
        if (!game.started()) return bench::premiseFailed(state, "the game did not start");
        // Up to a minute for the start-up (the first run downloads the content set) and the screen's frames.
        const auto until = Clock::now() + std::chrono::seconds(60) + std::chrono::milliseconds(gFrames * 40);
        // The memory while the screen shows: when it comes, once a second, and at its last frame.
        std::optional<Clock::time_point> lastSample;
        const auto sample = [&] {
            lastSample = Clock::now();
            const Memory m = memoryOf(game.pid());
            if (m.resident > most.resident) most = m;
        };
        timed.clear();
        while (game.running() && Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const auto frames = readFrames(log);
            const auto shown = std::count_if(frames.begin(), frames.end(),
                                             [&](const Frame& f) { return f.scene == screen.scene; });
            if (shown > 0 && (!lastSample || Clock::now() - *lastSample > std::chrono::seconds(1))) sample();
            if (shown >= gFrames) {
                sample();
                for (const Frame& f : frames)
                    if (f.scene == screen.scene && timed.size() < static_cast<std::size_t>(gFrames))
                        timed.push_back(f);
                break;
            }
        }
        game.stop();
        std::ifstream console(out);
        for (std::string line; std::getline(console, line);)
            if (line.rfind("renderer: ", 0) == 0) rendererLine = line;
    }
    if (!bench::expect(state, timed.size() == static_cast<std::size_t>(gFrames),
                       std::string(screen.name) + ": " + std::to_string(timed.size()) + " frames of " +
                           screen.scene + " in time, not " + std::to_string(gFrames)))
        return;
    if (!bench::expect(state, most.resident > 0, std::string(screen.name) + ": its memory was never read"))
        return;
    std::vector<double> wall, cpu;
    for (const Frame& f : timed) {
        wall.push_back(f.wall);
        cpu.push_back(f.cpu);
    }
    state.counters["p50_ms"] = percentile(wall, 0.5);
    state.counters["p99_ms"] = percentile(wall, 0.99);
    state.counters["max_ms"] = *std::max_element(wall.begin(), wall.end());
    state.counters["over_16.7"] = static_cast<double>(
        std::count_if(wall.begin(), wall.end(), [](double ms) { return ms > 1000.0 / 60; }));
    state.counters["cpu_p50_ms"] = percentile(cpu, 0.5);
    state.counters["cpu_p99_ms"] = percentile(cpu, 0.99);
    state.counters["rss_mib"] = most.resident;
    state.counters["own_mib"] = most.own;
    state.SetLabel(rendererLine);
    gResults.push_back({screen.name, state.counters["p50_ms"], state.counters["p99_ms"],
                        state.counters["max_ms"], state.counters["over_16.7"], state.counters["cpu_p50_ms"],
                        most.own, most.resident});
}

void printTable() {
    if (gResults.empty()) return;
    std::printf("\n%-12s %8s %8s %8s %9s %11s %8s %8s\n", "screen", "p50 ms", "p99 ms", "max ms", "over 16.7",
                "cpu p50 ms", "own MiB", "rss MiB");
    bool smooth = true, small = true;
    for (const Result& r : gResults) {
        std::printf("%-12s %8.2f %8.2f %8.2f %9.0f %11.2f %8.1f %8.1f\n", r.screen.c_str(), r.p50, r.p99,
                    r.max, r.over, r.cpu50, r.own, r.resident);
        smooth = smooth && r.p99 <= 1000.0 / 60;
        small = small && r.own < 60;
    }
    std::printf("every screen's p99 at or under 16.7 ms: %s; the game's own memory under 60 MiB: %s\n",
                smooth ? "yes" : "no", small ? "yes" : "no");
}

const json kListDrags = json::array({drag(320, 760, 320, 300), drag(320, 300, 320, 760)});

const Screen kScreens[] = {
    {"home_hub", {"--scene", "scene_home"}, "scene_home", script({tap(600, 40)}, 90)},
    {"battle_menu",
     {"--scene", "matchmaking.scene_battlemenu"},
     "matchmaking.scene_battlemenu",
     script({drag(320, 700, 320, 400)}, 60)},
    {"street_list",
     {"--scene", "matchmaking.scene_matchmaking"},
     "matchmaking.scene_matchmaking",
     script({drag(320, 760, 320, 300), drag(320, 300, 320, 760)}, 40)},
    // The first fight opens with a tip, closed by its right button; then blows are landed.
    {"fight",
     {"--scene", "battle.scene_battle4"},
     "battle.scene_battle4",
     script({tap(500, 577), tap(320, 600)}, 5)},
    {"shop",
     {"--scene", "shop.scene_shop"},
     "shop.scene_shop",
     script({drag(320, 760, 320, 300), drag(320, 300, 320, 760)}, 40)},
    {"friends",
     {"--scene", "friend.scene_friends"},
     "friend.scene_friends",
     script({drag(320, 760, 320, 300), drag(320, 300, 320, 760)}, 40)},
    {"news_1000",
     {"--scene", "news.scene_news"},
     "news.scene_news",
     script({drag(320, 760, 320, 300), drag(320, 300, 320, 760)}, 40)},
    {"training",
     {"--scene", "training.scene_training"},
     "training.scene_training",
     script({tap(600, 40)}, 90)},
    {"quests",
     {"--scene", "quest.scene_questarea"},
     "quest.scene_questarea",
     script({drag(320, 760, 320, 300), drag(320, 300, 320, 760)}, 40)},
    {"gallery",
     {"--gallery"},
     "scene_gallery",
     script({drag(320, 760, 320, 300), drag(320, 300, 320, 760)}, 40)},
};

void registerScreens() {
    gFrames = bench::runLength(600, 12);
    for (const Screen& s : kScreens)
        benchmark::RegisterBenchmark((std::string("BM_Screen/") + s.name).c_str(), BM_Screen, s)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
}

} // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv, registerScreens, printTable);
}
