// Cost of one headless frame of a list of 1,000 rows scrolling with momentum: flicks up and down, each
// coasting to a stop, frames of the drags included.
#include "lib/gameglobal.h"
#include "lib/tableView.h"
#include "lib/tableView2.h"
#include "platform/platform.h"

#include <benchmark/benchmark.h>

using namespace platform;

namespace {

constexpr int kRows = 1000;
constexpr double kRowHeight = 60;

// Members are destroyed from the last to the first: the list, then the game global, then the
// settings and platform that it was built on. Keep that order when adding one. The row callback
// holds this, so a Scroller must stay where it was made.
struct Scroller {
    VirtualClock* clock = nullptr;
    std::unique_ptr<Platform> platform;
    Settings settings;
    std::unique_ptr<lib::GameGlobal> gg;
    std::shared_ptr<lib::ListView> list;
    lib::ListModule* module = nullptr;
    int flicks = 0;

    explicit Scroller(bool clipped) {
        PlatformOptions o;
        auto c = std::make_unique<VirtualClock>();
        clock = c.get();
        o.clock = std::move(c);
        platform = std::make_unique<Platform>(std::move(o));
        gg = std::make_unique<lib::GameGlobal>(*platform, settings);
        // Rows are numbered from 1 to 1000, and the number is both the row's data and its label.
        auto data = nlohmann::json::array();
        for (int i = 1; i <= kRows; ++i)
            data.push_back(i);
        lib::ListOptions options{
            .data = data,
            .callback = [this](const nlohmann::json& item, lib::ListView&) { return row(item.get<int>()); },
            .onRelease = [](const TouchEvent&, const nlohmann::json&) { return true; },
            .bottom = 600};
        // List and module are chosen by the same flag and must match, since momentum() asks the
        // module, not the list, whether anything still scrolls.
        list = clipped ? lib::tableView2::newList(*gg, options) : lib::tableView::newList(*gg, options);
        module = clipped ? &gg->toolkit.tableView2 : &gg->toolkit.tableView;
    }

    // A plate, its highlight and a label, as the game's lists make them.
    std::optional<lib::RowContent> row(int i) {
        auto& d = platform->display();
        auto g = d.newGroup();
        auto body = d.newRoundedRect(g.get(), 0, 0, 600, kRowHeight - 4, 10);
        auto over = d.newRoundedRect(g.get(), 0, 0, 600, kRowHeight - 4, 10);
        over->setVisible(false);
        d.newText(g.get(), {.text = "Row " + std::to_string(i), .x = 300, .y = 28});
        return lib::RowContent{.object = g, .over = over, .defaultObject = body};
    }

    void frame() {
        clock->advanceFrames(1);
        platform->step();
    }

    // Alternately up and down, 60 pixels a frame, so the list keeps within its rows.
    void flick() {
        // An even flick starts at 500 and drags up through 440, 380 and 320 to 260; an odd one
        // starts at 200 and drags down to 440. Each touch phase gets a frame of its own, so the
        // drag is spread over time: six frames in all.
        const double dir = (flicks++ % 2 == 0) ? -1 : 1;
        auto& input = platform->input();
        Point at{300, dir < 0 ? 500.0 : 200.0};
        input.queueTouch(TouchPhase::Began, at);
        frame();
        for (int i = 0; i < 4; ++i) {
            at.y += 60 * dir;
            input.queueTouch(TouchPhase::Moved, at);
            frame();
        }
        input.queueTouch(TouchPhase::Ended, at);
        frame();
    }

    // Goes by the visible flag of each row's group, so it tells how many rows the list leaves
    // switched on.
    int shownRows() const {
        int n = 0;
        for (const auto& r : list->rows())
            n += r->group->isVisible() ? 1 : 0;
        return n;
    }
};

void momentum(benchmark::State& state, bool clipped) {
    Scroller s(clipped);
    int frames = 0, shown = 0;
    for (auto _ : state) {
        // A new flick starts only once the last one has coasted to a stop. That iteration runs
        // seven frames, six for the flick and one after it, where the others run one.
        if (!s.module->scrolling()) s.flick();
        s.frame();
        ++frames;
        // Counting walks all 1,000 rows, so it is done on every 64th iteration only, to weigh
        // little on the time. The counter keeps the largest sample and stays 0 in a run of fewer
        // than 64.
        if (frames % 64 == 0) shown = std::max(shown, s.shownRows());
    }
    state.counters["rows"] = kRows;
    state.counters["shownRows"] = shown;
    state.counters["flicks"] = s.flicks;
}

void BM_ClippedListMomentumFrame(benchmark::State& state) {
    momentum(state, true);
}
BENCHMARK(BM_ClippedListMomentumFrame)->Unit(benchmark::kMicrosecond);

// The screen list culls nothing: every row stays drawn.
void BM_ScreenListMomentumFrame(benchmark::State& state) {
    momentum(state, false);
}
BENCHMARK(BM_ScreenListMomentumFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
