#pragma once

#include "game/modelenv.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace game {

// The plain form of an appearance: the base character and the worn accessory instances.
struct AppearanceData {
    nlohmann::json id; // the character id; null while the fighter is not set up
    std::vector<nlohmann::json> equippedAccessories;

    nlohmann::json toJson() const;
    static AppearanceData fromJson(const nlohmann::json& j);
};

// What a fighter looks like. The player's keeps "appearance_" + user id + ".json"; bots and other
// fighters are made without an environment and never touch a file.
class Appearance {
public:
    explicit Appearance(nlohmann::json characterId = nullptr, const ModelEnv* env = nullptr);
    static Appearance New(nlohmann::json characterId, const ModelEnv* env = nullptr) {
        return Appearance(std::move(characterId), env);
    }

    // Replaces the worn list (none: nothing worn) and writes the file when asked to.
    void EquipAccessories(std::optional<std::vector<nlohmann::json>> list, bool save = false);
    std::vector<nlohmann::json> GetEquippedAccessoryList() const { return data_.equippedAccessories; }
    bool isAccessoryEquipped(const nlohmann::json& instance) const;
    // True when the worn lists differ in length or a worn instance is missing from the earlier one.
    bool HasEquippedChangedFrom(const AppearanceData& earlier) const;
    void load();
    // Writes the file; a failed write is done again by saveIfDue a second later.
    bool save();
    void saveIfDue() {
        if (writer_.due()) save();
    }
    bool writePending() const { return writer_.pending(); }

    const AppearanceData& data() const { return data_; }
    const nlohmann::json& id() const { return data_.id; }

private:
    AppearanceData data_;
    const ModelEnv* env_;
    RetriedWrite writer_;
};

} // namespace game
