#pragma once

namespace lib {
class GameGlobal;
}
namespace game {
class Game;
}

namespace quest {

// The practice battle, started from the option menu: a free fight against the practice opponent that
// returns to the screen that started it ("fade2", 200 ms) with {fromTutorial = true}. Answers true.
//
// A stand-in until the quest mode and the battle launch exist: it keeps the return scene, marks the fight
// "Tutorial", starts the battle music and shows "quest.scene_practice_standin", which stands for the fight
// and closes as the fight would when touched or after a few seconds. It books nothing.
bool startBattleTutorial(lib::GameGlobal& gg, game::Game& game);

// Registers the stand-in fight's scene.
void registerPracticeStandIn(lib::GameGlobal& gg);

} // namespace quest
