/*
 * Turns the rows of the growth table into lookups between experience and level. The constructor
 * reads the rows in order, and a level's number is its place in that order, counted from 1. The
 * other methods rest on each row's exp being the total at which its level ends, so these totals
 * must rise from row to row. The progress lookup combines the level search with the start of the
 * next level.
 */
#include "game/playergrowth.h"

#include "game/jsonfields.h"

#include <algorithm>

namespace game {

namespace jf = jsonfields;

nlohmann::json GrowthRow::toJson() const {
    return {{"exp", exp},
            {"dExp", dExp},
            {"energy", jf::numberJson(energy)},
            {"battlepoint", jf::numberJson(battlepoint)},
            {"expTarget_Low", jf::numberJson(expTarget_Low)},
            {"expTarget_Mid", jf::numberJson(expTarget_Mid)},
            {"expTarget_High", jf::numberJson(expTarget_High)},
            {"expTarget_Min", jf::numberJson(expTarget_Min)}};
}

// Anything but an array leaves the table empty. Missing numbers become 0, but missing experience
// targets become 1.
PlayerGrowth::PlayerGrowth(const nlohmann::json& rows) {
    if (!rows.is_array()) return;
    for (const auto& j : rows) {
        GrowthRow r;
        r.exp = jf::integerOr(j, "exp", 0);
        r.dExp = jf::integerOr(j, "dExp", 0);
        r.energy = jf::numberOr(j, "energy", 0);
        r.battlepoint = jf::numberOr(j, "battlepoint", 0);
        r.expTarget_Low = jf::numberOr(j, "expTarget_Low", 1);
        r.expTarget_Mid = jf::numberOr(j, "expTarget_Mid", 1);
        r.expTarget_High = jf::numberOr(j, "expTarget_High", 1);
        r.expTarget_Min = jf::numberOr(j, "expTarget_Min", 1);
        rows_.push_back(r);
    }
}

const GrowthRow* PlayerGrowth::GetParams(std::int64_t level) const {
    if (level < 1 || level > highestLevel()) return nullptr;
    return &rows_[static_cast<std::size_t>(level - 1)];
}

// A level begins where the one before it ends, so level 3 reads the second row, at index 1. Levels
// beyond the table use the last row.
std::int64_t PlayerGrowth::GetBaseExpFromLevel(std::int64_t level) const {
    if (level <= 1 || rows_.empty()) return 0;
    return rows_[static_cast<std::size_t>(std::min(level - 1, highestLevel()) - 1)].exp;
}

// With ends at 100, 300 and 600, a total of 99 is level 1, 100 is level 2, and 300 or more stays
// at level 3.
std::int64_t PlayerGrowth::GetLevelFromExp(std::int64_t exp) const {
    std::int64_t level = 1;
    while (level < highestLevel() && rows_[static_cast<std::size_t>(level - 1)].exp <= exp)
        ++level;
    return level;
}

// The last level begins at the end of the last but one, so those same rows give 300.
std::int64_t PlayerGrowth::GetMaximumExp() const {
    return rows_.size() < 2 ? 0 : rows_[rows_.size() - 2].exp;
}

ExpProgress PlayerGrowth::GetExpProgress(std::int64_t exp) const {
    ExpProgress p;
    p.level = GetLevelFromExp(exp);
    // The last level leads nowhere: its bar is full.
    if (!rows_.empty() && p.level >= highestLevel()) {
        p.expToNextRatio = 1;
        return p;
    }
    const GrowthRow* row = GetParams(p.level);
    const std::int64_t span = row ? row->dExp : 0;
    p.expToNext = std::max<std::int64_t>(0, GetBaseExpFromLevel(p.level + 1) - exp);
    if (span > 0) {
        // Capping at the span keeps the ratio from falling below 0. With a level from 100 to 300,
        // a total of 150 needs 150 more, and the ratio is 1 - 150 / 200 = 0.25.
        p.expToNext = std::min(p.expToNext, span);
        p.expToNextRatio = 1 - static_cast<double>(p.expToNext) / static_cast<double>(span);
    }
    return p;
}

} // namespace game
