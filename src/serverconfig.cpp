/*
 * Gives the game-server client its address and version, the latter even when no host is
 * configured.
 */
#include "serverconfig.h"

#include "version_number.h"

namespace app {

std::string clientVersionName() {
    return "1.016." + std::to_string(kBuildNumber);
}

void ConfigureGameServer(lib::GameServer& server, const platform::Settings& settings) {
    const auto host = settings.text("gameServerHost");
    // Without a host the address stays untouched and the port setting is ignored.
    if (host)
        server.setServerAddress(*host, settings.port("gameServerPort").value_or(80),
                                settings.text("gameServerSecureUrl"));
    server.setClientVersion(kClientVersionNumber, clientVersionName());
}

} // namespace app
