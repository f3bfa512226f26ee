#pragma once

#include "game/game.h"
#include "lib/gameglobal.h"
#include "lib/ui.h"

#include <memory>
#include <string>

// The limit-break dialog: what the next step of a physical value's limit break raises, from which level it
// is sold and for how many dollars; Train buys it.
namespace training::limitbreak {

// Always opens.
std::shared_ptr<lib::ModalDialogBox> open(lib::GameGlobal& gg, game::Game& game, const std::string& name);

// Buys the next step; short of dollars through the dollar shop, which buys it again after a purchase. A
// purchase raises "UpgradedTraining" and fires the tutorial step "1stUpgradedTraining".
void buy(lib::GameGlobal& gg, game::Game& game, const std::string& name);

} // namespace training::limitbreak
