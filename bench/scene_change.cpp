// A change of scene from the home hub to each screen of a scripted play, sliding in as the hub's buttons
// bring them: the time until the new screen is shown, from the change to the end of the first frame that
// draws every picture it shows (the window holds back a frame with pictures still to read), its turns paced
// at 60 a second as in the window (a turn that ends early waits for the next); the main thread's CPU until
// then, and the making of the scene alone; then the slowest of the frames that follow for a second and a
// half. With the desktop's fonts and every frame drawn in software, as in the window; without SDL, the layout
// alone.
#include "benchgame.h"
#include "scene_gallery.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

const char* const kScenes[] = {"scene_home",
                               "matchmaking.scene_battlemenu",
                               "matchmaking.scene_matchmaking",
                               "shop.scene_shop",
                               "friend.scene_friends",
                               "news.scene_news",
                               "training.scene_training",
                               "quest.scene_questarea",
                               "scene_gallery"};

constexpr int kMostTurns = 60;

void BM_SceneChange(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::string scene = kScenes[state.range(0)];
    state.SetLabel(scene);
    double shown = 0, shownCpu = 0, made = 0, slowest = 0;
    int turns = 0;
    for (auto _ : state) {
        bench::Game game("scenechange", {.drawn = true});
        auto& scenes = game.app->platform().scenes();
        if (scene != "scene_home") {
            scenes.gotoScene("scene_home");
            game.frames(bench::runLength(120, 20));
        }
        auto started = Clock::now();
        const double start = bench::threadCpuMs();
        if (scene == "scene_gallery")
            app::showGallery(game.app->gameGlobal(), &game.app->model(), &game.app->game(),
                             &game.app->opponentCards());
        else
            scenes.gotoScene(scene, platform::SceneOptions{.effect = "slideLeft", .time = 120});
        made = bench::threadCpuMs() - start;
        shown = 0;
        for (turns = 1; turns <= kMostTurns; ++turns) {
            game.frame();
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
            if (game.whole()) {
                shown += ms;
                break;
            }
            shown += std::max(ms, platform::kFrameMs);
            started = Clock::now();
        }
        shownCpu = bench::threadCpuMs() - start;
        state.SetIterationTime(shown / 1000);
        if (!bench::expect(state, scenes.currentSceneName() == scene, scene + " did not open")) return;
        if (!bench::expect(state, turns <= kMostTurns,
                           scene + " was not drawn whole in " + std::to_string(kMostTurns) + " frames"))
            return;
        slowest = 0;
        for (int i = bench::runLength(90, 10); i > 0; --i)
            slowest = std::max(slowest, game.timedFrame());
        state.counters["drawn"] = game.drawn();
    }
    state.counters["shown_ms"] = shown;
    state.counters["shown_cpu_ms"] = shownCpu;
    state.counters["turns"] = turns;
    state.counters["made_cpu_ms"] = made;
    state.counters["slowest_later_frame_cpu_ms"] = slowest;
}
BENCHMARK(BM_SceneChange)
    ->DenseRange(0, std::size(kScenes) - 1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

FC_BENCHMARK_MAIN();
