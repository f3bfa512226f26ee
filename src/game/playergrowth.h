#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

namespace game {

// Row L of the growth table describes level L.
struct GrowthRow {
    std::int64_t exp = 0;  // total experience at which the level ends
    std::int64_t dExp = 0; // the level's span
    double energy = 0;     // base of the energy meter
    double battlepoint = 0;
    double expTarget_Low = 1;
    double expTarget_Mid = 1;
    double expTarget_High = 1;
    double expTarget_Min = 1;
    nlohmann::json toJson() const;
};

// Where an experience total stands: the level, what the next level still needs, and the share of the
// level already made (0 to 1).
struct ExpProgress {
    std::int64_t level = 1;
    std::int64_t expToNext = 0;
    double expToNextRatio = 0;
};

// The growth table and its lookups.
class PlayerGrowth {
public:
    explicit PlayerGrowth(const nlohmann::json& rows);

    // None beyond the table.
    const GrowthRow* GetParams(std::int64_t level) const;
    // The experience at which the level begins.
    std::int64_t GetBaseExpFromLevel(std::int64_t level) const;
    // The first level whose exp exceeds the experience, capped at the highest level.
    std::int64_t GetLevelFromExp(std::int64_t exp) const;
    // The experience at which the last level begins; experience never goes past it.
    std::int64_t GetMaximumExp() const;
    // Never negative, the ratio never above 1, also for experience past the cap.
    ExpProgress GetExpProgress(std::int64_t exp) const;
    std::int64_t highestLevel() const { return static_cast<std::int64_t>(rows_.size()); }

private:
    std::vector<GrowthRow> rows_;
};

} // namespace game
