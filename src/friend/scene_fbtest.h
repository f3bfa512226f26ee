#pragma once

#include "friend/friendlistview.h"
#include "game/game.h"
#include "lib/gameglobal.h"

namespace friends {

inline constexpr const char* kFbTestScene = "friend.scene_fbtest";

// Registers "friend.scene_fbtest", the simulator's debug view of the friend ranking with a LOGOUT button;
// its footer's BACK leads to the debug menu.
void registerSceneFbTest(lib::GameGlobal& gg, game::Game& game, FriendListView::OpenCard openCard);

} // namespace friends
