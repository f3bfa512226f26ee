#pragma once

#include "game/game.h"
#include "lib/gameglobal.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace customize::equipment {

inline constexpr const char* kScene = "customize.equipment.scene_equipment";

struct Tab {
    const char* caption;
    std::array<std::string_view, 2> grades; // empty: every grade
};
inline constexpr std::array<Tab, 5> kTabs{{
    {"All", {}},
    {"Legendary", {"srare", "srare+"}},
    {"Signature", {"rare", "rare+"}},
    {"Pro", {"uncommon", "uncommon+"}},
    {"Training", {"common", "common+"}},
}};

// Whether tab `tab` (from 1) shows a glove of that rarity.
bool tabShows(int tab, const std::optional<std::string>& rarity);
// What selling a glove of that dollar price pays: the whole part of an eighth.
std::int64_t sellPrice(double dollarPrice);

// Registers "customize.equipment.scene_equipment": the rare gloves by rarity tab, with the worn and
// apprentice marks, equip, unequip and sell. The tab chosen last stays chosen for the rest of the run.
void registerSceneEquipment(lib::GameGlobal& gg, game::Game& game);

} // namespace customize::equipment
