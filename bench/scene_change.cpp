// The frames of a change of scene, from the home hub to each screen of a scripted play, with a fade as the
// game changes them: the frame the change is asked in (the new scene made and first drawn) and the slowest
// of the frames that follow, until the fade is over and a second more. With the desktop's fonts and every
// frame drawn in software, as in the window; without SDL, the layout alone. No frame may pass 50 ms of the
// main thread's CPU time.
#include "benchgame.h"
#include "scene_gallery.h"

#include <algorithm>
#include <benchmark/benchmark.h>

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

void BM_SceneChange(benchmark::State& state) {
    const std::string scene = kScenes[state.range(0)];
    state.SetLabel(scene);
    double first = 0, slowest = 0, made = 0;
    for (auto _ : state) {
        bench::Game game("scenechange", {.drawn = true});
        auto& scenes = game.app->platform().scenes();
        const bool fromHome = scene != "scene_home";
        if (fromHome) {
            scenes.gotoScene("scene_home");
            game.frames(bench::runLength(120, 20));
        }
        const double start = bench::threadCpuMs();
        if (scene == "scene_gallery")
            app::showGallery(game.app->gameGlobal(), &game.app->model(), &game.app->game(),
                             &game.app->opponentCards());
        else
            scenes.gotoScene(scene, platform::SceneOptions{.effect = "fade", .time = 300});
        made = bench::threadCpuMs() - start;
        game.frame();
        first = bench::threadCpuMs() - start;
        state.SetIterationTime(first / 1000);
        if (!bench::expect(state, scenes.currentSceneName() == scene, scene + " did not open")) return;
        slowest = 0;
        for (int i = bench::runLength(80, 10); i > 0; --i)
            slowest = std::max(slowest, game.timedFrame());
        state.counters["drawn"] = game.drawn();
    }
    state.counters["made_cpu_ms"] = made;
    state.counters["first_frame_cpu_ms"] = first;
    state.counters["slowest_later_frame_cpu_ms"] = slowest;
}
BENCHMARK(BM_SceneChange)
    ->DenseRange(0, std::size(kScenes) - 1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

FC_BENCHMARK_MAIN();
