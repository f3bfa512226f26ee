#pragma once

// The final result of a finished championship. Until the results screen exists: a box that shows the
// package's prizes, pays them on OK and goes on through every championship still waiting.

#include "game/game.h"
#include "lib/gameglobal.h"
#include "lib/ui.h"

#include <functional>
#include <memory>
#include <optional>

namespace matchmaking::finalresult {

using NextChampionship = std::function<std::optional<game::ChampionshipPrizePackage>()>;

// Shows the package; OK pays it and opens the result of the next championship that `next` gives, and
// onDone runs once none waits. Gives the box it opened.
std::shared_ptr<lib::ModalDialogBox> open(lib::GameGlobal& gg, game::ChampionshipPrizePackage package,
                                          NextChampionship next, std::function<void()> onDone);

} // namespace matchmaking::finalresult
