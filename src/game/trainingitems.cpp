/*
 * Turns a JSON catalogue into typed rows once, at construction, and derives level conditions and
 * fighter-specific offers from them. The stored rows keep the catalogue's own price and duration;
 * getTrainingList and getTrainingInfo fill separate results, applying the duration multiplier from
 * gameValues and the price from escalatedPrice at each call. A changed multiplier or stat value
 * therefore takes effect without rebuilding the object.
 */
#include "game/trainingitems.h"

#include "game/jsonfields.h"

namespace game {

namespace jf = jsonfields;

namespace {

// A training value that does not convert to an integer is left out of the row instead of failing
// the load.
TrainingRow parseRow(const std::string& id, const nlohmann::json& j) {
    TrainingRow row;
    row.id = id;
    row.unlockLevel = jf::integerOr(j, "unlockLevel", 1);
    if (auto p = j.find("price"); p != j.end()) row.price = Price::fromJson(*p);
    row.increaseModifier = jf::number(j, "increase modifier");
    row.durationMin = jf::numberOr(j, "durationMin", 0);
    row.durationSec = 60 * row.durationMin;
    if (auto t = j.find("training"); t != j.end() && t->is_object())
        for (const auto& [stat, v] : t->items())
            if (auto points = jf::toInteger(v)) row.training[stat] = *points;
    return row;
}

// The non-null "silent" keeps the row out of the service log, and "receive" makes
// TrophySet::unlock receive it in the same call that achieves it.
nlohmann::json unlockCondition(std::int64_t level) {
    return {{"condition", {{{{"operator", ">="}, {"operand", {"level", level}}}}}},
            {"WhenAchieved", "receive"},
            {"WhenReceived", "queueTraining"},
            {"silent", "x"}};
}

double multiplier(const nlohmann::json& gameValues) {
    return jf::numberOr(gameValues, "eve_durationMin_multiplier", 1);
}

} // namespace

nlohmann::json TrainingRow::toJson() const {
    nlohmann::json j = {{"unlockLevel", unlockLevel},
                        {"price", price.toJson()},
                        {"durationMin", jf::numberJson(durationMin)},
                        {"durationSec", jf::numberJson(durationSec)},
                        {"training", training}};
    if (increaseModifier) j["increase modifier"] = *increaseModifier;
    return j;
}

nlohmann::json TrainingOffer::toJson() const {
    return {{"unlockLevel", unlockLevel},
            {"durationSec", durationSec},
            {"price", price.toJson()},
            {"training", training}};
}

TrainingItems::TrainingItems(const nlohmann::json& catalogue) {
    if (!catalogue.is_object()) return;
    for (const auto& [id, j] : catalogue.items()) {
        if (!j.is_object()) continue;
        TrainingRow row = parseRow(id, j);
        // Reads the level before the row is moved into the map below.
        if (row.unlockLevel > 1) unlockConditions_[id] = unlockCondition(row.unlockLevel);
        rows_.emplace(id, std::move(row));
    }
}

const TrainingRow* TrainingItems::find(const std::string& id) const {
    auto it = rows_.find(id);
    return it == rows_.end() ? nullptr : &it->second;
}

// Sums current / points over the stats trained. With dollar 123, modifier 0.1, points 5 and a
// current value of 10, the sum is 2, the raw price 123 * 1.2 = 147.6, and the result 140 after
// rounding down to a multiple of ten.
Price escalatedPrice(const TrainingRow& row, const StatValues& current) {
    double sum = 0;
    int count = 0;
    for (const auto& [stat, points] : row.training) {
        // Also keeps the division below from dividing by zero.
        if (points <= 0) continue;
        auto it = current.find(stat);
        sum += static_cast<double>(it == current.end() ? 0 : it->second) / static_cast<double>(points);
        ++count;
    }
    // Without a modifier, a positive training value or a dollar price, this copy is returned
    // unrounded.
    Price price = row.price;
    if (row.increaseModifier && count > 0 && price.dollar)
        price.dollar =
            10 * jf::floorToInt(static_cast<double>(*price.dollar) * (1 + sum * *row.increaseModifier) / 10);
    return price;
}

std::map<std::string, TrainingOffer> TrainingItems::getTrainingList(const TrainingData& view,
                                                                    const nlohmann::json& gameValues) const {
    const double m = multiplier(gameValues);
    std::map<std::string, TrainingOffer> out;
    for (const auto& [id, row] : rows_)
        out[id] = {row.unlockLevel, jf::floorToInt(m * row.durationSec), escalatedPrice(row, view.current),
                   row.training};
    return out;
}

std::optional<TrainingRow> TrainingItems::getTrainingInfo(const TrainingData& view, const std::string& id,
                                                          const nlohmann::json& gameValues) const {
    const TrainingRow* row = find(id);
    if (!row) return std::nullopt;
    TrainingRow info = *row;
    // Scales the seconds only; durationMin in the returned copy stays the catalogue value.
    info.durationSec = static_cast<double>(jf::floorToInt(60 * multiplier(gameValues) * row->durationMin));
    info.price = escalatedPrice(*row, view.current);
    return info;
}

} // namespace game
