// A touch's hit test through 2,000 listening objects: 100 groups of 20 labels and plates spread over the
// screen, one group in seven turned, every leaf listening. It must stay under 50 us.
#include "platform/platform.h"
#include "premise.h"

#include <benchmark/benchmark.h>
#include <random>

using namespace platform;

namespace {

// Owns a platform whose stage holds the whole tree, and keeps the number of listeners the stage
// itself reports, so that the benchmark can check what was really built.
struct ListeningTree {
    std::unique_ptr<Platform> platform;
    int listening = 0;

    ListeningTree() {
        PlatformOptions o;
        o.clock = std::make_unique<VirtualClock>();
        platform = std::make_unique<Platform>(std::move(o));
        Display& d = platform->display();
        // A fixed seed, so that runs of the same build search the same layout and their times can
        // be compared.
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> pos(0, 600);
        for (int g = 0; g < 100; ++g) {
            auto group = d.newGroup();
            // Groups start between 0 and 150 and their leaves lie up to 600 further on, so in an
            // unturned group a leaf's position runs from 0 to 750.
            group->setPosition(pos(rng) / 4, pos(rng) / 4);
            group->setRotation(g % 7 == 0 ? 15 : 0);
            for (int i = 0; i < 20; ++i) {
                std::shared_ptr<DisplayObject> leaf;
                // Of i from 0 to 19, seven are multiples of 3, so a group holds 7 labels and 13
                // plates.
                if (i % 3 == 0)
                    leaf = d.newText(group.get(), {.text = "Label", .x = pos(rng), .y = pos(rng)});
                else
                    leaf = d.newRect(group.get(), pos(rng), pos(rng), 40, 30);
                leaf->addTouchListener([](const TouchEvent&) { return false; });
            }
        }
        listening = d.stage().touchListenersInSubtree();
    }
};

void BM_HitTestOf2000Listening(benchmark::State& state) {
    ListeningTree tree;
    // Checked before the loop, so a tree of another size ends the benchmark without timing
    // anything.
    if (!bench::expect(state, tree.listening == 2000, "the tree does not hold 2,000 listening objects"))
        return;
    std::vector<DisplayObject*> hits;
    double x = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        // Sweeps the touch across the screen in steps of 37: 37, 74 and so on to 629, then back to
        // 0. The tests thus meet different leaves.
        x = x > 600 ? 0 : x + 37;
        tree.platform->display().hitTest({x, 300}, hits);
        found += hits.size();
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["listening"] = tree.listening;
    state.counters["hits_per_test"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HitTestOf2000Listening)->Unit(benchmark::kMicrosecond);

} // namespace

FC_BENCHMARK_MAIN();
