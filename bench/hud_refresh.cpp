// The heads-up display's work per frame: the header's refresh in a frame in which nothing changed, and one
// badge turn of the home menu, on a new player of the running game.
#include "app.h"
#include "pane/mainmenu.h"
#include "pane/shortcutmenu.h"

#include <benchmark/benchmark.h>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

struct Game {
    fs::path folder = fs::temp_directory_path() / ("fc-bench-hud-" + std::to_string(::getpid()));
    platform::VirtualClock* clock = nullptr;
    std::unique_ptr<app::App> app;

    Game() {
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
        app->model().player().LoadPlayerFromHDD();
        app->platform().events().dispatch("rightAfterUIDLoaded");
        app->gameGlobal().SetHeaderMode(true);
        // Past the first values' animations.
        for (int i = 0; i < 60; ++i) {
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

void BM_HeaderRefreshUnchanged(benchmark::State& state) {
    Game game;
    auto& hud = game.app->header();
    for (auto _ : state)
        hud.refresh();
    state.counters["animations"] = static_cast<double>(game.app->platform().tweens().activeCount());
}
BENCHMARK(BM_HeaderRefreshUnchanged)->Unit(benchmark::kMicrosecond);

void BM_HomeMenuBadgeTurn(benchmark::State& state) {
    Game game;
    auto& gg = game.app->gameGlobal();
    auto menu = pane::NewFooter_Full(gg, pane::menuChecksOf(gg, game.app->game()));
    for (auto _ : state)
        menu->updateUnlockedState();
    menu->group->removeSelf();
}
BENCHMARK(BM_HomeMenuBadgeTurn)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
