#include "pane/championship_prize.h"

#include "matchmaking/finalresult.h"

namespace pane {

ChampionshipPrize::ChampionshipPrize(lib::GameGlobal& gg, FinishedChampionships waiting,
                                     FinalResultOpener open)
    : gg_(gg), waiting_(std::move(waiting)), open_(std::move(open)) {
    event_ = gg.engine.events().subscribe("game_chapionship_prizes", [this](const nlohmann::json&) {
        if (!poll_)
            poll_ = gg_.engine.timers().performWithDelay(
                kPollMs, [this] { tick(); }, 0);
    });
}

std::unique_ptr<ChampionshipPrize> ChampionshipPrize::forGame(lib::GameGlobal& gg, game::Game& game) {
    auto dequeue = [&game] { return game.dequeueFinishedChampionship(); };
    return std::make_unique<ChampionshipPrize>(
        gg, FinishedChampionships{dequeue, [&game] { return game.isPopUpSuppressed(); }},
        [&gg, dequeue](game::ChampionshipPrizePackage package, std::function<void()> onDone) {
            matchmaking::finalresult::open(gg, std::move(package), dequeue, std::move(onDone));
        });
}

// A running fight holds pop-ups back; the poll goes on once it has ended.
void ChampionshipPrize::tick() {
    if (chainOpen_ || (waiting_.held && waiting_.held())) return;
    auto next = waiting_.dequeue();
    if (!next) {
        poll_.cancel();
        return;
    }
    chainOpen_ = true;
    open_(std::move(*next), lifetime_.guard([this] { chainOpen_ = false; }));
}

} // namespace pane
