/*
 * Turns character definitions into new fighter records. InitCharacters walks the definitions and
 * makeFighter builds each record, with statGroup, rewardOf and wornList making its nested parts.
 * Missing parts turn into nulls, zeros, defaults or absent keys. The order inside makeFighter
 * matters, because the FPI is computed from the partly built record.
 */
#include "game/characters.h"

#include "game/fighterrecord.h"
#include "game/jsonfields.h"
#include "game/statnames.h"

#include <array>
#include <utility>

namespace game {

namespace jf = jsonfields;
using nlohmann::json;

namespace {

// Definition reward keys -> the reward applier's keys; other keys are not paid.
constexpr std::array<std::pair<const char*, const char*>, 7> kRewardKeys{{{"dollar", "dollar"},
                                                                          {"exp", "expForPlayer"},
                                                                          {"spiritdrink", "spiritDrink"},
                                                                          {"energydrink", "energyDrink"},
                                                                          {"gold", "gold"},
                                                                          {"staminadrink", "staminaDrink"},
                                                                          {"ragedrink", "rageDrink"}}};

// Only the listed names are taken, and a missing one counts as 0: names a and b with values {"a":
// 5} give self {"a": 5, "b": 0} and bonus {"a": 0, "b": 0}.
template <std::size_t N>
json statGroup(const json& values, const std::array<std::string_view, N>& names, bool withApprentice) {
    json self = json::object(), zero = json::object();
    for (auto name : names) {
        const std::string key(name);
        self[key] = jf::numberJson(jf::numberOr(values, key, 0));
        zero[key] = 0;
    }
    // zero is copied here because it may still be moved into the apprentice group below.
    json group = {{"self", std::move(self)}, {"bonus", zero}};
    if (withApprentice) group["apprentice"] = std::move(zero);
    return group;
}

// {"exp": 50, "gold": 2, "glove": 1} becomes {"expForPlayer": 50, "gold": 2}; amounts are copied
// without a type check.
json rewardOf(const json& definition) {
    json reward = json::object();
    const json* given = jf::find(definition, "reward");
    if (!given || !given->is_object()) return reward;
    for (const auto& [from, to] : kRewardKeys)
        if (const json* amount = jf::find(*given, from)) reward[to] = *amount;
    return reward;
}

// Each item is put on over the result of the one before, starting from the defaults, so the order
// of the list can matter.
std::vector<json> wornList(const std::string& character, const json& definition, const CharacterSources& s) {
    std::vector<json> worn = s.accessories.GetDefaultAccessories(character);
    const json* listed = jf::find(definition, "accessories");
    if (!listed || !listed->is_array()) return worn;
    for (const auto& pair : *listed) {
        const auto id = jf::text(pair, "accessory");
        if (!id) continue;
        // An item the character's set lacks is skipped; the list is only checked again.
        worn = s.accessories.EquipAccessory(
            character, worn, s.accessories.New(character, *id, jf::text(pair, "variation")).value_or(json()));
    }
    return worn;
}

json makeFighter(const std::string& key, const json& given, const CharacterSources& s) {
    static const json kEmpty = json::object();
    // Both choices are lvalues, so the reference binds without copying; a definition that is not
    // an object counts as empty.
    const json& definition = given.is_object() ? given : kEmpty;
    json fighter = json::object();
    fighter["name"] = definition.value("name", json());
    fighter["_level"] = definition.value("level", json());
    // The key is left out unless the name has a row in touch.
    if (auto ai = jf::text(definition, "ai"))
        if (const json* row = jf::find(s.touch, *ai)) fighter["ai"] = *row;
    fighter["fightingSkills"] = statGroup(definition.value("fightingSkills", json()), FightingSkills, true);
    fighter["physicalData"] = statGroup(definition.value("physicalData", json()), PhysicalData, false);
    // Must follow both stat groups, as CalcFPI gets the fighter as built so far; the team and its
    // accessories are not in it yet.
    fighter["_FPI"] = CalcFPI(fighter).value_or(0);
    fighter["rank"] = 1;
    if (const json* nationality = jf::find(definition, "nationality")) {
        fighter["nationality"] = *nationality;
    } else if (auto drawn = lib::ArrayRandomPick(s.random, s.nationalities)) {
        fighter["nationality"] = std::move(*drawn);
    }
    if (const json* cost = jf::find(definition, "cost")) fighter["cost"] = {{"battlePoint", *cost}};
    // Definitions can share a character: key "boss" with baseID "joe" takes joe's accessories and
    // team id, while the record stays under "boss".
    const std::string character = jf::text(definition, "baseID").value_or(key);
    fighter["team"] =
        json::array({{{"id", character}, {"equippedAccessories", wornList(character, definition, s)}}});
    fighter["reward"] = rewardOf(definition);
    return fighter;
}

} // namespace

json InitCharacters(const json& definitions, const CharacterSources& sources) {
    json out = json::object();
    if (!definitions.is_object()) return out;
    for (const auto& [key, definition] : definitions.items())
        out[key] = makeFighter(key, definition, sources);
    return out;
}

} // namespace game
