#pragma once

#include "gameserver/gameserver.h"
#include "lib/gameserver.h"
#include "support/harness.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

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

// "cmd=COMMAND@16&userid=UID&data=DATA" with the key's signature, as the game posts it.
std::string signedRequest(const std::string& command, const std::string& uid, const std::string& data,
                          const std::string& key);
// The messages of a reply, each [name, value], when its signature holds.
std::optional<std::vector<nlohmann::json>> verifiedLines(const std::string& body, const std::string& key);

// The record the game makes of a Google purchase of "goldbarsx120_20" (120 gold and 20 bonus) with that order
// id, signed by the stand-in store with the key.
nlohmann::json googleReceiptRecord(const std::string& order, const std::string& key);

} // namespace support
