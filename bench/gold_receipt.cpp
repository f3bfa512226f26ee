// A page of the receipts screen on a gold history of 100,000 lines: what showing one page costs (its 50
// rows, not the history), headless.
#include "app.h"
#include "game/goldmanager.h"
#include "setting/scene_receipt.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

struct Game {
    fs::path folder = fs::temp_directory_path() / ("fc-bench-receipt-" + std::to_string(::getpid()));
    platform::VirtualClock* clock = nullptr;
    std::unique_ptr<app::App> app;

    explicit Game(int lines) {
        fs::create_directories(folder / "documents");
        fs::create_directories(folder / "temporary");
        platform::PlatformOptions o;
        o.dirs = {FC_SOURCE_DIR, folder / "documents", folder / "temporary"};
        auto c = std::make_unique<platform::VirtualClock>();
        clock = c.get();
        o.clock = std::move(c);
        o.httpTransport = std::make_unique<platform::FakeHttpTransport>();
        auto settings = platform::loadSettingsOrReport(fs::path(FC_SOURCE_DIR) / "config" / "settings.json");
        app = std::make_unique<app::App>(std::move(o), std::move(*settings));
        auto& gg = app->gameGlobal();
        gg.uid.InitUID();
        std::ofstream history(folder / "documents" /
                              (std::string(game::GoldManager::kHistoryPrefix) + *gg.uid.GetUID() +
                               game::GoldManager::kHistorySuffix));
        for (int i = 0; i < lines; ++i)
            history << 1700000000 + i << ",training," << -(i % 7) << "," << (i % 5) << "\n";
        history.close();
        app->platform().events().dispatch("rightAfterUIDLoaded");
        app->model().player().LoadPlayerFromHDD();
        app->platform().scenes().gotoScene("setting.scene_receipt");
        for (int i = 0; i < 30; ++i) {
            clock->advanceFrames(1);
            app->step();
        }
    }
    ~Game() {
        app.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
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

BENCHMARK_MAIN();
