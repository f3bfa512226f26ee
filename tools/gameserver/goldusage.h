#pragma once

#include "gameserver/gameserver.h"

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace gameserver {

// The changes of gold the players report ("guAddUsage" {pid, name, amount_free, amount_real}), kept per
// player in arrival order in the server's storage. A change sent again (its answer was lost) is answered "ok"
// and kept once: it is known by its pid with the same name and amounts. Bounded: the oldest changes, and the
// player seen first, go first.
class GoldUsageBoard {
public:
    static constexpr std::size_t kUsagesKept = 1000;
    static constexpr std::size_t kPlayersKept = 1000;
    static constexpr std::size_t kNameBytes = 256;

    explicit GoldUsageBoard(std::shared_ptr<Storage> storage = memoryStorage());

    static const std::vector<std::string>& commands();
    CommandReply run(const CommandRequest& request);

    // The user's changes, oldest first.
    std::vector<nlohmann::json> usages(const std::string& userId) const;

private:
    CommandReply addUsage(const CommandRequest& r);

    std::shared_ptr<Storage> storage_;
};

std::shared_ptr<GoldUsageBoard> registerGoldUsage(GameServer& server);

} // namespace gameserver
