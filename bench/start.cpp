// The game's start in a 480 x 720 window (scripts/bench gives it a virtual X display): from the start of the
// process to its first present, with the renderer the window chooses for itself and with software forced
// (FC_RENDERER=software), in turns; and the whole start, to the exit after the second frame, beside LOVE's
// start to the exit after its second frame in a window of the same size, in turns. Medians of the runs, after
// one start of each that is not counted (the profile's first, which keeps what it learns of the GL). Each
// start is on a profile of its own with no server to answer, as a first frame needs none. Without LOVE the
// comparison is skipped.
#include "premise.h"
#include "process.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bench::Child;
using bench::Folder;
namespace fs = std::filesystem;

double steadyMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Start {
    double firstPresentMs = 0, wholeMs = 0;
    std::string error;
};

// One start of the game for two frames; the first present read from its frame log (the steady clock, ms).
Start startGame(const Folder& folder, const std::string& renderer) {
    Start s;
    const fs::path log = folder.path / "frames.log";
    std::error_code ec;
    fs::remove(log, ec);
    const double spawned = steadyMs();
    Child game({FC_GAME_EXE, "--frames", "2", "--documents", (folder.path / "documents").string(),
                "--temporary", (folder.path / "temporary").string()},
               {"FC_FRAME_LOG=" + log.string(), "FC_RENDERER=" + renderer, "FC_SETTINGS="},
               folder.path / "game.log");
    const int code = game.wait();
    s.wholeMs = steadyMs() - spawned;
    std::ifstream in(log);
    std::string line;
    std::getline(in, line);
    std::istringstream fields(line);
    std::string scene;
    double wall = 0, cpu = 0, shownAt = 0;
    long frame = 0;
    int turns = 0;
    if (code != 0 || !std::getline(fields, scene, '\t') ||
        !(fields >> wall >> cpu >> frame >> turns >> shownAt))
        s.error = "the game (FC_RENDERER=" + renderer + ") exited with " + std::to_string(code) +
                  " and showed no frame";
    s.firstPresentMs = shownAt - spawned;
    return s;
}

bool displayHere(benchmark::State& state) {
    if (std::getenv("DISPLAY")) return true;
    bench::skipped(state, "no X display (scripts/bench gives one)");
    return false;
}

const int kRuns = 15;

void BM_FirstPresent(benchmark::State& state) {
    if (!displayHere(state)) return;
    Folder chosenProfile("start-chosen"), softwareProfile("start-software");
    std::vector<double> chosen, software, chosenWhole, softwareWhole;
    for (auto _ : state) {
        for (int run = -1; run < bench::runLength(kRuns, 1); ++run) {
            const Start a = startGame(chosenProfile, "");
            const Start b = startGame(softwareProfile, "software");
            for (const Start* s : {&a, &b})
                if (!bench::expect(state, s->error.empty(), s->error)) return;
            if (run < 0) continue; // the profile's first start
            chosen.push_back(a.firstPresentMs);
            software.push_back(b.firstPresentMs);
            chosenWhole.push_back(a.wholeMs);
            softwareWhole.push_back(b.wholeMs);
        }
    }
    state.counters["chosen_ms"] = median(chosen);
    state.counters["software_ms"] = median(software);
    state.counters["later_ms"] = median(chosen) - median(software);
    state.counters["chosen_whole_ms"] = median(chosenWhole);
    state.counters["software_whole_ms"] = median(softwareWhole);
    std::ifstream console(chosenProfile.path / "game.log");
    for (std::string line; std::getline(console, line);)
        if (line.rfind("renderer: ", 0) == 0) state.SetLabel(line);
}

void writeLoveGame(const fs::path& folder) {
    std::ofstream(folder / "conf.lua") << R"lua(function love.conf(t)
  t.window.title = "start"
  t.window.width = 480
  t.window.height = 720
  t.window.vsync = 0
end
)lua";
    std::ofstream(folder / "main.lua") << R"lua(local frames = 0
function love.draw()
  love.graphics.print("start", 10, 10)
end
function love.update()
  frames = frames + 1
  if frames > 2 then love.event.quit() end
end
)lua";
}

void BM_StartAgainstLove(benchmark::State& state) {
    if (!displayHere(state)) return;
    const auto love = bench::onPath("love");
    if (love.empty()) return bench::skipped(state, "love is not installed (Debian package love)");
    Folder profile("start-game"), loveGame("start-love");
    writeLoveGame(loveGame.path);
    std::vector<double> ours, theirs, ratios;
    for (auto _ : state) {
        for (int run = -1; run < bench::runLength(kRuns, 1); ++run) {
            const Start a = startGame(profile, "");
            if (!bench::expect(state, a.error.empty(), a.error)) return;
            const double spawned = steadyMs();
            Child other({love.string(), loveGame.path.string()}, {}, loveGame.path / "love.log");
            const int code = other.wait();
            const double loveMs = steadyMs() - spawned;
            if (!bench::expect(state, code == 0, "love exited with " + std::to_string(code))) return;
            if (run < 0) continue;
            ours.push_back(a.wholeMs);
            theirs.push_back(loveMs);
            ratios.push_back(a.wholeMs / loveMs);
        }
    }
    state.counters["game_ms"] = median(ours);
    state.counters["love_ms"] = median(theirs);
    state.counters["ratio"] = median(ratios);
}

BENCHMARK(BM_FirstPresent)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StartAgainstLove)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

FC_BENCHMARK_MAIN();
