#pragma once

// Hands out finished championships: on the model's word that some wait, a poll opens the final result of the
// oldest as soon as none is open, and the final result goes on through the rest.

#include "game/game.h"
#include "lib/gameglobal.h"
#include "lib/lifetime.h"
#include "lib/ui.h"
#include "matchmaking/checkin.h"
#include "pane/popups.h"
#include "platform/eventbus.h"
#include "platform/timers.h"

#include <functional>
#include <memory>

namespace pane {

// Where finished championships wait: the oldest one taken, and whether pop-ups are held back (a fight runs).
struct FinishedChampionships {
    std::function<std::optional<game::ChampionshipPrizePackage>()> dequeue;
    std::function<bool()> held;
};
// Opens a final result that goes on through every championship still waiting before it calls onDone.
using FinalResultOpener = std::function<void(game::ChampionshipPrizePackage, std::function<void()> onDone)>;

class ChampionshipPrize final : public PopUpModule {
public:
    static constexpr double kPollMs = 200;

    ChampionshipPrize(lib::GameGlobal& gg, FinishedChampionships waiting, FinalResultOpener open);
    // On the model's queue, opening the battle modes' final result, which recruits a prize apprentice
    // through the dialogs (none: the apprentice is only offered to the model).
    static std::unique_ptr<ChampionshipPrize> forGame(lib::GameGlobal& gg, game::Game& game,
                                                      std::shared_ptr<matchmaking::RecruitDialogs> dialogs);

    bool polling() const { return static_cast<bool>(poll_); }
    bool chainOpen() const { return chainOpen_; }

private:
    void tick();

    lib::GameGlobal& gg_;
    FinishedChampionships waiting_;
    FinalResultOpener open_;
    platform::Subscription event_;
    platform::TimerHandle poll_;
    bool chainOpen_ = false;
    lib::Lifetime lifetime_;
};

// The prize totals of a championship series: "Earned:" and the glove count, gold, dollars and drinks, or
// "Pending" while it has none of them.
std::shared_ptr<lib::ModalDialogBox> showEarnedPrizeDialog(lib::GameGlobal& gg, const nlohmann::json& earned);

} // namespace pane
