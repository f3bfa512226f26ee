/*
 * Turns fighter JSON into apprentice records, works out what such a record lends, and writes it
 * back as JSON. MakeApprentice copies a fighter's own values first and then derives upkeep and
 * selling price from the lent sum, so both depend on the tuning values passed in. The JSON written
 * here has the shape MakeApprentice reads, which lets a saved entry be loaded through the same
 * function.
 */
#include "game/apprentice.h"

#include "game/jsonfields.h"

namespace game {

namespace jf = jsonfields;
using nlohmann::json;

namespace {

constexpr double kDefaultAccumulationRate = 0.15;
constexpr double kDefaultFreePoints = 5;
constexpr double kDefaultUpkeepMultiplier = 10;
constexpr std::int64_t kSellingPricePerPoint = 100;

// Each skill is rounded down by itself, before any sum. At the default rate 0.15, two skills of 39
// give 5.85 each and lend 5 + 5 = 10, not the 11 that rounding their sum of 11.7 would give. A
// skill the fighter lacks still gets an entry of 0.
StatValues effective(const StatNumbers& self, const json& gameValues) {
    const double rate = jf::numberOr(gameValues, "ApprenticeAccumlationRate", kDefaultAccumulationRate);
    StatValues out;
    for (auto skill : FightingSkills) {
        const auto it = self.find(std::string(skill));
        out[std::string(skill)] = jf::floorToInt((it == self.end() ? 0 : it->second) * rate);
    }
    return out;
}

std::int64_t total(const StatValues& values) {
    std::int64_t sum = 0;
    for (const auto& [name, v] : values)
        sum += v;
    return sum;
}

// Walks the name list instead of the map, so a key outside the list never reaches the JSON and a
// missing value stays missing.
template <std::size_t N>
json statMap(const StatNumbers& values, const std::array<std::string_view, N>& names) {
    json out = json::object();
    for (auto name : names)
        if (auto it = values.find(std::string(name)); it != values.end())
            out[it->first] = jf::numberJson(it->second);
    return out;
}

json group(json self) {
    return {{"self", std::move(self)}, {"bonus", json::object()}, {"apprentice", json::object()}};
}

} // namespace

json ApprenticeRecord::saveForm() const {
    json j = {{"name", name},
              {"uid", uid},
              {"fightingSkills", group(statMap(fightingSkills, FightingSkills))},
              {"physicalData", group(statMap(physicalData, PhysicalData))},
              {"team", team}};
    if (!_level.is_null()) j["_level"] = _level;
    // MakeApprentice does not read this key: a reloaded apprentice is priced again from its
    // skills.
    if (sellingPrice) j["sellingPrice"] = *sellingPrice;
    return j;
}

json ApprenticeRecord::toJson() const {
    json j = saveForm();
    j["upkeep"] = upkeep;
    j["IamAnApprentice"] = IamAnApprentice;
    j["active"] = active;
    if (battleType) j["battleType"] = *battleType;
    return j;
}

StatValues GetEffectiveValue(const ApprenticeRecord& apprentice, const json& gameValues) {
    return effective(apprentice.fightingSkills, gameValues);
}

StatValues GetEffectiveValue(const json& fighter, const json& gameValues) {
    return effective(SelfValues(fighter, "fightingSkills").value_or(StatNumbers{}), gameValues);
}

std::int64_t GetFPI(const ApprenticeRecord& apprentice, const json& gameValues) {
    return total(GetEffectiveValue(apprentice, gameValues));
}

std::int64_t GetFPI(const json& fighter, const json& gameValues) {
    return total(GetEffectiveValue(fighter, gameValues));
}

ApprenticeRecord MakeApprentice(const json& fighter, const json& gameValues, bool isApprentice) {
    ApprenticeRecord a;
    a.IamAnApprentice = isApprentice;
    if (auto name = jf::text(fighter, "name")) a.name = *name;
    // A missing uid, or one NormalizeUid rejects, leaves the default "0".
    if (const auto* uid = jf::find(fighter, "uid"))
        if (auto text = NormalizeUid(*uid)) a.uid = *text;
    if (const auto* team = jf::find(fighter, "team")) a.team = *team;
    if (const auto* level = jf::find(fighter, "_level")) a._level = *level;
    const auto skills = SelfValues(fighter, "fightingSkills").value_or(StatNumbers{});
    for (auto skill : FightingSkills)
        if (auto it = skills.find(std::string(skill)); it != skills.end()) a.fightingSkills.insert(*it);
    const auto physical = SelfValues(fighter, "physicalData").value_or(StatNumbers{});
    for (auto value : PhysicalData)
        if (auto it = physical.find(std::string(value)); it != physical.end()) a.physicalData.insert(*it);
    // Must follow the copying of the skills, since GetFPI reads them from the record. With the
    // defaults, a lent sum of 12 costs 10 x (12 - 5) = 70 upkeep and sells for 1200; a sum of 5 or
    // less costs nothing. A snapshot keeps upkeep 0 and has no selling price.
    if (isApprentice) {
        const std::int64_t lent = GetFPI(a, gameValues);
        const double free = jf::numberOr(gameValues, "minimumSkillPoints4Upkeep", kDefaultFreePoints);
        const double multiplier = jf::numberOr(gameValues, "upkeepMultiplier", kDefaultUpkeepMultiplier);
        const double above = static_cast<double>(lent) - free;
        a.upkeep = above > 0 ? jf::floorToInt(multiplier * above) : 0;
        a.sellingPrice = kSellingPricePerPoint * lent;
    }
    return a;
}

} // namespace game
