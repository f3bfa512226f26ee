#pragma once

#include "lib/gameserver.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace game {

// The opponent client of the game server, as far as the player record and the facade reach it.
class Opponents {
public:
    using RequestId = lib::GameServer::RequestId;
    // A list of opponent records; none on failure.
    using ListCallback = std::function<void(const std::optional<nlohmann::json>& list)>;
    using RecordCallback = std::function<void(const std::optional<nlohmann::json>& record)>;

    virtual ~Opponents() = default;
    // Forgets the opponents it holds.
    virtual void ClearCache() = 0;
    // The opponent records of those user ids, from the cache or the game server.
    virtual void GetOpponentsByUIDs(const std::vector<nlohmann::json>& uids, ListCallback callback) = 0;
    // filter: {battleType, level, levelOffset, range, bOnlyRivals, rivals, filterIndex, championshipID,
    // myScore, sortType, _FPI}. None when nothing was sent.
    virtual std::optional<RequestId> GetOpponentList(nlohmann::json filter, ListCallback callback) = 0;
    // One fighter by the player ID that other players see; none on failure or for nobody.
    virtual std::optional<RequestId> GetOpponentByPlayerID(const std::string& playerID,
                                                           const std::string& battleType,
                                                           RecordCallback callback) = 0;
};

// Until the opponent client exists: nothing cached and no server to ask, unless a test scripts an answer.
class OpponentsStandIn final : public Opponents {
public:
    void ClearCache() override { ++clears; }
    void GetOpponentsByUIDs(const std::vector<nlohmann::json>& uids, ListCallback callback) override {
        asked.push_back(uids);
        if (callback) callback(answer);
    }
    std::optional<RequestId> GetOpponentList(nlohmann::json filter, ListCallback callback) override {
        filters.push_back(std::move(filter));
        if (callback) callback(answer);
        return std::nullopt;
    }
    std::optional<RequestId> GetOpponentByPlayerID(const std::string& playerID, const std::string&,
                                                   RecordCallback callback) override {
        playerIDs.push_back(playerID);
        if (callback) callback(record);
        return std::nullopt;
    }
    int clears = 0;
    std::optional<nlohmann::json> answer;
    std::optional<nlohmann::json> record;
    std::vector<std::vector<nlohmann::json>> asked;
    std::vector<nlohmann::json> filters;
    std::vector<std::string> playerIDs;
};

} // namespace game
