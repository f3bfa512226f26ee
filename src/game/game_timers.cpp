// The model's 15-second tick and the pop-up hold. The tick looks for finished championships; the login
// bonus is not counted yet.

#include "game/game.h"

namespace game {

void Game::suppressPopUp(bool flag) {
    suppressPopUp_ = flag;
}

void Game::startTimers() {
    LoginTick();
    loginTick_ = gg_.engine.timers().performWithDelay(
        kLoginTickMs, [this] { LoginTick(); }, 0);
}

void Game::LoginTick() {
    if (suppressPopUp_) return;
    CheckFinishedChampionships();
}

} // namespace game
