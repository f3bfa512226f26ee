#pragma once

#include "game/modelenv.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

namespace game {

// Accessory instances are plain records; two of them are the same instance when their identifiers match.
bool sameInstance(const nlohmann::json& a, const nlohmann::json& b);
bool holdsInstance(const std::vector<nlohmann::json>& list, const nlohmann::json& instance);
// Rare accessories (gloves) have a rarity and carry boosters; plain ones change the look only.
bool hasRarity(const nlohmann::json& accessory);
// The dollar price of an accessory, 0 without one.
double dollarPriceOf(const nlohmann::json& accessory);
// The one order of gloves, dearest first and equal prices by identifier, in which the model hands spare
// gloves to the apprentices and the equipment screen marks them.
bool gloveOrder(const nlohmann::json& a, const nlohmann::json& b);

// The accessories the player owns, worn or not, in the order they were added. Kept in
// "inventory_" + user id + ".json"; the owner saves after each change.
class Inventory {
public:
    // Older files count identical accessories; more of one than a player can collect is not expanded.
    static constexpr std::int64_t kMaxQuantity = 100;

    explicit Inventory(const ModelEnv* env = nullptr) : env_(env) {}

    std::vector<nlohmann::json>& GetInventory() { return inventory_; }
    const std::vector<nlohmann::json>& GetInventory() const { return inventory_; }
    // 1 when an entry is the same instance, else 0.
    int GetQuantity(const nlohmann::json& instance) const;
    void Add(nlohmann::json instance) { inventory_.push_back(std::move(instance)); }
    // Removes the first entry that is the same instance.
    void Delete(const nlohmann::json& instance);
    // Writes the file; a failed write is done again by saveIfDue a second later.
    bool save();
    void saveIfDue() {
        if (writer_.due()) save();
    }
    bool writePending() const { return writer_.pending(); }
    // Appends the file's entries; older entries with a count become that many instances.
    void load();

private:
    std::vector<nlohmann::json> inventory_;
    const ModelEnv* env_;
    RetriedWrite writer_;
};

} // namespace game
