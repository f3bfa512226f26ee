/*
 * Registers the debug command that writes fighter records into the pool; its handler shares the
 * pool's ownership.
 */
#include "gameserver/debugcommands.h"

namespace gameserver {

void registerDebugCommands(GameServer& server, const std::shared_ptr<FighterPool>& pool) {
    server.registerCommand("_debug_updatePlayerInfos",
                           [pool](const CommandRequest& r) { return pool->debugUpdatePlayerInfos(r); });
}

} // namespace gameserver
