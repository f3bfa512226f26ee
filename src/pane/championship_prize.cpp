/*
 * An event starts a timer that takes finished championships off a queue and hands each to an
 * opener, one at a time. The event handler starts a timer only when none runs, tick() does the
 * taking, and chainOpen_ blocks further takes until the opener reports that it is done. A separate
 * function builds the dialog of prize totals and shares no state with the poll.
 */
#include "pane/championship_prize.h"

#include "game/jsonfields.h"
#include "matchmaking/championship.h"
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

std::unique_ptr<ChampionshipPrize>
ChampionshipPrize::forGame(lib::GameGlobal& gg, game::Game& game,
                           std::shared_ptr<matchmaking::RecruitDialogs> dialogs) {
    // Copied into both the poll and the final result, so both draw from the same queue. It refers
    // to game, which must outlive them.
    auto dequeue = [&game] { return game.dequeueFinishedChampionship(); };
    return std::make_unique<ChampionshipPrize>(
        gg, FinishedChampionships{dequeue, [&game] { return game.isPopUpSuppressed(); }},
        [&gg, &game, dequeue, dialogs](game::ChampionshipPrizePackage package, std::function<void()> onDone) {
            matchmaking::finalresult::open({gg, game, dialogs, dequeue}, std::move(package),
                                           std::move(onDone));
        });
}

// A running fight holds pop-ups back; the poll goes on once it has ended.
void ChampionshipPrize::tick() {
    // Tested before dequeue(), because a package taken off the queue here would have to be shown
    // at once.
    if (chainOpen_ || (waiting_.held && waiting_.held())) return;
    auto next = waiting_.dequeue();
    if (!next) {
        poll_.cancel();
        return;
    }
    // Set before open_ runs: an opener that calls onDone immediately would otherwise have its
    // reset overwritten, and the poll would stay blocked.
    chainOpen_ = true;
    open_(std::move(*next), lifetime_.guard([this] { chainOpen_ = false; }));
}

std::shared_ptr<lib::ModalDialogBox> showEarnedPrizeDialog(lib::GameGlobal& gg,
                                                           const nlohmann::json& earned) {
    namespace jf = game::jsonfields;
    constexpr double kWidth = 400;
    auto& d = gg.engine.display();
    auto content = d.newGroup();
    lib::stackBelow(*content, d.newText(nullptr, {.text = gg.Localizer.localize("Earned:"), .fontSize = 36}),
                    0);
    // Records whether a line was added; {"glove": 2} gives "Glove x2" and no "Pending", while
    // missing, zero and negative amounts add nothing.
    bool any = false;
    if (const auto gloves = jf::integer(earned, "glove"); gloves && *gloves > 0) {
        auto line =
            d.newText(nullptr, {.text = gg.Localizer.localize("Glove") + " x" + std::to_string(*gloves),
                                .fontSize = 28});
        lib::stackBelow(*content, line, 12);
        any = true;
    }
    for (const auto& row : matchmaking::championship::kPrizeAmounts)
        if (const auto amount = jf::number(earned, row.key); amount && *amount > 0) {
            lib::stackBelow(*content, matchmaking::championship::amountLine(gg, row, *amount, kWidth, true),
                            4);
            any = true;
        }
    if (!any)
        lib::stackBelow(*content,
                        d.newText(nullptr, {.text = gg.Localizer.localize("Pending"), .fontSize = 28}), 12);
    lib::ModalDialogBoxOptions o;
    o.bEnableCancelWithBGMask = true;
    return lib::newModalDialogBox(gg, content, std::move(o));
}

} // namespace pane
