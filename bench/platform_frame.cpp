// Cost of one frame of a busy tree, walked as a renderer walks it, and of a hit test through it.
#include "platform/platform.h"
#include "premise.h"

#include <benchmark/benchmark.h>
#include <random>

using namespace platform;

namespace {

// Visits the tree as the SDL renderer does, without drawing: every visible object's place on screen and
// alpha, and for each leaf the corners of its box. What the frame costs apart from the pixels.
class WalkingRenderer final : public Renderer {
public:
    void render(const Display& d) override {
        const double s = d.scale();
        visit(d.stage(), {s, 0, 0, s, d.bandWidth() * s, d.bandHeight() * s}, 1);
    }
    double checksum() const { return sum_; }

private:
    void visit(const DisplayObject& obj, const Affine& parent, double parentAlpha) {
        if (!obj.isVisible()) return;
        const double alpha = parentAlpha * obj.alpha();
        if (alpha <= 0) return;
        const Affine m = parent * obj.localTransform();
        if (obj.kind() == DisplayObject::Kind::Group) {
            for (const auto& c : static_cast<const Group&>(obj).children())
                visit(*c, m, alpha);
            return;
        }
        const Bounds b = obj.localBox();
        const Point p = m.apply({b.xMin, b.yMin}), q = m.apply({b.xMax, b.yMax});
        sum_ += p.x + q.y + alpha;
    }
    double sum_ = 0;
};

struct BusyTree {
    VirtualClock* clock = nullptr;
    std::unique_ptr<Platform> platform;
    WalkingRenderer* walker = nullptr;
    std::vector<TimerHandle> timers;
    std::vector<TweenHandle> tweens;
    std::vector<std::shared_ptr<DisplayObject>> leaves;

    // `objects` in groups of 20 (groups with 19 leaves each), one listener in ten, an endless tween on one
    // leaf in ten and a repeating timer per twenty objects.
    explicit BusyTree(int objects = 2000) {
        PlatformOptions o;
        auto c = std::make_unique<VirtualClock>();
        clock = c.get();
        o.clock = std::move(c);
        auto w = std::make_unique<WalkingRenderer>();
        walker = w.get();
        o.renderer = std::move(w);
        platform = std::make_unique<Platform>(std::move(o));
        Display& d = platform->display();
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> pos(0, 600);
        for (int g = 0; g < objects / 20; ++g) {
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
        for (int i = 0; i < objects / 10; ++i)
            restartTween(i);
        for (int i = 0; i < objects / 20; ++i)
            timers.push_back(platform->timers().performWithDelay(
                50 + i, [] {}, 0));
    }
    void restartTween(int i) {
        auto& leaf = leaves[static_cast<std::size_t>(i) * 7 % leaves.size()];
        if (static_cast<std::size_t>(i) >= tweens.size()) tweens.resize(static_cast<std::size_t>(i) + 1);
        tweens[static_cast<std::size_t>(i)] =
            platform->tweens().to(leaf, {.x = leaf->x() + 1, .alpha = 0.5}, {.time = 1e9});
    }
};

// A whole frame, the tree walked: it should cost the same per object at any size, and well under a
// millisecond of CPU at 10,000 objects. At 2,000 objects it is a busy screen's: 200 tweens and 100 timers.
void BM_FrameOfBusyTree(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    BusyTree tree(n);
    auto& p = *tree.platform;
    const auto tweens = p.tweens().activeCount(), timers = p.timers().activeCount();
    if (!bench::expect(state,
                       p.display().objectCount() >= static_cast<std::size_t>(n) &&
                           tweens == static_cast<std::size_t>(n / 10) &&
                           timers == static_cast<std::size_t>(n / 20),
                       "the tree holds " + std::to_string(p.display().objectCount()) + " objects, " +
                           std::to_string(tweens) + " tweens and " + std::to_string(timers) + " timers"))
        return;
    for (auto _ : state) {
        tree.clock->advanceFrames(1);
        tree.platform->step();
    }
    benchmark::DoNotOptimize(tree.walker->checksum());
    const auto objects = static_cast<double>(tree.platform->display().objectCount());
    state.counters["objects"] = objects;
    state.counters["tweens"] = static_cast<double>(tree.platform->tweens().activeCount());
    state.counters["timers"] = static_cast<double>(tree.platform->timers().activeCount());
    state.counters["ns_per_object"] =
        benchmark::Counter(objects * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameOfBusyTree)->Arg(1000)->Arg(2000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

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

FC_BENCHMARK_MAIN();
