/*
 * Turns one side of a fight into JSON and back, and draws a row of the tap-timing table. The
 * record is built from the toJson of the team members and of the two summaries, and fromJson looks
 * up the same keys, so a key renamed on one side must be renamed on the other.
 */
#include "game/battletypes.h"

#include "game/jsonfields.h"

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
    // The set becomes an object keyed by id; fromJson takes back only the rows whose received is
    // true.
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

namespace {

namespace jf = jsonfields;

// A missing or non-object part gives empty values, and an entry that does not convert to an
// integer is left out rather than stored as 0.
StatValues statsOf(const nlohmann::json& group, std::string_view part) {
    StatValues out;
    if (const auto* values = jf::find(group, part); values && values->is_object())
        for (const auto& [name, v] : values->items())
            if (auto n = jf::toInteger(v)) out[name] = *n;
    return out;
}

} // namespace

FightParameters FightParameters::fromJson(const nlohmann::json& j) {
    FightParameters f;
    if (const auto* uid = jf::find(j, "uid")) f.uid = *uid;
    f._level = jf::integerOr(j, "_level", 1);
    if (const auto* team = jf::find(j, "team"); team && team->is_array())
        for (const auto& member : *team)
            f.team.push_back(AppearanceData::fromJson(member));
    // Stands in for an absent group, so that statsOf has an object to search and returns empty
    // values.
    const nlohmann::json none = nlohmann::json::object();
    const auto* skills = jf::find(j, "fightingSkills");
    const auto* physical = jf::find(j, "physicalData");
    f.fightingSkills = {statsOf(skills ? *skills : none, "self"), statsOf(skills ? *skills : none, "bonus"),
                        statsOf(skills ? *skills : none, "apprentice")};
    f.physicalData = {statsOf(physical ? *physical : none, "self"),
                      statsOf(physical ? *physical : none, "bonus")};
    if (const auto* ai = jf::find(j, "ai")) f.ai = *ai;
    f._FPI = jf::integerOr(j, "_FPI", 0);
    if (const auto* achievements = jf::find(j, "achievements"))
        if (const auto* trophies = jf::find(*achievements, "trophies"); trophies && trophies->is_object())
            for (const auto& [id, row] : trophies->items())
                if (jf::flag(row, "received") == true) f.receivedMoves.insert(id);
    return f;
}

nlohmann::json drawNumberedTapTiming(const nlohmann::json& table, double fraction) {
    std::vector<const nlohmann::json*> rows;
    if (table.is_array()) {
        for (const auto& row : table)
            rows.push_back(&row);
    } else if (table.is_object()) {
        // Counts up from key "1" and stops at the first gap: with "1", "2" and "4" only two rows
        // are held, and named rows are not reached.
        for (auto it = table.find("1"); it != table.end(); it = table.find(std::to_string(rows.size() + 1)))
            rows.push_back(&*it);
    }
    if (rows.empty()) return nullptr;
    const auto n = static_cast<double>(rows.size());
    // With 4 rows a fraction of 0.6 gives floor(2.4) = 2, the third row; the clamp keeps a
    // fraction of 1 or more, or below 0, inside the list.
    const auto i = static_cast<std::size_t>(std::clamp(std::floor(fraction * n), 0.0, n - 1));
    return *rows[i];
}

} // namespace game
