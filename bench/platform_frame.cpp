// Cost of one headless frame of a busy tree, and of a hit test through it.
#include "platform/platform.h"

#include <benchmark/benchmark.h>
#include <random>

using namespace platform;

namespace {

struct BusyTree {
    VirtualClock* clock = nullptr;
    std::unique_ptr<Platform> platform;
    std::vector<TimerHandle> timers;
    std::vector<TweenHandle> tweens;
    std::vector<std::shared_ptr<DisplayObject>> leaves;

    // 2,000 objects in groups of 20 (100 groups with 19 leaves each), one listener in ten, 200 endless tweens
    // and 100 repeating timers.
    BusyTree() {
        PlatformOptions o;
        auto c = std::make_unique<VirtualClock>();
        clock = c.get();
        o.clock = std::move(c);
        platform = std::make_unique<Platform>(std::move(o));
        Display& d = platform->display();
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> pos(0, 600);
        for (int g = 0; g < 100; ++g) {
            auto group = d.newGroup();
            group->setPosition(pos(rng) / 4, pos(rng) / 4);
            group->setRotation(g % 7 == 0 ? 15 : 0);
            for (int i = 0; i < 19; ++i) {
                std::shared_ptr<DisplayObject> leaf;
                if (i % 3 == 0)
                    leaf = d.newText(group.get(), {.text = "Label", .x = pos(rng), .y = pos(rng)});
                else
                    leaf = d.newRect(group.get(), pos(rng), pos(rng), 40, 30);
                if ((g * 19 + i) % 10 == 0) leaf->addTouchListener([](const TouchEvent&) { return false; });
                leaves.push_back(leaf);
            }
        }
        for (int i = 0; i < 200; ++i)
            restartTween(i);
        for (int i = 0; i < 100; ++i)
            timers.push_back(platform->timers().performWithDelay(
                50 + i, [] {}, 0));
    }
    void restartTween(int i) {
        auto& leaf = leaves[static_cast<std::size_t>(i) * 7];
        if (static_cast<std::size_t>(i) >= tweens.size()) tweens.resize(static_cast<std::size_t>(i) + 1);
        tweens[static_cast<std::size_t>(i)] =
            platform->tweens().to(leaf, {.x = leaf->x() + 1, .alpha = 0.5}, {.time = 1e9});
    }
};

void BM_FrameOfBusyTree(benchmark::State& state) {
    BusyTree tree;
    for (auto _ : state) {
        tree.clock->advanceFrames(1);
        tree.platform->step();
    }
    state.counters["objects"] = static_cast<double>(tree.platform->display().objectCount());
    state.counters["tweens"] = static_cast<double>(tree.platform->tweens().activeCount());
    state.counters["timers"] = static_cast<double>(tree.platform->timers().activeCount());
}
BENCHMARK(BM_FrameOfBusyTree)->Unit(benchmark::kMicrosecond);

void BM_HitTestBusyTree(benchmark::State& state) {
    BusyTree tree;
    std::vector<DisplayObject*> hits;
    double x = 0;
    for (auto _ : state) {
        x = x > 600 ? 0 : x + 37;
        tree.platform->display().hitTest({x, 300}, hits);
        benchmark::DoNotOptimize(hits.data());
    }
}
BENCHMARK(BM_HitTestBusyTree)->Unit(benchmark::kMicrosecond);

// Every object listening: the worst case of the walk.
void BM_HitTestAllListening(benchmark::State& state) {
    BusyTree tree;
    for (auto& leaf : tree.leaves)
        if (!leaf->hasTouchListeners()) leaf->addTouchListener([](const TouchEvent&) { return false; });
    std::vector<DisplayObject*> hits;
    for (auto _ : state) {
        tree.platform->display().hitTest({320, 300}, hits);
        benchmark::DoNotOptimize(hits.data());
    }
}
BENCHMARK(BM_HitTestAllListening)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
