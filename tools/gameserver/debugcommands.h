#pragma once

#include "gameserver/gameserver.h"

#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace gameserver {

// The commands that only a server started in its debug mode answers: "_debug_updatePlayerInfos" takes
// {"userIDs": [...], "infos": [...]} and keeps each fighter record as the player record of its user id, the
// pool the opponent lists are drawn from. A server without them answers "system_invalid_request".
class DebugPlayerPool {
public:
    CommandReply updatePlayerInfos(const CommandRequest& request);
    std::size_t size() const;
    // The fighter record kept for the user id (as text).
    std::optional<nlohmann::json> player(const std::string& userId) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, nlohmann::json> players_;
};

std::shared_ptr<DebugPlayerPool> registerDebugCommands(GameServer& server);

} // namespace gameserver
