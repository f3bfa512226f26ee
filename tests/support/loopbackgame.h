#pragma once

#include "gameserver/gameserver.h"
#include "lib/gameserver.h"
#include "support/harness.h"

#include <memory>
#include <string>

namespace support {

// The loopback game server on an ephemeral port, with the keys of the harness's settings.
std::unique_ptr<gameserver::GameServer> startLoopbackGameServer(const Harness& h,
                                                                gameserver::Options options = {});

// Points a client at the server as the start-up would (its secure address too, since the loopback server
// speaks plain HTTP on both): client version 16 and a user id.
void configureClient(lib::GameServer& client, const gameserver::GameServer& server,
                     std::string_view uid = "Android_Test0001");
// The same for a loopback server on that host and port, of this process or another.
void configureClient(lib::GameServer& client, const std::string& host, int port, std::string_view uid);

} // namespace support
