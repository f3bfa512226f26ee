// The lists that the news feed and the friends screen build at once: a news tab of 300 messages, and the
// Apprentice tab with 100 apprentices (a rank with room for them); each should build in under 30 ms
// headless. A list that holds fewer than it says breaks the premise.
#include "benchgame.h"
#include "friend/scene_friends.h"
#include "news/scene_news.h"
#include "newsfeed.h"
#include "premise.h"

#include <benchmark/benchmark.h>

namespace {

using nlohmann::json;
using Game = bench::Game;

void BM_NewsTabOf300(benchmark::State& state) {
    Game game("news");
    auto& gg = game.app->gameGlobal();
    const auto list = bench::newsMessages(300);
    for (auto _ : state) {
        auto view = news::newNewsList(gg, game.app->game(), list, 200, {});
        if (!bench::expect(state, view != nullptr, "no news list was built")) return;
        state.PauseTiming();
        view->cleanUp();
        view->group->removeSelf();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NewsTabOf300)->Unit(benchmark::kMillisecond);

void BM_ApprenticeTabOf100(benchmark::State& state) {
    Game game("news");
    // The list keeps no more than the rank has room for, and no rank has room for a hundred: this player's
    // record is given that room.
    auto& player = game.app->model().player();
    const_cast<game::PlayerRecord&>(player.record())._nMaxApprentices = 100;
    for (int i = 0; i < 100; ++i) {
        game::ApprenticeRecord a;
        a.uid = "80" + std::to_string(i);
        a.name = "Apprentice " + std::to_string(i);
        a.upkeep = 10 * (i % 7);
        a.team = json::array({{{"id", "pc_box"}, {"equippedAccessories", json::array()}}});
        player.AddApprentice(a);
    }
    auto& events = game.app->platform().events();
    game.app->platform().scenes().gotoScene(friends::kScene);
    game.frames(40);
    const auto held = game.app->game().Player_GetNumberOfApprentice();
    state.counters["apprentices"] = static_cast<double>(held);
    if (!bench::expect(state, held == 100, "the apprentice tab holds " + std::to_string(held) + ", not 100"))
        return;
    // The list is built anew on every removal of an apprentice.
    for (auto _ : state)
        events.dispatch("onApprenticeListUpdated");
}
BENCHMARK(BM_ApprenticeTabOf100)->Unit(benchmark::kMillisecond);

} // namespace

FC_BENCHMARK_MAIN();
