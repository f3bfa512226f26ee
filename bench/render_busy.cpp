// A busy screen drawn in software at 640 x 960, through the display tree and, side by side, by plain SDL
// calls for the same primitives. BM_TreeOverDirect alternates the two and reports their ratio.
#include "platform/sdl/busyscene.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <unistd.h>

namespace {

struct Folder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("fc-bench-" + std::to_string(getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() { std::filesystem::remove_all(path); }
};

struct Fixture {
    Folder dir;
    platform::sdl::BusyScene scene{dir.path};
};

Fixture& fixture() {
    static Fixture f; // one scene for the run, so that every benchmark draws the same thing
    return f;
}

void BM_TreeInSoftware(benchmark::State& state) {
    auto& scene = fixture().scene;
    if (!scene.ok()) return state.SkipWithError("no software renderer or fonts");
    for (auto _ : state) {
        scene.animate();
        scene.drawTree();
    }
    state.counters["rasterised"] = static_cast<double>(scene.textRasterisations());
}
BENCHMARK(BM_TreeInSoftware)->Unit(benchmark::kMillisecond);

void BM_DirectInSoftware(benchmark::State& state) {
    auto& scene = fixture().scene;
    if (!scene.ok()) return state.SkipWithError("no software renderer or fonts");
    for (auto _ : state) {
        scene.animate();
        scene.drawDirect();
    }
}
BENCHMARK(BM_DirectInSoftware)->Unit(benchmark::kMillisecond);

void BM_TreeOverDirect(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    auto& scene = fixture().scene;
    if (!scene.ok()) return state.SkipWithError("no software renderer or fonts");
    clock::duration tree{}, direct{};
    for (auto _ : state) {
        scene.animate();
        auto t0 = clock::now();
        scene.drawTree();
        auto t1 = clock::now();
        scene.drawDirect();
        auto t2 = clock::now();
        tree += t1 - t0;
        direct += t2 - t1;
    }
    state.counters["ratio"] = static_cast<double>(tree.count()) / static_cast<double>(direct.count());
}
BENCHMARK(BM_TreeOverDirect)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

BENCHMARK_MAIN();
