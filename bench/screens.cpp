// The real screens as a player meets them: the game itself in a 480 x 720 window (scripts/bench gives it a
// virtual X display), on its loopback game server and content service, in one session of one process from its
// start. The session opens on the home hub and closes its tutorial box, then goes to every screen in turn,
// twice round, each opened as the simulator's --scene opens one and played by taps and drags as a person
// would. Each shown frame is timed by the game (FC_FRAME_LOG): from the first event poll of the loop turns it
// shows (more than one where a frame was held back) to the return of its present. Per screen, over both
// visits: the ms from the turn that asked for it to its first present; then, over its frames after that one,
// the ms at p50, p99 and max, the frames over 16.7 ms, the main thread's CPU at p50, p99 and max, the frames
// under a dialog box (a new player's screens open with their tutorial's), and the most pictures and texts the
// renderer kept. Memory is read every 50 ms: the game's own (what stays without the mapped driver and font
// files, which other programs share) at its highest by the end of each visit, and for the session also all of
// it, how much of its own no other process maps and its proportional share there, and the most any of the
// game's processes held as the system counts it. The widget gallery, which takes
// the place of the game, plays in a process of its own. A screen that never comes, too few frames of it, or a
// hub whose box is still open breaks the premise. The profile's first start, which downloads the content set,
// runs once before, headless and untimed.
#include "premise.h"
#include "process.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using bench::Child;
using bench::Memory;
using bench::memoryOf;

constexpr int kNewsMessages = 1000;
constexpr double kFrameMs = 1000.0 / 60;

// One line of the game's frame log: a shown frame.
struct Frame {
    std::string scene;
    double wall = 0, cpu = 0;
    std::uint64_t frame = 0; // the frame count at its present
    int turns = 1;
    double shownAt = 0; // steady clock, ms
    int dialogs = 0;    // dialog boxes on screen
    double cache = 0;   // MiB of pictures and texts the renderer keeps
    double startedAt() const { return shownAt - wall; }
};

std::vector<Frame> readFrames(const fs::path& log) {
    std::vector<Frame> frames;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        Frame f;
        if (std::getline(s, f.scene, '\t') &&
            (s >> f.wall >> f.cpu >> f.frame >> f.turns >> f.shownAt >> f.dialogs >> f.cache))
            frames.push_back(std::move(f));
    }
    return frames;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

double steadyMs() {
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

// The loopback servers and a profile after its first start.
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

    // The game on this world's profile, its shown frames logged, with the arguments and inputs given.
    std::unique_ptr<Child> start(const std::vector<std::string>& args, const json& input) const {
        std::ofstream(folder / "input.json") << input.dump();
        std::error_code ec;
        fs::remove(frameLog(), ec);
        std::vector<std::string> argv = {FC_GAME_EXE,
                                         "--settings",
                                         settings.string(),
                                         "--documents",
                                         (folder / "documents").string(),
                                         "--temporary",
                                         (folder / "temporary").string(),
                                         "--input",
                                         (folder / "input.json").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return std::make_unique<Child>(argv, std::vector<std::string>{"FC_FRAME_LOG=" + frameLog().string()},
                                       folder / "game.log");
    }
    fs::path frameLog() const { return folder / "frames.log"; }
    // The console's line for the renderer of the last start.
    std::string rendererLine() const {
        std::ifstream console(folder / "game.log");
        std::string found;
        for (std::string line; std::getline(console, line);)
            if (line.rfind("renderer: ", 0) == 0) found = line;
        return found;
    }
};

World& world() {
    static World w;
    return w;
}

json drag(int x0, int y0, int x1, int y1, int frames = 20) {
    return {{"drag", {{"from", {x0, y0}}, {"to", {x1, y1}}, {"frames", frames}}}};
}

json tap(int x, int y) {
    return {{"tap", {x, y}}};
}

// A screen and how a person plays it: a step of the list every `every` frames.
struct Screen {
    const char* name;
    std::string scene;
    std::vector<json> steps;
    int every = 0;
};

const std::vector<json> kListDrags = {drag(320, 760, 320, 300), drag(320, 300, 320, 760)};

// The hub, where the session starts, first; then the order of the visits.
const Screen kScreens[] = {
    {"home_hub", "scene_home", {}, 0},
    {"battle_menu", "matchmaking.scene_battlemenu", {drag(320, 700, 320, 400)}, 60},
    {"street_list", "matchmaking.scene_matchmaking", kListDrags, 40},
    // The first fight opens with a tip, closed by its right button; then blows are landed.
    {"fight", "battle.scene_battle4", {tap(500, 577), tap(320, 600)}, 5},
    {"shop", "shop.scene_shop", kListDrags, 40},
    {"friends", "friend.scene_friends", kListDrags, 40},
    {"news_1000", "news.scene_news", kListDrags, 40},
    {"training", "training.scene_training", {}, 0},
    {"quests", "quest.scene_questarea", kListDrags, 40},
};
const Screen kGallery = {"gallery", "scene_gallery", kListDrags, 40};
constexpr int kRounds = 2;
// The OK button of the hub's first tutorial box.
constexpr int kBoxButtonX = 467, kBoxButtonY = 598;

// Frames of each screen that are timed in a visit, the frames a visit lasts, and the frame by which the start
// has shown the hub (its box closed then); a token run takes few.
struct Plan {
    int timed = 300;
    int visit = 360;
    int hubBy = 240;
    int visitStart(int k) const { return hubBy + k * visit; }
    int frames() const { return visitStart(kRounds * static_cast<int>(std::size(kScreens))) + 5; }
};
Plan gPlan;

// The inputs of one visit that starts at `start`: a person's steps from half a second in, ending before the
// next visit.
void addVisit(json& script, const Screen& screen, int start) {
    if (screen.steps.empty()) return;
    for (int frame = start + 30, k = 0; frame + 25 < start + gPlan.visit; frame += screen.every, ++k) {
        json step = screen.steps[static_cast<std::size_t>(k) % screen.steps.size()];
        step["frame"] = frame;
        script.push_back(step);
    }
}

// What was seen of one screen over its visits.
struct Seen {
    std::vector<Frame> timed;
    std::vector<double> shownMs; // per visit after the session's first
    std::vector<double> own;     // per visit, the most of the game's own memory by its end, MiB
    std::string error;
};

// How a visit begins: with a step that goes to the screen, timed until it is shown; on the hub at the start,
// timed once its box is gone; or in a process of the screen's own.
enum class Opened { ByStep, AtTheStart, OnItsOwn };

// A visit of a screen out of the session's frames, from its start to the next visit's: its frames after its
// first one, `gPlan.timed` of them.
void takeVisit(Seen& seen, const Screen& screen, const std::vector<Frame>& frames, int start, Opened opened) {
    const bool boxClosed = opened == Opened::AtTheStart;
    const int end = start + gPlan.visit;
    const auto inVisit = [&](const Frame& f) {
        return f.frame >= static_cast<std::uint64_t>(start) && f.frame < static_cast<std::uint64_t>(end);
    };
    const auto first = std::find_if(frames.begin(), frames.end(), [&](const Frame& f) {
        // The hub is timed once its box is gone.
        return inVisit(f) && f.scene == screen.scene && (!boxClosed || f.dialogs == 0);
    });
    if (first == frames.end()) {
        seen.error = std::string(screen.name) + " was not shown between frames " + std::to_string(start) +
                     " and " + std::to_string(end) + (boxClosed ? " with its box closed" : "");
        return;
    }
    if (opened == Opened::ByStep) {
        // From the start of the turn that asked for it: the first shown frame at or after it began there.
        const auto asked = std::find_if(frames.begin(), frames.end(), [&](const Frame& f) {
            return f.frame >= static_cast<std::uint64_t>(start);
        });
        seen.shownMs.push_back(first->shownAt - asked->startedAt());
    }
    int taken = 0;
    for (auto f = first + 1; f != frames.end() && taken < gPlan.timed; ++f)
        if (inVisit(*f) && f->scene == screen.scene) {
            seen.timed.push_back(*f);
            ++taken;
        }
    if (taken < gPlan.timed)
        seen.error = std::string(screen.name) + ": " + std::to_string(taken) + " frames in a visit, not " +
                     std::to_string(gPlan.timed);
}

// The frame count of the last line of a growing frame log, read as it grows.
class LogTail {
public:
    explicit LogTail(fs::path log) : path_(std::move(log)) {}
    std::uint64_t lastFrame() {
        if (!in_.is_open()) in_.open(path_);
        char buf[4096];
        while (in_.is_open()) {
            in_.read(buf, sizeof buf);
            const auto n = in_.gcount();
            if (n <= 0) break;
            partial_.append(buf, static_cast<std::size_t>(n));
        }
        in_.clear();
        std::size_t from = 0;
        for (std::size_t end; (end = partial_.find('\n', from)) != std::string::npos; from = end + 1) {
            std::istringstream line(partial_.substr(from, end - from));
            std::string scene;
            double wall = 0, cpu = 0;
            std::uint64_t frame = 0;
            if (std::getline(line, scene, '\t') && (line >> wall >> cpu >> frame)) frame_ = frame;
        }
        partial_.erase(0, from);
        return frame_;
    }

private:
    fs::path path_;
    std::ifstream in_;
    std::string partial_;
    std::uint64_t frame_ = 0;
};

// The session, played once for every benchmark of it.
struct Session {
    std::map<std::string, Seen> screens;
    Memory most;           // at the highest point of the game's own memory
    double peak = 0;       // of any of its processes, as the system counts
    double firstShown = 0; // from the start to the first present, ms
    std::string renderer, error;
};

Session playSession() {
    Session out;
    World& w = world();
    if (!w.error.empty()) {
        out.error = w.error;
        return out;
    }
    json script = json::array();
    script.push_back({{"frame", gPlan.hubBy}, {"tap", {kBoxButtonX, kBoxButtonY}}});
    const int perRound = static_cast<int>(std::size(kScreens));
    for (int k = 0; k < kRounds * perRound; ++k) {
        const Screen& s = kScreens[k % perRound];
        const int start = gPlan.visitStart(k);
        if (k > 0) script.push_back({{"frame", start}, {"scene", s.scene}});
        addVisit(script, s, start);
    }
    const double spawned = steadyMs();
    auto game = w.start({"--scene", "scene_home", "--frames", std::to_string(gPlan.frames())}, script);
    if (!game->started()) {
        out.error = "the game did not start";
        return out;
    }
    // The memory while it runs, and the visit it was in then.
    std::vector<double> ownBy(static_cast<std::size_t>(kRounds * perRound), 0);
    LogTail tail(w.frameLog());
    const auto until =
        Clock::now() + std::chrono::seconds(60) + std::chrono::milliseconds(gPlan.frames() * 30);
    while (game->running() && Clock::now() < until) {
        const Memory m = memoryOf(game->pid());
        if (m.own > out.most.own) out.most = m;
        const auto frame = static_cast<int>(tail.lastFrame());
        const int visit = std::clamp((frame - gPlan.hubBy) / gPlan.visit, 0, kRounds * perRound - 1);
        ownBy[static_cast<std::size_t>(visit)] = std::max(ownBy[static_cast<std::size_t>(visit)], m.own);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (game->running()) {
        game->stop();
        out.error = "the session did not end in time";
    }
    out.peak = game->peakMib();
    out.renderer = w.rendererLine();
    const auto frames = readFrames(w.frameLog());
    if (frames.empty()) {
        out.error = "the game showed no frame";
        return out;
    }
    out.firstShown = frames.front().shownAt - spawned;
    if (std::none_of(frames.begin(), frames.end(), [](const Frame& f) {
            return f.scene == "scene_home" && f.frame < static_cast<std::uint64_t>(gPlan.hubBy);
        })) {
        out.error = "the hub was not shown by frame " + std::to_string(gPlan.hubBy);
        return out;
    }
    for (int k = 0; k < kRounds * perRound; ++k) {
        const Screen& s = kScreens[k % perRound];
        Seen& seen = out.screens[s.name];
        takeVisit(seen, s, frames, gPlan.visitStart(k), k == 0 ? Opened::AtTheStart : Opened::ByStep);
        seen.own.push_back(*std::max_element(ownBy.begin(), ownBy.begin() + k + 1));
        if (!seen.error.empty() && out.error.empty()) out.error = seen.error;
    }
    const auto& hub = out.screens["home_hub"].timed;
    if (out.error.empty() &&
        std::any_of(hub.begin(), hub.end(), [](const Frame& f) { return f.dialogs > 0; }))
        out.error = "a dialog box was open on the hub while it was timed";
    return out;
}

const Session& session() {
    static const Session s = playSession();
    return s;
}

// The gallery in a process of its own, for as many frames as a screen of the session.
Seen playGallery(Memory& most) {
    Seen seen;
    World& w = world();
    json script = json::array();
    for (int k = 0; k < kRounds; ++k)
        addVisit(script, kGallery, gPlan.visitStart(k));
    auto game = w.start({"--gallery", "--frames", std::to_string(gPlan.visitStart(kRounds))}, script);
    while (game->running()) {
        const Memory m = memoryOf(game->pid());
        if (m.own > most.own) most = m;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const auto frames = readFrames(w.frameLog());
    for (int k = 0; k < kRounds && seen.error.empty(); ++k)
        takeVisit(seen, kGallery, frames, gPlan.visitStart(k), Opened::OnItsOwn);
    seen.own = {most.own};
    return seen;
}

// What each screen measured, for the table at the end.
struct Result {
    std::string screen;
    std::vector<double> shown;
    double p50, p99, max, over, cpu50, cpu99, cpuMax, dialogs, cache;
    std::vector<double> own;
};
std::vector<Result> gResults;

void report(benchmark::State& state, const std::string& name, const Seen& seen) {
    std::vector<double> wall, cpu;
    double dialogs = 0, cache = 0;
    for (const Frame& f : seen.timed) {
        wall.push_back(f.wall);
        cpu.push_back(f.cpu);
        dialogs += f.dialogs > 0;
        cache = std::max(cache, f.cache);
    }
    Result r{
        name,
        seen.shownMs,
        percentile(wall, 0.5),
        percentile(wall, 0.99),
        *std::max_element(wall.begin(), wall.end()),
        static_cast<double>(std::count_if(wall.begin(), wall.end(), [](double ms) { return ms > kFrameMs; })),
        percentile(cpu, 0.5),
        percentile(cpu, 0.99),
        *std::max_element(cpu.begin(), cpu.end()),
        dialogs,
        cache,
        seen.own};
    if (!r.shown.empty()) state.counters["shown_ms"] = *std::max_element(r.shown.begin(), r.shown.end());
    state.counters["p50_ms"] = r.p50;
    state.counters["p99_ms"] = r.p99;
    state.counters["max_ms"] = r.max;
    state.counters["over_16.7"] = r.over;
    state.counters["cpu_p50_ms"] = r.cpu50;
    state.counters["cpu_p99_ms"] = r.cpu99;
    state.counters["cpu_max_ms"] = r.cpuMax;
    state.counters["under_a_dialog"] = r.dialogs;
    state.counters["own_mib"] = *std::max_element(r.own.begin(), r.own.end());
    state.counters["cache_mib"] = r.cache;
    gResults.push_back(std::move(r));
}

bool displayHere(benchmark::State& state) {
    if (std::getenv("DISPLAY")) return true;
    bench::skipped(state, "no X display (scripts/bench gives one)");
    return false;
}

void BM_Screen(benchmark::State& state, const Screen& screen) {
    if (!displayHere(state)) return;
    for (auto _ : state)
        session();
    const Session& s = session();
    if (!bench::expect(state, s.error.empty(), s.error)) return;
    report(state, screen.name, s.screens.at(screen.name));
    state.SetLabel(s.renderer);
}

Memory gSessionMemory;
double gSessionPeak = 0, gFirstShown = 0;

void BM_Session(benchmark::State& state) {
    if (!displayHere(state)) return;
    for (auto _ : state)
        session();
    const Session& s = session();
    if (!bench::expect(state, s.error.empty(), s.error)) return;
    state.counters["own_mib"] = s.most.own;
    state.counters["rss_mib"] = s.most.resident;
    state.counters["unique_mib"] = s.most.unique;
    state.counters["pss_mib"] = s.most.proportional;
    state.counters["peak_mib"] = s.peak;
    state.counters["first_shown_ms"] = s.firstShown;
    gSessionMemory = s.most;
    gSessionPeak = s.peak;
    gFirstShown = s.firstShown;
    state.SetLabel(s.renderer);
}

void BM_Gallery(benchmark::State& state) {
    if (!displayHere(state)) return;
    World& w = world();
    if (!bench::expect(state, w.error.empty(), w.error)) return;
    Seen seen;
    Memory most;
    for (auto _ : state)
        seen = playGallery(most);
    if (!bench::expect(state, seen.error.empty(), seen.error)) return;
    report(state, kGallery.name, seen);
    state.counters["rss_mib"] = most.resident;
}

// Figures of the visits, as 31/12.
std::string perVisit(const std::vector<double>& figures) {
    std::string text;
    char part[32];
    for (double f : figures) {
        std::snprintf(part, sizeof part, "%s%.0f", text.empty() ? "" : "/", f);
        text += part;
    }
    return text.empty() ? "-" : text;
}

void printTable() {
    if (gResults.empty()) return;
    std::printf("\n%-12s %9s %7s %7s %7s %5s %8s %8s %8s %7s %8s %6s\n", "screen", "shown ms", "p50 ms",
                "p99 ms", "max ms", ">16.7", "cpu p50", "cpu p99", "cpu max", "dialog", "own MiB", "cache");
    bool others12 = true, noneOver = true, shown50 = true;
    const Result* fight = nullptr;
    for (const Result& r : gResults) {
        std::printf("%-12s %9s %7.2f %7.2f %7.2f %5.0f %8.2f %8.2f %8.2f %7.0f %8s %6.1f\n", r.screen.c_str(),
                    perVisit(r.shown).c_str(), r.p50, r.p99, r.max, r.over, r.cpu50, r.cpu99, r.cpuMax,
                    r.dialogs, perVisit(r.own).c_str(), r.cache);
        for (double ms : r.shown)
            shown50 = shown50 && ms <= 50;
        if (r.screen == "fight") {
            fight = &r;
            continue;
        }
        others12 = others12 && r.p99 <= 12;
        noneOver = noneOver && r.over == 0;
    }
    std::printf(
        "per visit: shown ms, from the turn that asked for the screen to its first present (none at the "
        "session's start), and own MiB, the most by the end of the visit; dialog: timed frames under a "
        "dialog "
        "box; cache: the most MiB of pictures and texts the renderer kept while the screen was timed\n");
    if (gSessionMemory.resident > 0)
        std::printf("session: first present %.0f ms after the start; the game's own memory at most %.1f MiB "
                    "(resident %.1f; of its own, %.1f unique to it and a share of %.1f), its processes' peak "
                    "%.1f MiB\n",
                    gFirstShown, gSessionMemory.own, gSessionMemory.resident, gSessionMemory.unique,
                    gSessionMemory.proportional, gSessionPeak);
    const auto yes = [](bool b) { return b ? "yes" : "no"; };
    if (fight)
        std::printf(
            "fight: frames over 16.7 ms after its first: %.0f, main-thread CPU p99 %.2f ms (at most 8: "
            "%s)\n",
            fight->over, fight->cpu99, yes(fight->cpu99 <= 8));
    std::printf(
        "other screens: p99 at most 12 ms: %s; none over 16.7 ms: %s; every screen shown within 50 ms: "
        "%s; own memory under 60 MiB across the session: %s\n",
        yes(others12), yes(noneOver), yes(shown50), yes(gSessionMemory.own < 60));
}

void registerScreens() {
    if (bench::tokenRun()) gPlan = {.timed = 6, .visit = 36, .hubBy = 120};
    constexpr auto ms = benchmark::kMillisecond;
    for (const Screen& s : kScreens)
        benchmark::RegisterBenchmark((std::string("BM_Screen/") + s.name).c_str(), BM_Screen, s)
            ->Unit(ms)
            ->Iterations(1);
    benchmark::RegisterBenchmark("BM_Session", BM_Session)->Unit(ms)->Iterations(1);
    benchmark::RegisterBenchmark("BM_Screen/gallery", BM_Gallery)->Unit(ms)->Iterations(1);
}

} // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv, registerScreens, printTable);
}
