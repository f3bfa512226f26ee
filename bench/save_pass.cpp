// A frame whose save pass writes the player's record: with the writer thread beside the frames, as in the
// window, the frame only builds the signed bytes; a frame that waits for the disk as well (temporary file,
// sync, rename, folder sync) is what every save cost before. The record must be on the disk afterwards.
#include "benchgame.h"

#include <benchmark/benchmark.h>

namespace {

void savePassFrame(benchmark::State& state, bool writerBeside) {
    bench::Game game(writerBeside ? "savepass-beside" : "savepass-waiting",
                     {.writerBeside = writerBeside, .counted = true});
    auto& player = game.app->model().player();
    auto& files = game.app->gameGlobal().json;
    const auto uid = game.app->gameGlobal().uid.GetUID();
    if (!uid) return state.SkipWithError("no user id");
    const std::string record = game::userFileName(game::Player::kSessionPrefix, *uid);
    player.LockSavingToHDD(0); // as once the start-up is done
    game.frames(2);
    for (auto _ : state) {
        player.UpdateDollar(1, 0);
        game.frame();
    }
    const auto dollars = player.CheckDollar(0);
    game.app->gameGlobal().json.flush();
    const auto stored = files.load(record);
    if (!stored || stored->value("dollar", std::int64_t{-1}) != dollars)
        state.SkipWithError("the record on the disk is not the last one");
}

void BM_SavePassFrameWriterBeside(benchmark::State& state) {
    savePassFrame(state, true);
}
BENCHMARK(BM_SavePassFrameWriterBeside)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_SavePassFrameWaitingForTheDisk(benchmark::State& state) {
    savePassFrame(state, false);
}
BENCHMARK(BM_SavePassFrameWaitingForTheDisk)->Unit(benchmark::kMicrosecond)->Iterations(300);

} // namespace

BENCHMARK_MAIN();
