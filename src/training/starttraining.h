#pragma once

// The confirmation between the catalogue and a running training: what the training does to the values, how
// long it takes and what it costs, kept current while open; Start buys it, through the purchase dialogs
// when a currency is short, and goes to the training screen.

#include "game/game.h"
#include "lib/gameglobal.h"
#include "lib/lifetime.h"
#include "lib/ui.h"
#include "platform/handle.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace training {

// Starts the training and goes to the training screen; a shortage opens its purchase dialog, which starts
// it again after a purchase.
void engageTraining(lib::GameGlobal& gg, game::Game& game, const std::string& id);

class StartTraining {
public:
    StartTraining(lib::GameGlobal& gg, game::Game& game) : gg_(gg), game_(game) {}
    ~StartTraining() { frames_.cancel(); }

    // None, and nothing shown, for an id outside the catalogue or a training the level has not unlocked.
    std::shared_ptr<lib::ModalDialogBox> open(const std::string& id);
    // The open dialog's per-frame refresh.
    void refresh();
    bool isOpen() const { return dialog_.has_value(); }

private:
    struct GainRow {
        std::string stat;
        std::int64_t gain = 0, value = -1, limit = -1;
        std::shared_ptr<platform::Text> text;
    };
    struct Dialog {
        std::string id;
        std::vector<GainRow> gains;
        std::shared_ptr<platform::Text> duration;
        std::int64_t durationShown = 0;
        game::Price priceShown;
        std::shared_ptr<lib::GameButton> start;
        lib::BoxLink box;
    };
    void forget();
    lib::CostList costOf(const game::Price& price) const;

    lib::GameGlobal& gg_;
    game::Game& game_;
    std::optional<Dialog> dialog_;
    platform::Subscription frames_;
    lib::Lifetime lifetime_;
};

} // namespace training
