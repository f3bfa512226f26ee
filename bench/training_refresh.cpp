// The training catalogue's per-frame refresh (a fresh Player_GetTrainingList, the shown tab's rows redrawing
// only changed texts) and the start dialog's; each should stay under 0.2 ms headless.
#include "benchgame.h"
#include "training/scene_trainingmenu.h"
#include "training/starttraining.h"

#include <benchmark/benchmark.h>

namespace {

using Game = bench::Game;

void BM_CatalogueRefresh(benchmark::State& state) {
    Game game("training");
    game.app->platform().scenes().gotoScene(training::kMenuScene);
    game.frames(40);
    auto* catalogue = training::shownCatalogue(game.app->platform().scenes().currentScene());
    if (!catalogue) {
        state.SkipWithError("the catalogue is not shown");
        return;
    }
    state.counters["rows"] = static_cast<double>(catalogue->tabs[0].rows.size());
    for (auto _ : state)
        catalogue->update();
}
BENCHMARK(BM_CatalogueRefresh)->Unit(benchmark::kMicrosecond);

void BM_StartDialogRefresh(benchmark::State& state) {
    Game game("training");
    training::StartTraining start(game.app->gameGlobal(), game.app->game());
    if (!start.open("ite_101")) {
        state.SkipWithError("the dialog did not open");
        return;
    }
    game.frames(20);
    for (auto _ : state)
        start.refresh();
}
BENCHMARK(BM_StartDialogRefresh)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
