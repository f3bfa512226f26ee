#pragma once

// The three dialogs that close the first tutorial once its first trophy is collected: what comes next, which
// screens open at which level, and where to go now.

#include "game/game.h"
#include "lib/gameglobal.h"

#include <functional>

namespace achievements {

// Opens the first dialog; each OK opens the next, and the third's OK calls onDone.
void showTutorial(lib::GameGlobal& gg, game::Game& game, std::function<void()> onDone = {});

// The "Lv." labels of an unlock: one per clause of its condition on "level", with the level it names.
std::vector<std::string> unlockLevels(game::Game& game, const std::string& unlockId);

} // namespace achievements
