/*
 * Holds a fighter's character id and worn accessories as one AppearanceData value and converts it
 * to and from JSON. With an environment, load replaces the whole value from the user's file and
 * save passes the JSON to the retrying writer; without one, both leave files alone and the value
 * lives in memory only.
 */
#include "game/appearance.h"

#include "game/inventory.h"

#include <algorithm>

namespace game {

namespace {
constexpr const char* kAppearancePrefix = "appearance_";
}

nlohmann::json AppearanceData::toJson() const {
    nlohmann::json j = {{"equippedAccessories", equippedAccessories}};
    // A null id is left out; fromJson turns the missing key back into null.
    if (!id.is_null()) j["id"] = id;
    return j;
}

AppearanceData AppearanceData::fromJson(const nlohmann::json& j) {
    AppearanceData d;
    if (!j.is_object()) return d;
    d.id = j.value("id", nlohmann::json());
    if (auto it = j.find("equippedAccessories"); it != j.end() && it->is_array())
        d.equippedAccessories.assign(it->begin(), it->end());
    return d;
}

Appearance::Appearance(nlohmann::json characterId, const ModelEnv* env) : env_(env) {
    data_.id = std::move(characterId);
}

void Appearance::EquipAccessories(std::optional<std::vector<nlohmann::json>> list, bool save) {
    data_.equippedAccessories = list ? std::move(*list) : std::vector<nlohmann::json>{};
    if (save) this->save();
}

bool Appearance::isAccessoryEquipped(const nlohmann::json& instance) const {
    return holdsInstance(data_.equippedAccessories, instance);
}

bool Appearance::HasEquippedChangedFrom(const AppearanceData& earlier) const {
    // Order is no change: [A, B] against [B, A] gives false.
    if (earlier.equippedAccessories.size() != data_.equippedAccessories.size()) return true;
    return std::any_of(data_.equippedAccessories.begin(), data_.equippedAccessories.end(),
                       [&](const auto& e) { return !holdsInstance(earlier.equippedAccessories, e); });
}

void Appearance::load() {
    if (!env_) return;
    auto stored = loadUserFile(*env_, kAppearancePrefix);
    // A missing or malformed file keeps the current data, including the id given at construction.
    if (!stored || !stored->is_object()) return;
    data_ = AppearanceData::fromJson(*stored);
}

bool Appearance::save() {
    return env_ && writer_.write(*env_, kAppearancePrefix, data_.toJson());
}

} // namespace game
