#pragma once

#include "game/fighterrecord.h"
#include "game/statnames.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace game {

// A frozen copy of a fighter: as an apprentice it lends a share of each fighting skill to the player and
// costs upkeep at every business payment; as a snapshot (a friend's data) it only carries the values.
// Made only by MakeApprentice.
struct ApprenticeRecord {
    std::string name;
    std::string uid = "0"; // the one identity of an apprentice
    std::int64_t upkeep = 0;
    StatNumbers fightingSkills; // own values; the fighter's bonus and apprentice parts are not copied
    StatNumbers physicalData;
    bool IamAnApprentice = true;
    bool active = true;
    nlohmann::json team = nlohmann::json::array();
    nlohmann::json _level; // as the fighter had it; null when it had none
    std::optional<std::int64_t> sellingPrice;
    // The battle-type code of the fight that won it, set on recruit offers; never saved.
    std::optional<std::string> battleType;

    // The fighter-record form, {"fightingSkills": {"self", "bonus", "apprentice"}, ...}.
    nlohmann::json toJson() const;
    // What the roster file keeps of it: no upkeep, activity, kind or battle type, which are derived anew.
    nlohmann::json saveForm() const;
};

// Per fighting skill, floor(own value x ApprenticeAccumlationRate): what an active apprentice lends.
StatValues GetEffectiveValue(const ApprenticeRecord& apprentice, const nlohmann::json& gameValues);
// The same of any fighter record with own skill values (a friend's data, an opponent).
StatValues GetEffectiveValue(const nlohmann::json& fighter, const nlohmann::json& gameValues);
// The sum of the lent values: an apprentice's strength, by which the roster compares and orders.
std::int64_t GetFPI(const ApprenticeRecord& apprentice, const nlohmann::json& gameValues);
std::int64_t GetFPI(const nlohmann::json& fighter, const nlohmann::json& gameValues);

// Upkeep and selling price follow the tuning values at the moment the record is made. Missing skill values
// count 0.
ApprenticeRecord MakeApprentice(const nlohmann::json& fighter, const nlohmann::json& gameValues,
                                bool isApprentice = true);

} // namespace game
