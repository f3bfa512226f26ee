#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace lib {

// The picture of each currency, drink, skill and physical value: name -> {"icon": path}. The stat rows are
// keyed by the names of FightingSkills and PhysicalData.
class UiInfo {
public:
    UiInfo() = default;
    explicit UiInfo(nlohmann::json rows) : rows_(std::move(rows)) {}
    std::optional<std::string> icon(std::string_view name) const;
    const nlohmann::json& rows() const { return rows_; }

private:
    nlohmann::json rows_ = nlohmann::json::object();
};

// The full-screen background of a scene, by the scene's short name; a scene without a row shows none.
class SceneBackgrounds {
public:
    SceneBackgrounds() = default;
    explicit SceneBackgrounds(nlohmann::json scenes) : scenes_(std::move(scenes)) {}
    std::optional<std::string> background(std::string_view scene) const;

private:
    nlohmann::json scenes_ = nlohmann::json::object();
};

} // namespace lib
