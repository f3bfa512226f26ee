#pragma once

#include "game/game.h"
#include "lib/gameglobal.h"

#include <functional>

namespace friends {

// The slots-full question: YES or NO closes the box and then runs its callback, so exactly one runs; the
// back key does not close it.
void openNeedSpace(lib::GameGlobal& gg, game::Game& game, std::function<void()> onYes,
                   std::function<void()> onNo);

} // namespace friends
