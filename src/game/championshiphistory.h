#pragma once

#include "game/modelenv.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace game {

// The championships the player joined, one entry per series, as the player record uses them. A field of the
// record, made afresh with it, with its own file "championships_" + user id + ".json".
//
// An entry holds the championship last joined in its series (its record, `id`, `stats` "joined", "finished",
// "awarded" or "notJoined", `score`, `rank`, `num_people`) and what the series keeps across championships:
// `highestRank`, `maxScore` and `earned` (prize key -> total). A getter answers for an id only when the
// entry's `id` is that id; for any other id of the series it answers as for a championship never joined.
class ChampionshipHistory {
public:
    virtual ~ChampionshipHistory() = default;
    // True when the file was read.
    virtual bool load() = 0;
    // A copy of the map series -> entry.
    virtual nlohmann::json GetList() const = 0;

    virtual void Join(std::int64_t id, const nlohmann::json& record) = 0;
    virtual std::optional<nlohmann::json> GetInfo(std::int64_t id) const = 0;
    virtual void SetScore(std::int64_t id, std::int64_t score) = 0;
    // -1 when the entry is not this id's.
    virtual std::int64_t GetScore(std::int64_t id) const = 0;
    virtual void SetRank(std::int64_t id, std::int64_t rank, std::optional<std::int64_t> numPeople = {}) = 0;
    virtual std::int64_t GetRank(std::int64_t id) const = 0;
    virtual void SetStats(std::int64_t id, const std::string& stats) = 0;
    // "notJoined" when the entry is not this id's.
    virtual std::string GetStats(std::int64_t id) const = 0;
    // Adds every prize to the series' totals: numbers by their value, anything else (a glove) as 1.
    virtual void AddEarned(std::int64_t id, const nlohmann::json& prizes) = 0;
    // Each row's prizes to the totals and the state "awarded", in one write.
    virtual void Award(std::int64_t id, const nlohmann::json& rows) = 0;
};

// The history on its signed file, written after every change.
class ChampionshipHistoryMap final : public ChampionshipHistory {
public:
    static constexpr const char* kFilePrefix = "championships_";

    explicit ChampionshipHistoryMap(const ModelEnv& env) : env_(env) {}

    bool load() override;
    nlohmann::json GetList() const override { return entries_; }
    void Join(std::int64_t id, const nlohmann::json& record) override;
    std::optional<nlohmann::json> GetInfo(std::int64_t id) const override;
    void SetScore(std::int64_t id, std::int64_t score) override;
    std::int64_t GetScore(std::int64_t id) const override;
    void SetRank(std::int64_t id, std::int64_t rank, std::optional<std::int64_t> numPeople = {}) override;
    std::int64_t GetRank(std::int64_t id) const override;
    void SetStats(std::int64_t id, const std::string& stats) override;
    std::string GetStats(std::int64_t id) const override;
    void AddEarned(std::int64_t id, const nlohmann::json& prizes) override;
    void Award(std::int64_t id, const nlohmann::json& rows) override;

private:
    bool addEarned(std::int64_t id, const nlohmann::json& prizes);
    // The series entry when it is this id's.
    nlohmann::json* entryOf(std::int64_t id);
    const nlohmann::json* entryOf(std::int64_t id) const;
    std::int64_t field(std::int64_t id, const char* key) const;
    void save();

    const ModelEnv& env_;
    nlohmann::json entries_ = nlohmann::json::object();
};

} // namespace game
