#pragma once

#include "game/modelenv.h"

#include <nlohmann/json.hpp>

namespace game {

// The championships the player joined, one entry per series, as the player record uses them. A field of the
// record, made afresh with it, with its own file "championships_" + user id + ".json".
class ChampionshipHistory {
public:
    virtual ~ChampionshipHistory() = default;
    virtual void load() = 0;
    // A copy of the map series -> entry.
    virtual nlohmann::json GetList() const = 0;
};

// Until the history exists: what the file holds is kept as it is.
class ChampionshipHistoryStandIn final : public ChampionshipHistory {
public:
    explicit ChampionshipHistoryStandIn(const ModelEnv* env = nullptr) : env_(env) {}

    void load() override {
        if (!env_) return;
        if (auto stored = loadUserFile(*env_, "championships_")) entries_ = std::move(*stored);
    }
    nlohmann::json GetList() const override { return entries_; }

private:
    const ModelEnv* env_;
    nlohmann::json entries_ = nlohmann::json::object();
};

} // namespace game
