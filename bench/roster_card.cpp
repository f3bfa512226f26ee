// One frame of a roster while its cards are built: the next fighter card (the layered picture of a base
// character fitted to 600 x 800) and the frame it is made in, on the content set's character data. The
// frame must stay under 8 ms.
#include "benchgame.h"
#include "charactercreation/cards.h"
#include "game/appearance.h"
#include "platform/json.h"

#include <benchmark/benchmark.h>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

json contentFile(const std::string& path) {
    const auto text = platform::readWholeFile(fs::path(FC_SOURCE_DIR) / "content" / path);
    return (text ? platform::parseJson(*text) : std::nullopt).value_or(json());
}

// The content set's character data, as a roster has it.
struct Game : bench::SimulatedApp {
    Game() : SimulatedApp("roster") {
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
        game.frames(1);
        state.PauseTiming();
        card->removeSelf();
        state.ResumeTiming();
    }
    layer->removeSelf();
}
BENCHMARK(BM_RosterFrameBuildingOneCard)->Unit(benchmark::kMillisecond);

} // namespace

FC_BENCHMARK_MAIN();
