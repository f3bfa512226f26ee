#include "game/battletypes.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace game {

nlohmann::json FightingSkillSummary::toJson() const {
    return {{"self", self}, {"bonus", bonus}, {"apprentice", apprentice}};
}

nlohmann::json PhysicalSummary::toJson() const {
    return {{"self", self}, {"bonus", bonus}};
}

nlohmann::json FightParameters::toJson() const {
    nlohmann::json members = nlohmann::json::array();
    for (const auto& member : team)
        members.push_back(member.toJson());
    nlohmann::json trophies = nlohmann::json::object();
    for (const auto& id : receivedMoves)
        trophies[id] = {{"received", true}};
    return {{"uid", uid},
            {"_level", _level},
            {"team", std::move(members)},
            {"fightingSkills", fightingSkills.toJson()},
            {"physicalData", physicalData.toJson()},
            {"ai", ai},
            {"_FPI", _FPI},
            {"achievements", {{"trophies", std::move(trophies)}}}};
}

nlohmann::json drawNumberedTapTiming(const nlohmann::json& table, double fraction) {
    std::vector<const nlohmann::json*> rows;
    if (table.is_array()) {
        for (const auto& row : table)
            rows.push_back(&row);
    } else if (table.is_object()) {
        for (auto it = table.find("1"); it != table.end(); it = table.find(std::to_string(rows.size() + 1)))
            rows.push_back(&*it);
    }
    if (rows.empty()) return nullptr;
    const auto n = static_cast<double>(rows.size());
    const auto i = static_cast<std::size_t>(std::clamp(std::floor(fraction * n), 0.0, n - 1));
    return *rows[i];
}

} // namespace game
