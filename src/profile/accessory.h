#pragma once

// Names and star rows of rare gloves: the display name built from the glove's rarity, its strongest booster
// and its base name.

#include "lib/gameglobal.h"
#include "platform/display.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace profile {

struct AccessoryNameOptions {
    bool skillname = true; // false leaves the booster word out
};

// The booster of the glove that its name tells: the largest of the skills, the physical values and the
// multipliers (each worth 200 x (multiplier - 1)), the first in that order among equals.
std::string strongestBooster(const nlohmann::json& accessory);

// "Unknown" for a glove without one of the eight grades, or of a base character without an accessory set.
std::string GetAccessoryName(lib::GameGlobal& gg, const nlohmann::json& baseId,
                             const nlohmann::json& accessory, AccessoryNameOptions options = {});

// One star per star of the rarity, side by side from the left; an empty row for a rarity not in the table;
// none for an accessory without a rarity.
std::shared_ptr<platform::Group> GetAccessoryStars(lib::GameGlobal& gg, const nlohmann::json& accessory);

} // namespace profile
