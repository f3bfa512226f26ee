// The login bonus, the model's two timers and the pop-up hold. Stand-ins until those rules are built.

#include "game/game.h"

namespace game {

void Game::suppressPopUp(bool flag) {
    suppressPopUp_ = flag;
}

} // namespace game
