// The heads-up display's work per frame: the header's refresh in a frame in which nothing changed, and one
// badge turn of the home menu, on a new player of the running game.
#include "benchgame.h"
#include "pane/mainmenu.h"
#include "pane/shortcutmenu.h"

#include <benchmark/benchmark.h>

namespace {

using Game = bench::Game;

void BM_HeaderRefreshUnchanged(benchmark::State& state) {
    Game game("hud");
    auto& hud = game.app->header();
    for (auto _ : state)
        hud.refresh();
    state.counters["animations"] = static_cast<double>(game.app->platform().tweens().activeCount());
}
BENCHMARK(BM_HeaderRefreshUnchanged)->Unit(benchmark::kMicrosecond);

void BM_HomeMenuBadgeTurn(benchmark::State& state) {
    Game game("hud");
    auto& gg = game.app->gameGlobal();
    auto menu = pane::NewFooter_Full(gg, pane::menuChecksOf(gg, game.app->game()));
    for (auto _ : state)
        menu->updateUnlockedState();
    menu->group->removeSelf();
}
BENCHMARK(BM_HomeMenuBadgeTurn)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
