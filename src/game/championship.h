#pragma once

#include "game/modelenv.h"
#include "lib/gameserver.h"
#include "lib/lifetime.h"
#include "platform/handle.h"

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace game {

// Championship ids are series x 10^7 + edition; a series is one kind of championship held again and again.
std::int64_t GetSeriesID(std::int64_t championshipId);
// A championship id as lists and files carry it: a whole number, or its digits as text.
std::optional<std::int64_t> championshipId(const nlohmann::json& value);

// The championship client of the game server: the list (kept 300 s), joining, posting a score, the rank a
// score would have, and the final results. The list's end times ("expire") are whole seconds of the model's
// clock. Answers come through the callbacks, once.
class ChampionshipClient {
public:
    using ListCallback = std::function<void(const std::optional<nlohmann::json>& list)>;
    using Done = std::function<void(bool ok)>;

    virtual ~ChampionshipClient() = default;
    // filter: {level, FPI, rank, joined: [championship id]}; none on failure or a locked account.
    virtual void GetList(const nlohmann::json& filter, ListCallback callback) = 0;
    // The rank of the score; -1 on failure or a locked account.
    virtual void GetRank(std::int64_t score, std::int64_t id,
                         std::function<void(std::int64_t rank)> callback) = 0;
    // False at once for an expired championship.
    virtual void Join(std::int64_t id, Done callback) = 0;
    // False (at once, and through the callback when given) for a score below 0 or an expired championship.
    virtual bool PostBattleResult(std::int64_t id, std::int64_t score, Done callback = {}) = 0;
    // "chGetRankAndScores": per id {"championshipID", "rank", "num_people", "score"}; none on failure or for
    // no id.
    virtual void GetFinalResult(const std::vector<std::int64_t>& ids, ListCallback callback) = 0;
    // The entry fee {dollar, gold} of that championship in the last list received.
    virtual std::optional<nlohmann::json> GetFee(std::int64_t id) const = 0;
    // True when the last list received lacks it or it ended more than 60 s ago.
    virtual bool checkIfExpired(std::int64_t id) const = 0;
    virtual void ClearCache() = 0;
};

// What the championship client stands on; everything here outlives it.
struct ChampionshipEnv {
    const ModelEnv& model;
    lib::GameServer& server;
};

class ChampionshipServerClient final : public ChampionshipClient {
public:
    static constexpr std::int64_t kCacheSeconds = 300;
    static constexpr std::int64_t kExpiryGraceSeconds = 60;

    // Registers the handlers of "CHAMPIONSHIPLIST", "CHAMPIONSHIPRESULTS" and "CHAMPIONSHIPRANK".
    explicit ChampionshipServerClient(ChampionshipEnv env);

    void GetList(const nlohmann::json& filter, ListCallback callback) override;
    void GetRank(std::int64_t score, std::int64_t id,
                 std::function<void(std::int64_t rank)> callback) override;
    void Join(std::int64_t id, Done callback) override;
    bool PostBattleResult(std::int64_t id, std::int64_t score, Done callback = {}) override;
    void GetFinalResult(const std::vector<std::int64_t>& ids, ListCallback callback) override;
    std::optional<nlohmann::json> GetFee(std::int64_t id) const override;
    bool checkIfExpired(std::int64_t id) const override;
    void ClearCache() override;

private:
    std::int64_t now() const { return env_.model.clock.GetCurrentTime(); }
    bool locked() const;
    void send(const char* command, const nlohmann::json& data, std::function<void(bool ok)> answer);
    const nlohmann::json* find(std::int64_t id) const;
    void updateScore(std::int64_t id, std::int64_t score, Done callback);

    ChampionshipEnv env_;
    // What the replies carried, each taken by the request whose reply it came with.
    std::optional<nlohmann::json> listMessage_;
    std::optional<nlohmann::json> resultsMessage_;
    std::optional<nlohmann::json> rankMessage_;
    // The last list received, converted; the cache is that list while it is young.
    nlohmann::json lastList_;
    std::optional<std::int64_t> cachedAt_;
    std::vector<platform::Subscription> handlers_;
    lib::Lifetime lifetime_;
};

} // namespace game
