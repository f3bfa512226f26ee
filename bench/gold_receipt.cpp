// A page of the receipts screen on a gold history of 100,000 lines: what showing one page costs (its 50
// rows, not the history), headless.
#include "benchgame.h"
#include "game/goldmanager.h"
#include "setting/scene_receipt.h"

#include <benchmark/benchmark.h>
#include <fstream>

namespace {

// The receipts screen on a history of `lines` lines.
struct Game : bench::SimulatedApp {
    explicit Game(int lines) : SimulatedApp("receipt") {
        auto& gg = app->gameGlobal();
        gg.uid.InitUID();
        std::ofstream history(folder.path / "documents" /
                              (std::string(game::GoldManager::kHistoryPrefix) + *gg.uid.GetUID() +
                               game::GoldManager::kHistorySuffix));
        for (int i = 0; i < lines; ++i)
            history << 1700000000 + i << ",training," << -(i % 7) << "," << (i % 5) << "\n";
        history.close();
        app->platform().events().dispatch("rightAfterUIDLoaded");
        app->model().player().LoadPlayerFromHDD();
        app->platform().scenes().gotoScene("setting.scene_receipt");
        frames(30);
    }
};

void BM_ReceiptPage(benchmark::State& state) {
    Game game(static_cast<int>(state.range(0)));
    auto* scene = static_cast<setting::SceneReceipt*>(game.app->platform().scenes().currentScene());
    const std::size_t pages = scene->pageCount();
    std::size_t page = 0;
    for (auto _ : state) {
        scene->showPage(page);
        page = (page + 997) % pages;
    }
    state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_ReceiptPage)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

FC_BENCHMARK_MAIN();
