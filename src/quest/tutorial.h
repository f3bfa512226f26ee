#pragma once

namespace lib {
class GameGlobal;
}
namespace game {
class Game;
}

namespace quest {

// The quest mode's introduction: two pages of text, then the practice battle.
void showTutorial(lib::GameGlobal& gg, game::Game& game);

// The practice battle: a free fight against the practice opponent, with no drinks, skip or continue, that
// pays nothing and returns to the screen that started it ("fade2", 200 ms) with {fromTutorial = true}.
// Answers true.
bool startBattleTutorial(lib::GameGlobal& gg, game::Game& game);

} // namespace quest
