// The cost per item of the platform's paths that a screen may run over many items, at 1,000, 10,000 and
// 100,000 items: it should stay flat.
#include "platform/platform.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/sdlrenderer.h"
#include "platform/sdl/sdlutil.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <unistd.h>

using namespace platform;

namespace {

struct Headless {
    VirtualClock* clock = nullptr;
    std::unique_ptr<Platform> platform;

    Headless() {
        PlatformOptions o;
        auto c = std::make_unique<VirtualClock>();
        clock = c.get();
        o.clock = std::move(c);
        platform = std::make_unique<Platform>(std::move(o));
    }
    Display& display() { return platform->display(); }
};

void perItem(benchmark::State& state, double seconds, std::int64_t items) {
    state.counters["ns_per_item"] = seconds * 1e9 / static_cast<double>(items);
}

void atScale(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Arg(100000);
}

// Three runs at each scale, of which only the part passed to timed() counts, not the set-up.
void timedAtScale(benchmark::internal::Benchmark* b) {
    atScale(b);
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
}

// Only the timed part counts, not the set-up of each run.
void timed(benchmark::State& state, double& total, double seconds) {
    state.SetIterationTime(seconds);
    total += seconds;
}

std::shared_ptr<Group> groupOf(Display& d, std::int64_t n) {
    auto g = d.newGroup();
    for (std::int64_t i = 0; i < n; ++i)
        d.newRect(g.get(), static_cast<double>(i % 600), static_cast<double>((i * 7) % 900), 4, 4);
    return g;
}

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Every child removed on its own, as a screen clears a list: first to last, and last to first by index.
void BM_RemoveChildrenOneByOne(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    const bool fromBack = state.range(1) != 0;
    Headless h;
    double total = 0;
    for (auto _ : state) {
        auto g = groupOf(h.display(), n);
        // The screen's own references keep the objects: what freeing them costs is the allocator's.
        const auto children = g->children();
        const auto t0 = Clock::now();
        if (fromBack) {
            for (std::size_t i = g->numChildren(); i > 0; --i)
                g->child(i - 1)->removeSelf();
        } else {
            for (const auto& c : children)
                c->removeSelf();
        }
        timed(state, total, since(t0));
        g->removeSelf();
    }
    perItem(state, total / static_cast<double>(state.iterations()), n);
}
BENCHMARK(BM_RemoveChildrenOneByOne)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->ArgNames({"children", "fromBack"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// A depth sort: every child brought to the front in the order of its y.
void BM_ToFrontEveryChild(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    Headless h;
    auto g = groupOf(h.display(), n);
    double total = 0;
    for (auto _ : state) {
        auto order = g->children();
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a->y() < b->y(); });
        const auto t0 = Clock::now();
        for (const auto& c : order)
            c->toFront();
        benchmark::DoNotOptimize(g->numChildren());
        timed(state, total, since(t0));
        for (const auto& c : order)
            c->setY(static_cast<double>((static_cast<std::int64_t>(c->y()) * 13 + 5) % 900));
    }
    perItem(state, total / static_cast<double>(state.iterations()), n);
}
BENCHMARK(BM_ToFrontEveryChild)->Apply(timedAtScale);

// Many listeners on one object, removed one by one.
void BM_RemoveTouchListeners(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    Headless h;
    auto r = h.display().newRect(nullptr, 0, 0, 10, 10);
    double total = 0;
    for (auto _ : state) {
        std::vector<int> ids;
        for (std::int64_t i = 0; i < n; ++i)
            ids.push_back(r->addTouchListener([](const TouchEvent&) { return false; }));
        const auto t0 = Clock::now();
        for (int id : ids)
            r->removeTouchListener(id);
        timed(state, total, since(t0));
    }
    perItem(state, total / static_cast<double>(state.iterations()), n);
}
BENCHMARK(BM_RemoveTouchListeners)->Apply(timedAtScale);

// Subscriptions to a name that is never raised, each dropped at once, beside one that stays: what the bus
// keeps per subscription made.
void BM_EventBusDroppedSubscriptions(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    double kept = 0;
    for (auto _ : state) {
        EventBus bus;
        auto stays = bus.subscribe("never", [](const nlohmann::json&) {});
        for (std::int64_t i = 0; i < n; ++i)
            bus.subscribe("never", [](const nlohmann::json&) {}).cancel();
        kept += static_cast<double>(bus.storedCount("never"));
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["kept_per_item"] = kept / runs / static_cast<double>(n);
}
BENCHMARK(BM_EventBusDroppedSubscriptions)->Apply(atScale)->Unit(benchmark::kMillisecond)->Iterations(3);

// A frame's timer pass with many timers waiting and ten due each frame.
void BM_TimerPassWithWaitingTimers(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    Headless h;
    std::vector<TimerHandle> timers;
    for (std::int64_t i = 0; i < n; ++i)
        timers.push_back(h.platform->timers().performWithDelay(
            3.6e6 + static_cast<double>(i), [] {}, 1));
    for (int i = 0; i < 10; ++i)
        timers.push_back(h.platform->timers().performWithDelay(
            kFrameMs, [] {}, 0));
    for (auto _ : state) {
        h.clock->advanceFrames(1);
        h.platform->timers().update();
    }
    state.counters["timers"] = static_cast<double>(n);
}
BENCHMARK(BM_TimerPassWithWaitingTimers)->Apply(atScale)->Unit(benchmark::kMicrosecond);

// The renderer's look at the files of its cached pictures: the slowest frame of two seconds once n pictures
// were drawn.
struct PictureFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("fc-bench-pictures-" + std::to_string(getpid()));
    explicit PictureFolder(std::int64_t n) {
        std::filesystem::create_directories(path);
        // Hard links keep 100,000 files cheap; a file takes only so many.
        const sdl::Picture one{1, 1, {0xFF808080u}};
        for (std::int64_t i = 0; i < n; ++i) {
            const auto file = path / (std::to_string(i) + ".png");
            const auto first = path / (std::to_string(i - i % 50000) + ".png");
            if (i % 50000 == 0)
                sdl::writePng(one, file);
            else
                std::filesystem::create_hard_link(first, file);
        }
    }
    ~PictureFolder() { std::filesystem::remove_all(path); }
};

void BM_PictureCheckSlowestFrame(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    PictureFolder folder(n);
    sdl::SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888));
    sdl::RendererPtr target(SDL_CreateSoftwareRenderer(surface.get()));
    PlatformOptions o;
    o.dirs.resource = folder.path;
    o.clock = std::make_unique<VirtualClock>();
    o.screenWidth = o.screenHeight = 64;
    Platform p(std::move(o));
    sdl::SdlRenderer renderer(target.get(), p.dirs(), nullptr);
    {
        auto g = p.display().newGroup();
        for (std::int64_t i = 0; i < n; ++i)
            p.display().newImage(g.get(), std::to_string(i) + ".png");
        renderer.render(p.display());
        g->removeSelf();
    }
    double slowest = 0;
    for (auto _ : state) {
        slowest = 0;
        for (int frame = 0; frame < 120; ++frame) {
            const auto t0 = Clock::now();
            renderer.render(p.display());
            slowest = std::max(slowest, since(t0));
        }
    }
    state.counters["slowest_frame_ms"] = slowest * 1e3;
    perItem(state, slowest, n);
}
BENCHMARK(BM_PictureCheckSlowestFrame)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
