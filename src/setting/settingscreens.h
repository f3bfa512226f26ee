#pragma once

namespace lib {
class GameGlobal;
}
namespace game {
class Game;
}

namespace setting {

// Registers the side screens of the option menu (and the practice fight it starts) with the scene manager,
// for the life of the app.
void registerSettingScreens(lib::GameGlobal& gg, game::Game& game);

} // namespace setting
