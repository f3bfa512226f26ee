#pragma once

#include "lib/gameserver.h"
#include "platform/settings.h"

#include <string>

namespace app {

// The version every request carries.
inline constexpr int kClientVersionNumber = 16;
std::string clientVersionName();

// Points the client at the game server of the build settings ("gameServerHost", "gameServerPort" and,
// optionally, "gameServerSecureUrl") and gives it the client version.
void ConfigureGameServer(lib::GameServer& server, const platform::Settings& settings);

} // namespace app
