#pragma once

#include "game/appearance.h"
#include "game/statnames.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace game {

// A fighter's fighting skills as a fight takes them: the trained values, the equipment bonus and the share
// lent by apprentices (and spare gloves), each by skill name.
struct FightingSkillSummary {
    StatValues self;
    StatValues bonus;
    StatValues apprentice;
    nlohmann::json toJson() const;
};

// The physical values: current values and equipment bonus.
struct PhysicalSummary {
    StatValues self;
    StatValues bonus;
    nlohmann::json toJson() const;
};

// One side of a fight.
struct FightParameters {
    nlohmann::json uid;
    std::int64_t _level = 1;
    std::vector<AppearanceData> team;
    FightingSkillSummary fightingSkills;
    PhysicalSummary physicalData;
    nlohmann::json ai; // a row of the tap-timing table
    std::int64_t _FPI = 0;
    std::set<std::string> receivedMoves; // the special-move trophies received
    // With "achievements": {"trophies": {id: {"received": true}}}.
    nlohmann::json toJson() const;
    // The record as toJson writes it, or as a battle mode hands one over; what is missing or of the wrong
    // type keeps its default.
    static FightParameters fromJson(const nlohmann::json& j);
};

// The tap-timing table: numbered rows "1", "2", ... (or a plain list), then named rows of other fighters.
// One of the numbered rows, each as likely, for a fraction in [0, 1); null when the table has none.
nlohmann::json drawNumberedTapTiming(const nlohmann::json& table, double fraction);

} // namespace game
