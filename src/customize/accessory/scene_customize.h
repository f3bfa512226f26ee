#pragma once

#include "customize/accessory/customize.h"

#include <cstdint>
#include <functional>

namespace customize::accessory {

inline constexpr const char* kScene = "customize.accessory.scene_customize";

// What the tree is built from: the character's catalogue and asset table, its accessory set's name, the
// accessory database's entries and records made for the character, and the time.
struct TreeSource {
    const nlohmann::json* catalogue = nullptr; // ClientAccessory entries; none gives an empty tree
    const nlohmann::json* assets = nullptr;    // asset name -> placement
    std::string set;
    std::string imageDir = "data/image/char/";
    std::function<std::optional<nlohmann::json>(const std::string& id)> info;
    std::function<std::optional<nlohmann::json>(const std::string& id, const nlohmann::json& variation)>
        create;
    std::int64_t now = 0;
};

// Groups by kind, subgroups by type, in the order the catalogue first names them, accessories in catalogue
// order, and the time-sale group first while one of its sales has an end to come. Entries whose assets are
// not all there, or that the shop does not offer, are left out; names that would reach outside their
// folder count as missing.
std::shared_ptr<AccessoryTreeNode> buildTree(const TreeSource& source);

// Registers "customize.accessory.scene_customize".
void registerSceneCustomize(const Customize::Env& env);

} // namespace customize::accessory
