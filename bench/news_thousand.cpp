// The news feed with 1,000 messages as the frames see it: the frame the list is made in, the slowest frame
// until every row is built, and a still frame once it is whole, beside the same feed with 10 messages. A
// list of 1,000 must draw like one of 10 (the same objects drawn) and no frame of its making may pass 16 ms
// of the main thread's CPU time.
#include "benchgame.h"
#include "news/scene_news.h"
#include "newsfeed.h"

#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

using nlohmann::json;

struct Feed {
    bench::Game game{"newsfeed", {.counted = true}};
    std::shared_ptr<lib::ListView> list;

    // Makes the list in a frame of its own, as a tab does; answers that frame's ms of CPU time.
    double open(const std::vector<json>& shown) {
        const double start = bench::threadCpuMs();
        list = news::newNewsList(game.app->gameGlobal(), game.app->game(), shown, 200, {});
        game.frame();
        return bench::threadCpuMs() - start;
    }
    // Frames until every row is built; the slowest one's ms.
    double finish(int& frames) {
        double slowest = 0;
        for (frames = 0; !list->built(); ++frames)
            slowest = std::max(slowest, game.timedFrame());
        return slowest;
    }
    void close() { lib::ListView::drop(list); }
};

void BM_NewsFeedOf1000Made(benchmark::State& state) {
    Feed feed;
    const auto all = bench::newsMessages(1000);
    double first = 0, slowest = 0;
    int frames = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        first = std::max(first, feed.open(all));
        state.PauseTiming();
        slowest = std::max(slowest, feed.finish(frames));
        rows = feed.list->rows().size();
        feed.close();
        state.ResumeTiming();
    }
    if (!bench::expect(state, rows == all.size(), "not every message has its row")) return;
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["first_frame_cpu_ms"] = first;
    state.counters["slowest_later_frame_cpu_ms"] = slowest;
    state.counters["frames_to_build"] = frames;
}
BENCHMARK(BM_NewsFeedOf1000Made)->Unit(benchmark::kMillisecond)->Iterations(5);

void stillFrame(benchmark::State& state, int n) {
    Feed feed;
    feed.open(bench::newsMessages(n));
    int frames = 0;
    feed.finish(frames);
    if (!bench::expect(state, feed.list->rows().size() == static_cast<std::size_t>(n), "rows missing"))
        return;
    for (auto _ : state)
        feed.game.frame();
    state.counters["objects"] = static_cast<double>(feed.game.app->platform().display().objectCount());
    state.counters["drawn"] = static_cast<double>(feed.game.renderer->drawn());
}

void BM_NewsFeedStillFrame(benchmark::State& state) {
    stillFrame(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_NewsFeedStillFrame)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

FC_BENCHMARK_MAIN();
