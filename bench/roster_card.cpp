// One frame of a roster while its cards are built: the next fighter card (the layered picture of a base
// character fitted to 600 x 800) and the frame it is made in, on the content set's character data. The
// frame must stay under 8 ms.
#include "app.h"
#include "charactercreation/cards.h"
#include "game/appearance.h"
#include "platform/json.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

json contentFile(const std::string& path) {
    const auto text = platform::readWholeFile(fs::path(FC_SOURCE_DIR) / "content" / path);
    return (text ? platform::parseJson(*text) : std::nullopt).value_or(json());
}

struct Game {
    fs::path folder = fs::temp_directory_path() / ("fc-bench-roster-" + std::to_string(::getpid()));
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
        auto& gg = app->gameGlobal();
        gg.clientCharacterBase = contentFile("data/characters/baseCharactersClient.json");
        gg.clientAccessoryData = contentFile("data/characters/clientAccessories.json");
        for (const auto& f : contentFile("data/characters/character_list.json")) {
            const std::string dir = "data/image/char/" + f.get<std::string>() + "/";
            gg.Accessories[f] = contentFile(dir + "accessories.json");
            gg.Boundaries[f] = contentFile(dir + "portraits.json");
        }
        app->model().accessories().InitAccessoryDatabse(
            contentFile("data/characters/serverAccessories.json"),
            contentFile("data/characters/baseCharactersServer.json"));
    }
    ~Game() {
        app.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

void BM_RosterFrameBuildingOneCard(benchmark::State& state) {
    Game game;
    auto& gg = game.app->gameGlobal();
    const game::AppearanceData look{"pc_box",
                                    {{{"id", "head_a"}, {"variation", "head02"}},
                                     {{"id", "hair_short"}, {"variation", "black"}},
                                     {{"id", "tshirt"}, {"variation", "red"}},
                                     {{"id", "trunks"}, {"variation", "blue"}}}};
    auto layer = gg.engine.display().newGroup();
    for (auto _ : state) {
        auto card =
            charactercreation::newFighterCard(gg, game.app->model().accessories(), look, "catalog", 600, 800);
        layer->insert(card);
        game.clock->advanceFrames(1);
        game.app->step();
        state.PauseTiming();
        card->removeSelf();
        state.ResumeTiming();
    }
    layer->removeSelf();
}
BENCHMARK(BM_RosterFrameBuildingOneCard)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
