#pragma once

#include "game/accessory.h"
#include "lib/util.h"

#include <nlohmann/json.hpp>

namespace game {

// What fighter records are made of besides their definitions.
struct CharacterSources {
    const AccessoryCatalogue& accessories;
    const nlohmann::json& touch;         // the tap-timing rows by name
    const nlohmann::json& nationalities; // the nationality codes
    lib::Rng& random;
};

// Fighter records from character definitions (key -> {"baseID", "name", "level", "fightingSkills",
// "physicalData", "accessories" [{"accessory", "variation"}], "reward", "cost", "ai", "nationality"}): the
// same keys, each a fighter {"name", "_level", "rank" 1, "nationality", "team" [{"id",
// "equippedAccessories"}], "fightingSkills" {"self", "bonus", "apprentice"}, "physicalData" {"self",
// "bonus"}, "_FPI", "ai", "cost"
// {"battlePoint"}, "reward"}. The look is the character's defaults with the listed items put on in turn; a
// definition without a nationality draws one. Every call makes new records.
nlohmann::json InitCharacters(const nlohmann::json& definitions, const CharacterSources& sources);

} // namespace game
