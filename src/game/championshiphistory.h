#pragma once

#include "game/jsonfields.h"
#include "game/modelenv.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace game {

// The championships the player joined, one entry per series, as the player record uses them. A field of the
// record, made afresh with it, with its own file "championships_" + user id + ".json". Every setter acts only
// when the series' entry is that championship's, and writes the file.
class ChampionshipHistory {
public:
    virtual ~ChampionshipHistory() = default;
    virtual void load() = 0;
    // A copy of the map series -> entry.
    virtual nlohmann::json GetList() const = 0;

    // The series' entry becomes a copy of the record, "joined" with score 0; the series' best rank, best
    // score and earnings carry over.
    virtual void Join(std::int64_t id, const nlohmann::json& record) = 0;
    virtual std::optional<nlohmann::json> GetInfo(std::int64_t id) const = 0;
    virtual void SetScore(std::int64_t id, std::int64_t score) = 0;
    // -1 when there is none.
    virtual std::int64_t GetScore(std::int64_t id) const = 0;
    virtual void SetRank(std::int64_t id, std::int64_t rank, std::optional<std::int64_t> people) = 0;
    virtual std::int64_t GetRank(std::int64_t id) const = 0;
    virtual void SetStats(std::int64_t id, const std::string& stats) = 0;
    // "notJoined" when there is none.
    virtual std::string GetStats(std::int64_t id) const = 0;
    // Numbers add up; any other prize counts 1.
    virtual void AddEarned(std::int64_t id, const nlohmann::json& prizes) = 0;
};

// Until the history is built: the entries in memory and in their file, without the older files' forms.
class ChampionshipHistoryStandIn final : public ChampionshipHistory {
public:
    explicit ChampionshipHistoryStandIn(const ModelEnv* env = nullptr) : env_(env) {}

    static std::string series(std::int64_t id) { return std::to_string(id / 10000000); }

    void load() override {
        if (!env_) return;
        if (auto stored = loadUserFile(*env_, kPrefix); stored && stored->is_object())
            entries_ = std::move(*stored);
    }
    nlohmann::json GetList() const override { return entries_; }

    void Join(std::int64_t id, const nlohmann::json& record) override {
        nlohmann::json entry = record.is_object() ? record : nlohmann::json::object();
        const nlohmann::json before = entries_.value(series(id), nlohmann::json::object());
        entry["earned"] = nlohmann::json::object();
        for (const char* kept : {"highestRank", "maxScore", "earned"})
            if (const auto* v = jsonfields::find(before, kept)) entry[kept] = *v;
        entry["id"] = id;
        entry["stats"] = "joined";
        entry["score"] = 0;
        entries_[series(id)] = std::move(entry);
        save();
    }
    std::optional<nlohmann::json> GetInfo(std::int64_t id) const override {
        const nlohmann::json* e = entry(id);
        return e ? std::optional<nlohmann::json>(*e) : std::nullopt;
    }
    void SetScore(std::int64_t id, std::int64_t score) override {
        change(id, [score](nlohmann::json& e) {
            e["score"] = score;
            if (jsonfields::integerOr(e, "maxScore", INT64_MIN) < score) e["maxScore"] = score;
        });
    }
    std::int64_t GetScore(std::int64_t id) const override { return number(id, "score"); }
    void SetRank(std::int64_t id, std::int64_t rank, std::optional<std::int64_t> people) override {
        change(id, [&](nlohmann::json& e) {
            e["rank"] = rank;
            if (people) e["num_people"] = *people;
            if (rank > 0 && jsonfields::integerOr(e, "highestRank", INT64_MAX) > rank)
                e["highestRank"] = rank;
        });
    }
    std::int64_t GetRank(std::int64_t id) const override { return number(id, "rank"); }
    void SetStats(std::int64_t id, const std::string& stats) override {
        change(id, [&](nlohmann::json& e) { e["stats"] = stats; });
    }
    std::string GetStats(std::int64_t id) const override {
        const nlohmann::json* e = entry(id);
        return e ? jsonfields::text(*e, "stats").value_or("notJoined") : "notJoined";
    }
    void AddEarned(std::int64_t id, const nlohmann::json& prizes) override {
        if (!prizes.is_object()) return;
        change(id, [&](nlohmann::json& e) {
            nlohmann::json& earned = e["earned"];
            if (!earned.is_object()) earned = nlohmann::json::object();
            for (const auto& [key, value] : prizes.items())
                earned[key] = jsonfields::numberJson(jsonfields::numberOr(earned, key, 0) +
                                                     (value.is_number() ? value.get<double>() : 1));
        });
    }

private:
    static constexpr const char* kPrefix = "championships_";

    const nlohmann::json* entry(std::int64_t id) const {
        const nlohmann::json* e = jsonfields::find(entries_, series(id));
        return e && jsonfields::integer(*e, "id") == id ? e : nullptr;
    }
    std::int64_t number(std::int64_t id, const char* key) const {
        const nlohmann::json* e = entry(id);
        return e ? jsonfields::integerOr(*e, key, -1) : -1;
    }
    template <class Change>
    void change(std::int64_t id, const Change& apply) {
        if (!entry(id)) return;
        apply(entries_[series(id)]);
        save();
    }
    void save() const {
        if (env_) saveUserFile(*env_, kPrefix, entries_);
    }

    const ModelEnv* env_;
    nlohmann::json entries_ = nlohmann::json::object();
};

} // namespace game
