// The accessory shop's hot paths on a catalogue of 200 entries of the running game: the time-sale check that
// the hub and the home menu ask on every frame (should stay under 5 us once built), and the shop's tree,
// built on every visit (should stay under 5 ms).
#include "benchgame.h"
#include "customize/accessory/scene_customize.h"
#include "customize/accessory/timesalechecker.h"

#include <benchmark/benchmark.h>

namespace {

using nlohmann::json;

constexpr int kEntries = 200;

// pc_box wears the set "Bench": 200 shop entries in 8 kinds of 5 types, a quarter of them on sale (ended,
// running and to come).
void installCatalogue(bench::Game& game) {
    auto& gg = game.app->gameGlobal();
    json server = json::object(), client = json::array(), assets = json::object();
    for (int i = 0; i < kEntries; ++i) {
        const std::string id = "item" + std::to_string(i), asset = id + "_a";
        json entry = {{"occupy", {"slot" + std::to_string(i % 8)}},
                      {"customization", "x"},
                      {"variation", {"v"}},
                      {"dollar", 100 + i}};
        if (i % 4 == 0) {
            // 2025-12-01 to 2026-02-28: some ended, some running, some to come, all within the run.
            entry["start_date"] = std::to_string(12 - (i / 4) % 3) + "/1/2025";
            entry["hours"] = 24 * (30 + i);
        }
        server[id] = entry;
        client.push_back({{"id", id},
                          {"variation", "v"},
                          {"assets", {asset}},
                          {"kind", "kind" + std::to_string(i % 8)},
                          {"type", "type" + std::to_string(i % 5)}});
        assets[asset] = {{"x1", 0}, {"y1", 0}, {"x2", 10}, {"y2", 10}};
    }
    const json base = {{"pc_box", {{"filename", "ray"}, {"accessory", "Bench"}}}};
    game.app->model().accessories().InitAccessoryDatabse(json{{"Bench", server}}, base);
    gg.clientCharacterBase = base;
    gg.clientAccessoryData = json{{"Bench", client}};
    gg.Accessories["ray"] = assets;
    game.app->model().player()._SetMember({{"team", {{{"id", "pc_box"}}}}});
}

void BM_TimeSaleCheck(benchmark::State& state) {
    bench::Game game("customize");
    installCatalogue(game);
    customize::accessory::TimeSaleChecker checker(game.app->gameGlobal(), game.app->game());
    benchmark::DoNotOptimize(checker.check()); // built once
    for (auto _ : state)
        benchmark::DoNotOptimize(checker.check());
    state.counters["candidates"] = static_cast<double>(checker.candidates().size());
}
BENCHMARK(BM_TimeSaleCheck)->Unit(benchmark::kMicrosecond);

void BM_ShopTree(benchmark::State& state) {
    bench::Game game("customize");
    installCatalogue(game);
    auto& gg = game.app->gameGlobal();
    auto& facade = game.app->game();
    customize::accessory::TreeSource s;
    s.catalogue = &gg.clientAccessoryData->at("Bench");
    s.assets = &gg.Accessories.at("ray");
    s.set = "Bench";
    s.now = gg.gtimer.GetCurrentTime();
    s.info = [&facade](const std::string& id) { return facade.Accessory_GetAccessoryInfo("pc_box", id); };
    s.create = [&facade](const std::string& id, const json& v) {
        return facade.Accessory_Create("pc_box", id, v.get<std::string>());
    };
    std::size_t groups = 0;
    for (auto _ : state)
        groups = customize::accessory::buildTree(s)->items.size();
    state.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(BM_ShopTree)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
