/*
 * Looks quests, areas and tournaments up in one JSON table and returns scaled copies of quests for
 * the player's round. A quest id gives its quest code, the code gives both the row list and the
 * area, and the area's factor list gives the multiplier. A quest with a mini-boss also gets a
 * scaled fighter from the table that InitCharacterData must have built first. Lookups that return
 * pointers or references point into the stored tables, so they hold only until the next
 * replacement of that table, whereas the optional results are independent copies.
 */
#include "game/quest.h"

#include "game/jsonfields.h"
#include "game/statnames.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace jf = jsonfields;
using nlohmann::json;

namespace {

// Returns a pointer into the list, so it dies with the list or a change to it. The first of
// duplicate ids wins, and a row without a text under the key never matches.
const json* firstWithId(const json& list, std::string_view key, const std::string& value) {
    if (!list.is_array()) return nullptr;
    const auto it =
        std::find_if(list.begin(), list.end(), [&](const json& row) { return jf::text(row, key) == value; });
    return it == list.end() ? nullptr : &*it;
}

// A missing or non-numeric field stays as it is. The cap comes after the rounding: 10 at factor
// 1.5 with a cap of 12.7 gives 15, then 12.
void scaleCeil(json& row, const char* key, double factor, std::optional<double> cap = std::nullopt) {
    const auto value = jf::number(row, key);
    if (!value) return;
    std::int64_t scaled = Quest::scaledUp(*value, factor);
    if (cap) scaled = std::min<std::int64_t>(scaled, jf::floorToInt(*cap));
    row[key] = scaled;
}

template <std::size_t N>
void scaleSelf(json& fighter, const char* group, const std::array<std::string_view, N>& names,
               double factor) {
    // The contains test has to come first, because operator[] on a mutable object would insert a
    // null under a missing key.
    if (!fighter.contains(group) || !fighter[group].is_object()) return;
    json& values = fighter[group];
    if (!values.contains("self") || !values["self"].is_object()) return;
    for (auto name : names)
        scaleCeil(values["self"], std::string(name).c_str(), factor);
}

} // namespace

// The tuning table is kept by reference and must outlive this object; a built-in table that is not
// an object becomes an empty one.
Quest::Quest(json builtIn, const json& gameValues, ModelServices* services)
    : info_(builtIn.is_object() ? std::move(builtIn) : json::object()), gameValues_(gameValues),
      services_(services) {}

// Calling value() on anything but an object throws, hence the type tests. A second call replaces
// both tables and leaves earlier fighter pointers dangling.
void Quest::InitCharacterData(const json& npcGroups, const CharacterSources& sources) {
    miniBosses_ =
        InitCharacters(npcGroups.is_object() ? npcGroups.value("miniboss", json()) : json(), sources);
    encounters_ =
        InitCharacters(npcGroups.is_object() ? npcGroups.value("encounter", json()) : json(), sources);
}

const json* Quest::GetNpcInfo(const std::string& npcId) const {
    return miniBosses_ ? jf::find(*miniBosses_, npcId) : nullptr;
}

const json* Quest::GetEntounterCharacterInfo(const std::string& npcId) const {
    return encounters_ ? jf::find(*encounters_, npcId) : nullptr;
}

const json& Quest::GetAreaList() const {
    return jf::list(info_, "area");
}

std::optional<json> Quest::GetAreaInfo(const std::string& areaId) const {
    if (const json* area = firstWithId(GetAreaList(), "id", areaId)) return *area;
    return std::nullopt;
}

std::optional<std::string> Quest::GetNextArea(const std::string& areaId) const {
    const json& areas = GetAreaList();
    const auto it =
        std::find_if(areas.begin(), areas.end(), [&](const json& a) { return jf::text(a, "id") == areaId; });
    // The order matters: std::next may not be applied to the end iterator.
    if (it == areas.end() || std::next(it) == areas.end()) return std::nullopt;
    return jf::text(*std::next(it), "id");
}

const json* Quest::GetQuestList(const std::string& areaId) const {
    const json* area = firstWithId(GetAreaList(), "id", areaId);
    const auto code = area ? jf::text(*area, "quest_id") : std::nullopt;
    return code ? jf::find(info_, *code) : nullptr;
}

// Cuts exactly three characters, so the number must be an underscore and two digits. The length
// test keeps size() - 3 from wrapping around.
std::string Quest::GetQuestCodeFromQuestID(const std::string& questId) {
    return questId.size() < 3 ? std::string() : questId.substr(0, questId.size() - 3);
}

const json* Quest::GetAreaInfoFromQuestCode(const std::string& questCode) const {
    return firstWithId(GetAreaList(), "quest_id", questCode);
}

// Takes a trillionth of the product off before rounding up: 100 x 1.1 comes out as
// 110.00000000000001 and still gives 110, while 10.5 gives 11.
std::int64_t Quest::scaledUp(double value, double factor) {
    const double x = value * factor;
    return jf::ceilToInt(x - std::abs(x) * 1e-12);
}

// Rounds count from 1. With [1, 1.5, 2.5], round 2 gives 1.5 and round 5 gives 2.5 + 2 x (2.5 -
// 1.5) = 4.5. An entry that is not a number counts as 1.
double Quest::roundFactor(const json& factors, std::int64_t round) {
    if (!factors.is_array() || factors.empty() || round < 1) return 1;
    const auto n = static_cast<std::int64_t>(factors.size());
    const auto at = [&](std::int64_t i) {
        const json& v = factors[static_cast<std::size_t>(i - 1)];
        return v.is_number() ? v.get<double>() : 1.0;
    };
    if (round <= n) return at(round);
    // A single entry has no predecessor, and at(0) would index before the start of the list.
    if (n == 1) return at(1);
    return at(n) + static_cast<double>(round - n) * (at(n) - at(n - 1));
}

std::optional<json> Quest::GetQuestInfo(const std::string& questId, std::optional<std::int64_t> timesDone,
                                        std::int64_t round) const {
    const std::string code = GetQuestCodeFromQuestID(questId);
    const json* list = jf::find(info_, code);
    const json* row = list ? firstWithId(*list, "id", questId) : nullptr;
    if (!row) return std::nullopt;
    const json* area = GetAreaInfoFromQuestCode(code);
    const double m = area ? roundFactor(area->value("quest_multiplier", json()), round) : 1;

    // Scaling works on a copy; in the stored row the factors would pile up with every call.
    json quest = *row;
    for (const char* key : {"exp_min", "exp_max", "dollar_min", "dollar_max"})
        scaleCeil(quest, key, m);
    // Without a number in the tuning table the cost has no cap.
    scaleCeil(quest, "stamina", m, jf::number(gameValues_, "QuestMaxEnergyCost"));
    scaleCeil(quest, "bp", m, jf::number(gameValues_, "QuestMaxBPCost"));
    if (auto boss = scaledBoss(quest, timesDone, round)) quest["middleboss"] = std::move(*boss);
    if (quest.contains("a_bonus") && quest["a_bonus"].is_array())
        for (auto& bonus : quest["a_bonus"])
            if (bonus.is_object())
                for (auto& [key, amount] : bonus.items())
                    if (amount.is_number()) amount = Quest::scaledUp(amount.get<double>(), m);
    return quest;
}

std::optional<json> Quest::scaledBoss(const json& row, std::optional<std::int64_t> timesDone,
                                      std::int64_t round) const {
    const auto id = jf::text(row, "miniBossID");
    const json* record = id ? GetNpcInfo(*id) : nullptr;
    if (!record) return std::nullopt;
    json boss = *record;
    // Emptied before the scaling below, which then finds no amounts to raise. An unknown count is
    // taken as never done.
    if (timesDone.value_or(0) > 0) boss["reward"] = json::object();
    // The fighter follows the quest row's own factor list, not the area's multiplier.
    const double b = roundFactor(row.value("miniBossMultiplier", json()), round);
    scaleSelf(boss, "fightingSkills", FightingSkills, b);
    scaleSelf(boss, "physicalData", PhysicalData, b);
    if (boss.contains("reward") && boss["reward"].is_object())
        for (const char* key : {"dollar", "expForPlayer"})
            if (auto amount = jf::number(boss["reward"], key))
                boss["reward"][key] = jf::numberJson(*amount * b);
    return boss;
}

// Edits the stored table in place, so a later "questUpdateInfo" brings the server's step counts
// back.
void Quest::Debug_MakeQuestsEasier() {
    for (auto& [code, rows] : info_.items()) {
        if (code == "tournament" || !rows.is_array()) continue;
        for (auto& row : rows)
            if (row.is_object()) row["num_to_finish"] = 1;
    }
}

const json* Quest::tournamentRow(const std::string& tournamentId) const {
    return firstWithId(jf::list(info_, "tournament"), "id", tournamentId);
}

std::optional<json> Quest::GetTournamentInfo(const std::string& tournamentId, double areaProgress) const {
    const json* row = tournamentRow(tournamentId);
    if (!row) return std::nullopt;
    json tournament = *row;
    // A progress of exactly 1 still keeps the bonus and the glove draw.
    if (areaProgress > 1) {
        tournament["a_comp_bonus"] = json::array();
        tournament["droprate"] = json::array();
    }
    return tournament;
}

// The handlers capture this object, which must outlive them.
std::map<std::string, std::function<void(const json&)>> Quest::serverMessages() {
    return {{"questUpdateInfo",
             [this](const json& value) {
                 // A malformed update is dropped and the current table stays in use.
                 if (!value.is_object()) return;
                 info_ = value;
                 if (services_) services_->print("TournamentData updated.");
             }},
            {"questUpdateStats", [this](const json& value) { questStats_ = value; }},
            {"questUpdateAreaStats", [this](const json& value) { areaStats_ = value; }}};
}

} // namespace game
