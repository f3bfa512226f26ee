#include "support/loopbackgame.h"

#include <cstdlib>

namespace support {

std::unique_ptr<gameserver::GameServer> startLoopbackGameServer(const Harness& h,
                                                                gameserver::Options options) {
    auto keys = gameserver::keysFrom(h.settings());
    if (!keys) std::abort();
    options.keys = *keys;
    auto server = gameserver::GameServer::start(std::move(options));
    if (!server) std::abort();
    return server;
}

void configureClient(lib::GameServer& client, const gameserver::GameServer& server, std::string_view uid) {
    configureClient(client, server.host(), server.port(), uid);
}

void configureClient(lib::GameServer& client, const std::string& host, int port, std::string_view uid) {
    client.setServerAddress(host, port, "http://" + host + ":" + std::to_string(port));
    client.setClientVersion(16, "1.016.159627");
    client.setUserID(uid);
}

} // namespace support
