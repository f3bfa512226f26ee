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

// Points a client at the server as the start-up would: client version 16 and a user id.
void configureClient(lib::GameServer& client, const gameserver::GameServer& server,
                     std::string_view uid = "Android_Test0001");

// A loopback server and a client of its own pointed at it.
struct LoopbackClient {
    explicit LoopbackClient(Harness& h, std::string_view uid = "Android_Test0001");
    // Runs frames until no request waits or is in flight.
    void settle(Harness& h);

    std::unique_ptr<gameserver::GameServer> server;
    lib::Console console;
    lib::GameServer client;
};

} // namespace support
