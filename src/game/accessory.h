#pragma once

#include "game/trophy.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace game {

// What the accessory database's sale and lock tests read of the player.
struct AccessoryBuyer {
    const TrophyPlayer& player;
    const TrophySet& achievements;
    const std::vector<nlohmann::json>& worn; // the fighter's worn accessories
    nlohmann::json characterId;
};

// The accessory database as the player record uses it: the slot rules of the worn lists and the sale and
// lock tests of the shop. Accessory records are plain records ({"id", "identifier", "rarity", "booster",
// "price"}); none of these operations changes its arguments.
class AccessoryDatabase {
public:
    virtual ~AccessoryDatabase() = default;
    // The worn list after putting the item on: the item first, then the worn ones it does not clash with,
    // then the character's defaults for the slots left free. Worn items lose their price.
    virtual std::vector<nlohmann::json> EquipAccessory(const nlohmann::json& characterId,
                                                       const std::vector<nlohmann::json>& worn,
                                                       const nlohmann::json& item) const = 0;
    // The worn list without the accessories of the item's id, defaults refilled.
    virtual std::vector<nlohmann::json> RemoveAccessory(const nlohmann::json& characterId,
                                                        const std::vector<nlohmann::json>& worn,
                                                        const nlohmann::json& item) const = 0;
    // The character's default accessories, each of a random variation.
    virtual std::vector<nlohmann::json> GetDefaultAccessories(const nlohmann::json& characterId) const = 0;
    // {"selectable": true}, or {"selectable": false, "reason": "Not In Sale Yet", "Sale Finished", "Locked"
    // (with "condition") or "Excluded"}.
    virtual nlohmann::json IsSelectable(const AccessoryBuyer& buyer, const nlohmann::json& item) const = 0;
};

// Until the database exists: no slots (an item replaces only the worn ones of its id), no defaults, every
// item on sale.
class AccessoryDatabaseStandIn final : public AccessoryDatabase {
public:
    std::vector<nlohmann::json> EquipAccessory(const nlohmann::json& characterId,
                                               const std::vector<nlohmann::json>& worn,
                                               const nlohmann::json& item) const override {
        std::vector<nlohmann::json> out{withoutPrice(item)};
        for (const auto& w : RemoveAccessory(characterId, worn, item))
            out.push_back(withoutPrice(w));
        return out;
    }
    std::vector<nlohmann::json> RemoveAccessory(const nlohmann::json&,
                                                const std::vector<nlohmann::json>& worn,
                                                const nlohmann::json& item) const override {
        std::vector<nlohmann::json> out;
        for (const auto& w : worn)
            if (idOf(w) != idOf(item)) out.push_back(w);
        return out;
    }
    std::vector<nlohmann::json> GetDefaultAccessories(const nlohmann::json&) const override { return {}; }
    nlohmann::json IsSelectable(const AccessoryBuyer&, const nlohmann::json&) const override {
        return {{"selectable", true}};
    }

private:
    static nlohmann::json idOf(const nlohmann::json& item) {
        return item.is_object() ? item.value("id", nlohmann::json()) : nlohmann::json();
    }
    static nlohmann::json withoutPrice(nlohmann::json item) {
        if (item.is_object()) item.erase("price");
        return item;
    }
};

} // namespace game
