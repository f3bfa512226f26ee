#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace game {

// The opponent client of the game server, as far as the player record reaches it.
class Opponents {
public:
    // A list of opponent records; none on failure.
    using ListCallback = std::function<void(const std::optional<nlohmann::json>& list)>;

    virtual ~Opponents() = default;
    // Forgets the opponents it holds.
    virtual void ClearCache() = 0;
    // The opponent records of those user ids, from the cache or the game server.
    virtual void GetOpponentsByUIDs(const std::vector<nlohmann::json>& uids, ListCallback callback) = 0;
};

// Until the opponent client exists: nothing cached and no server to ask, unless a test scripts an answer.
class OpponentsStandIn final : public Opponents {
public:
    void ClearCache() override { ++clears; }
    void GetOpponentsByUIDs(const std::vector<nlohmann::json>& uids, ListCallback callback) override {
        asked.push_back(uids);
        if (callback) callback(answer);
    }
    int clears = 0;
    std::optional<nlohmann::json> answer;
    std::vector<std::vector<nlohmann::json>> asked;
};

} // namespace game
