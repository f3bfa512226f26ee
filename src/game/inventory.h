#pragma once

#include "game/modelenv.h"

#include <nlohmann/json.hpp>
#include <vector>

namespace game {

// Accessory instances are plain records; two of them are the same instance when their identifiers match.
bool sameInstance(const nlohmann::json& a, const nlohmann::json& b);
bool holdsInstance(const std::vector<nlohmann::json>& list, const nlohmann::json& instance);

// The accessories the player owns, worn or not, in the order they were added. Kept in
// "inventory_" + user id + ".json"; the owner saves after each change.
class Inventory {
public:
    explicit Inventory(const ModelEnv* env = nullptr) : env_(env) {}

    std::vector<nlohmann::json>& GetInventory() { return inventory_; }
    const std::vector<nlohmann::json>& GetInventory() const { return inventory_; }
    // 1 when an entry is the same instance, else 0.
    int GetQuantity(const nlohmann::json& instance) const;
    void Add(nlohmann::json instance) { inventory_.push_back(std::move(instance)); }
    // Removes the first entry that is the same instance.
    void Delete(const nlohmann::json& instance);
    bool save() const;
    // Appends the file's entries; older entries with a count become that many instances.
    void load();

private:
    std::vector<nlohmann::json> inventory_;
    const ModelEnv* env_;
};

} // namespace game
