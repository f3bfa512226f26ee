#pragma once

#include "lib/gameglobal.h"

#include <array>
#include <optional>
#include <string>

namespace customize {

inline constexpr const char* kSceneCustomizeTop = "customize.scene_customizetop";

// One banner row of the hub, top to bottom.
struct HubRow {
    const char* name;   // caption key
    const char* banner; // picture in data/image/business/
    const char* scene;
    const char* unlock; // tutorial step of the "UNLOCKED" badge
    bool limited;       // the time sale gives it the "LIMITEDTIME" badge
};
inline constexpr std::array<HubRow, 3> kHubRows{{
    {"Customize", "accessories_banner.png", "customize.accessory.scene_customize", "AccessoryUnlocked", true},
    {"Equipment", "equipment_banner.png", "customize.equipment.scene_equipment", "EquipmentUnlocked", false},
    {"Country", "flags_banner.png", "customize.nationality.scene_nationality", "NationalityUnlocked", false},
}};

// A row's badge: a running time sale first, then the row's unlock step, else none.
std::optional<std::string> hubNotice(bool limitedNow, bool unlocked);

// Registers "customize.scene_customizetop": the three banner rows with their badges, BACK leading home.
void registerSceneCustomizeTop(lib::GameGlobal& gg);

} // namespace customize
