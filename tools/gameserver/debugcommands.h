#pragma once

#include "gameserver/fighterpool.h"
#include "gameserver/gameserver.h"

#include <memory>

namespace gameserver {

// The commands that only a server started in its debug mode answers: "_debug_updatePlayerInfos" takes
// {"userIDs": [...], "infos": [...]} and puts each fighter record into the pool under its user id, beside
// the players' uploads. A server without them answers "system_invalid_request".
void registerDebugCommands(GameServer& server, const std::shared_ptr<FighterPool>& pool);

} // namespace gameserver
