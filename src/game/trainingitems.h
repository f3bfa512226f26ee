#pragma once

#include "game/price.h"
#include "game/statnames.h"
#include "game/training.h"

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace game {

// A row of the training catalogue.
struct TrainingRow {
    std::string id;
    std::int64_t unlockLevel = 1;
    Price price;
    std::optional<double> increaseModifier; // how strongly the dollar price rises with the trained values
    double durationMin = 0;
    double durationSec = 0;
    StatValues training; // points over the whole duration, per physical value
    nlohmann::json toJson() const;
};

// A training as the training screen offers it, priced for the fighter.
struct TrainingOffer {
    std::int64_t unlockLevel = 1;
    std::int64_t durationSec = 0;
    Price price;
    StatValues training;
    nlohmann::json toJson() const;
};

// The training catalogue, prepared once: priced offers and the conditions that unlock trainings by level.
class TrainingItems {
public:
    explicit TrainingItems(const nlohmann::json& catalogue);

    // Trophy rows keyed by training id, for every training above level 1.
    const nlohmann::json& getTrainingUnlockConditions() const { return unlockConditions_; }
    std::map<std::string, TrainingOffer> getTrainingList(const TrainingData& view,
                                                         const nlohmann::json& gameValues) const;
    std::optional<TrainingRow> getTrainingInfo(const TrainingData& view, const std::string& id,
                                               const nlohmann::json& gameValues) const;

    const TrainingRow* find(const std::string& id) const;
    const std::map<std::string, TrainingRow>& rows() const { return rows_; }

private:
    std::map<std::string, TrainingRow> rows_;
    nlohmann::json unlockConditions_ = nlohmann::json::object();
};

// The dollar price grows with how many times over the fighter already holds what the training gives;
// a gold price never does.
Price escalatedPrice(const TrainingRow& row, const StatValues& current);

} // namespace game
