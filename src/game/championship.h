#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

namespace game {

// The championship client of the game server, as far as the player record reaches it.
class ChampionshipClient {
public:
    // A list of championships or of final results; none on failure.
    using ListCallback = std::function<void(const std::optional<nlohmann::json>& list)>;

    virtual ~ChampionshipClient() = default;
    // "chGetList" with the filter {"level", "FPI", "rank", "joined"}: the open championships.
    virtual void GetList(const nlohmann::json& filter, ListCallback callback) = 0;
    // "chGetRankByScore": the rank of the score, -1 on failure.
    virtual void GetRank(std::int64_t score, std::int64_t id,
                         std::function<void(std::int64_t rank)> callback) = 0;
    // "chGetRankAndScores": per id {"championshipID", "rank", "num_people", "score"}.
    virtual void GetFinalResult(const std::vector<std::int64_t>& ids, ListCallback callback) = 0;
    // "chUpdateScore" with a battle's new score; false when nothing was sent.
    virtual bool PostBattleResult(std::int64_t id, std::int64_t score,
                                  std::function<void(bool)> callback = {}) = 0;
    // Forgets the fetched list.
    virtual void ClearCache() = 0;
};

// Until the client exists: no server to ask; every answer is a failure unless a test scripts one.
class ChampionshipClientStandIn final : public ChampionshipClient {
public:
    void GetList(const nlohmann::json& filter, ListCallback callback) override {
        filters.push_back(filter);
        if (callback) callback(list);
    }
    void GetRank(std::int64_t score, std::int64_t, std::function<void(std::int64_t)> callback) override {
        rankAsked.push_back(score);
        if (callback) callback(rank);
    }
    void GetFinalResult(const std::vector<std::int64_t>& ids, ListCallback callback) override {
        resultsAsked.push_back(ids);
        if (callback) callback(results);
    }

    bool PostBattleResult(std::int64_t id, std::int64_t score, std::function<void(bool)> callback) override {
        posted.emplace_back(id, score);
        if (callback) callback(true);
        return true;
    }
    void ClearCache() override { ++clears; }

    std::optional<nlohmann::json> list;
    std::int64_t rank = -1;
    std::vector<std::pair<std::int64_t, std::int64_t>> posted;
    int clears = 0;
    std::optional<nlohmann::json> results;
    std::vector<nlohmann::json> filters;
    std::vector<std::int64_t> rankAsked;
    std::vector<std::vector<std::int64_t>> resultsAsked;
};

} // namespace game
