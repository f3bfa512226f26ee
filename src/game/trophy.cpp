/*
 * Evaluates JSON condition lists against a player and moves the rows of a set from locked to
 * received. Clauses resolve their operands through a ConditionOperands object, which reads the
 * player, the skill values and the other rows of the same set. check evaluates the rows and calls
 * unlock, which counts up and, at the maximum, makes the row receivable; receive then closes it,
 * either straight from unlock or by a later call. decode restores saved progress onto rows that
 * New has already built, so New must come first. The cached skill count is refreshed whenever
 * decode or receive has changed which rows are received.
 */
#include "game/trophy.h"

#include "game/jsonfields.h"
#include "lib/util.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace game {

namespace jf = jsonfields;
using nlohmann::json;

// ---- the condition language ----

std::optional<ConditionOperator> conditionOperator(const json& op) {
    static const std::array<std::pair<std::string_view, ConditionOperator>, 6> kOperators = {{
        {">", ConditionOperator::Greater},
        {">=", ConditionOperator::GreaterEqual},
        {"<", ConditionOperator::Less},
        {"<=", ConditionOperator::LessEqual},
        {"=", ConditionOperator::Equal},
        {"!=", ConditionOperator::NotEqual},
    }};
    // A missing operator reaches this point as null and so counts as unknown.
    if (!op.is_string()) return std::nullopt;
    const auto& text = op.get_ref<const std::string&>();
    for (const auto& [name, value] : kOperators)
        if (text == name) return value;
    return std::nullopt;
}

// Variant equality compares the kind first, so the number 1 and true are unequal, and NotEqual
// holds between values of different kinds.
bool compare(ConditionOperator op, const ConditionValue& a, const ConditionValue& b) {
    switch (op) {
    case ConditionOperator::Equal: return a == b;
    case ConditionOperator::NotEqual: return a != b;
    default: break;
    }
    // Ordering a truth value or an absent value is never true.
    const auto* x = std::get_if<double>(&a);
    const auto* y = std::get_if<double>(&b);
    if (!x || !y) return false;
    switch (op) {
    case ConditionOperator::Greater: return *x > *y;
    case ConditionOperator::GreaterEqual: return *x >= *y;
    case ConditionOperator::Less: return *x < *y;
    case ConditionOperator::LessEqual: return *x <= *y;
    default: return false;
    }
}

json toJson(const ConditionValue& v) {
    if (const auto* d = std::get_if<double>(&v)) return jf::numberJson(*d);
    if (const auto* b = std::get_if<bool>(&v)) return *b;
    return nullptr;
}

namespace {

// Returns a reference in every case; the static null stands in for a missing operand, so callers
// may keep the reference as long as the clause lives. resolveOperand turns that null into an
// absent value.
const json& operandAt(const json& clause, std::size_t i) {
    static const json kAbsent;
    const auto it = clause.find("operand");
    if (it == clause.end() || !it->is_array() || it->size() <= i) return kAbsent;
    return (*it)[i];
}

// A group that is not an array fails, while an empty array holds because all_of over nothing is
// true.
bool groupHolds(const json& group, const ConditionOperands& operands) {
    if (!group.is_array()) return false;
    return std::all_of(group.begin(), group.end(),
                       [&](const json& c) { return conditionClauseHolds(c, operands); });
}

} // namespace

bool conditionClauseHolds(const json& clause, const ConditionOperands& operands) {
    if (!clause.is_object()) return true;
    const auto op = conditionOperator(clause.value("operator", json()));
    // If every clause of a group is skipped this way, the group holds.
    if (!op) return true; // skipped: leaves the group as it was
    return compare(*op, resolveOperand(operandAt(clause, 0), operands),
                   resolveOperand(operandAt(clause, 1), operands));
}

// Evaluator names win over the fallback, so a row whose id matches such a name in any letter case
// cannot be reached from a condition. JSON booleans, null and nested values resolve to absent.
ConditionValue resolveOperand(const json& operand, const ConditionOperands& operands) {
    if (operand.is_number()) return operand.get<double>();
    if (!operand.is_string()) return std::monostate{};
    const auto& name = operand.get_ref<const std::string&>();
    // Only the lookup is lower-cased; the fallback gets the original spelling because row ids are
    // matched with their case.
    if (auto v = operands.named(lib::AsciiLower(name))) return *v;
    return operands.fallback(name);
}

// Stops at the first group that holds. The result for an empty list is left to the caller: check
// passes false, so a row without conditions is not achieved by it.
bool evaluateConditionList(const json& list, const ConditionOperands& operands, bool emptyResult) {
    if (!list.is_array() || list.empty()) return emptyResult;
    return std::any_of(list.begin(), list.end(), [&](const json& g) { return groupHolds(g, operands); });
}

// ---- the trophy evaluator's operands ----

namespace {

// A battle type without an entry counts as 0, as does a missing key within the entry.
std::int64_t battleCount(const json& winlose, const char* type, const char* key) {
    const auto it = winlose.find(type);
    return it == winlose.end() ? 0 : jf::integerOr(*it, key, 0);
}

// Matches the two rarity texts exactly; accessories without a rarity text are not counted.
std::int64_t countLegendaryGloves(const std::vector<json>& accessories) {
    return std::count_if(accessories.begin(), accessories.end(), [](const json& a) {
        const auto rarity = jf::text(a, "rarity");
        return rarity && (*rarity == "srare" || *rarity == "srare+");
    });
}

double num(std::int64_t v) {
    return static_cast<double>(v);
}
// Whole hours, rounded down: 7199 seconds give 1, 7200 give 2.
double hours(std::int64_t seconds) {
    return std::floor(static_cast<double>(seconds) / 3600);
}
double wins(const TrophyPlayer& p, const char* type) {
    return num(battleCount(p.winlose(), type, "win"));
}

} // namespace

// The outer optional says whether the name is known; a known name can still yield an absent value,
// as "rank" does. Expects the name already in lower case.
std::optional<ConditionValue> careerOperand(const TrophyPlayer& player, std::string_view name) {
    using Read = ConditionValue (*)(const TrophyPlayer&);
    // Lambdas without captures fit the plain function pointer, so the table is built once and each
    // value is read from the player at lookup time.
    static const std::map<std::string_view, Read, std::less<>> kNames = {
        {"level", [](const TrophyPlayer& p) -> ConditionValue { return num(p.level()); }},
        {"rank",
         [](const TrophyPlayer& p) -> ConditionValue {
             // An unranked player gives an absent value, so every ordering against a number is
             // false, and "!=" against a number is true.
             if (auto r = p.rank()) return num(*r);
             return std::monostate{};
         }},
        {"dollar", [](const TrophyPlayer& p) -> ConditionValue { return num(p.dollar()); }},
        {"win",
         [](const TrophyPlayer& p) -> ConditionValue {
             // Sums over every battle type in the record, not just the three with their own names
             // below.
             std::int64_t sum = 0;
             if (p.winlose().is_object())
                 for (const auto& entry : p.winlose())
                     sum += jf::integerOr(entry, "win", 0);
             return num(sum);
         }},
        {"sfwin", [](const TrophyPlayer& p) -> ConditionValue { return wins(p, "SF"); }},
        {"tnwin", [](const TrophyPlayer& p) -> ConditionValue { return wins(p, "TN"); }},
        {"lgwin", [](const TrophyPlayer& p) -> ConditionValue { return wins(p, "LG"); }},
        {"friends", [](const TrophyPlayer& p) -> ConditionValue { return num(p.friendsWithStats(2)); }},
        {"vip", [](const TrophyPlayer& p) -> ConditionValue { return num(p.friendsWithStats(4)); }},
        {"apprentice", [](const TrophyPlayer& p) -> ConditionValue { return num(p.apprentices()); }},
        {"trainingequipment", [](const TrophyPlayer&) -> ConditionValue { return 0.0; }},
        {"traininghours", [](const TrophyPlayer& p) -> ConditionValue { return hours(p.totalWorkingSec()); }},
        {"audience", [](const TrophyPlayer& p) -> ConditionValue { return num(p.maxAudience()); }},
        {"business", [](const TrophyPlayer& p) -> ConditionValue { return num(p.businesses()); }},
        {"boughtaccessories",
         [](const TrophyPlayer& p) -> ConditionValue { return num(p.boughtAccessories()); }},
        {"cleared", [](const TrophyPlayer&) -> ConditionValue { return true; }},
    };
    const auto it = kNames.find(name);
    if (it == kNames.end()) return std::nullopt;
    return it->second(player);
}

namespace {

// Holds references to the player, the skills and the set, so it must not outlive them; check and
// getProgress each create one as a local.
class TrophyOperands final : public ConditionOperands {
public:
    enum class Fallback { Received, Completed };

    // The gloves are counted once here, so the accessory list is not walked again for each clause
    // that names them. The other values are read at each lookup.
    TrophyOperands(const TrophyPlayer& player, const SkillValues& skills, const TrophySet& set, Fallback mode)
        : player_(player), skills_(skills), set_(set), mode_(mode),
          legendaryGloves_(countLegendaryGloves(player.accessories())) {}

    // Looks in the trophy names first and then in the career names; none from both sends the name
    // on to fallback.
    std::optional<ConditionValue> named(std::string_view name) const override {
        using Read = ConditionValue (*)(const TrophyOperands&);
        static const std::map<std::string_view, Read, std::less<>> kNames = {
            {"playhour",
             [](const TrophyOperands& o) -> ConditionValue { return hours(o.player_.playSec()); }},
            {"daysinarow",
             [](const TrophyOperands& o) -> ConditionValue { return num(o.player_.daysInARow()); }},
            {"legendarygloves",
             [](const TrophyOperands& o) -> ConditionValue { return num(o.legendaryGloves_); }},
            {"sffought",
             [](const TrophyOperands& o) -> ConditionValue {
                 // Fights are wins plus losses: 3 wins and 2 losses give 5.
                 return num(battleCount(o.player_.winlose(), "SF", "win") +
                            battleCount(o.player_.winlose(), "SF", "lose"));
             }},
            {"karate", [](const TrophyOperands& o) -> ConditionValue { return o.skill("Karate"); }},
            {"jujutsu", [](const TrophyOperands& o) -> ConditionValue { return o.skill("Jujutsu"); }},
            {"kungfu", [](const TrophyOperands& o) -> ConditionValue { return o.skill("KungFu"); }},
            {"boxing", [](const TrophyOperands& o) -> ConditionValue { return o.skill("Boxing"); }},
            {"wrestling", [](const TrophyOperands& o) -> ConditionValue { return o.skill("Wrestling"); }},
            {"skill", [](const TrophyOperands& o) -> ConditionValue { return num(o.set_.skills()); }},
        };
        const auto it = kNames.find(name);
        if (it == kNames.end()) return careerOperand(player_, name);
        return it->second(*this);
    }

    // Another row of the set: in check whether it was received, in the progress whether it was completed.
    ConditionValue fallback(const std::string& name) const override {
        // Pairs with the operand "cleared", which is true. In check, ["tro_01", "cleared"] with
        // "=" holds once tro_01 is received; before that the absent value differs from true. An id
        // the set lacks gives false, which also differs from true.
        const TrophyEntry* row = set_.getInfo(name);
        if (!row) return false;
        if (mode_ == Fallback::Completed) return row->got == row->max;
        if (row->received) return true;
        return std::monostate{};
    }

private:
    // A skill without a value counts as 0. The key is matched with its letter case, unlike the
    // operand name that leads here.
    ConditionValue skill(const char* name) const {
        const auto it = skills_.find(name);
        return num(it == skills_.end() ? 0 : it->second);
    }

    const TrophyPlayer& player_;
    const SkillValues& skills_;
    const TrophySet& set_;
    Fallback mode_;
    std::int64_t legendaryGloves_;
};

// Equality and inequality are spelled "==" and "~=" in progress output, whereas conditions write
// "=" and "!=".
std::string progressOperator(ConditionOperator op) {
    switch (op) {
    case ConditionOperator::Greater: return ">";
    case ConditionOperator::GreaterEqual: return ">=";
    case ConditionOperator::Less: return "<";
    case ConditionOperator::LessEqual: return "<=";
    case ConditionOperator::Equal: return "==";
    case ConditionOperator::NotEqual: return "~=";
    }
    return "";
}

std::optional<std::string> optionalText(const json& row, const char* key) {
    return jf::text(row, key);
}

} // namespace

// ---- rows ----

json TrophyEntry::toJson() const {
    // Starts from the unrecognised keys so that they pass through, then writes the typed fields
    // over them. Null, absent and false fields are left out, except max and got, which are written
    // each time.
    json j = other;
    if (!condition.is_null()) j["condition"] = condition;
    j["max"] = max;
    if (!reward.is_null()) j["reward"] = reward;
    if (WhenAchieved) j["WhenAchieved"] = *WhenAchieved;
    if (WhenReceived) j["WhenReceived"] = *WhenReceived;
    if (isSilent()) j["silent"] = silent;
    j["got"] = got;
    if (receivable) j["receivable"] = true;
    if (received) j["received"] = true;
    return j;
}

// Reads the definition, not the progress: got, receivable and received keep their defaults even
// when the source has them. A row that is no object becomes a default entry with no condition.
TrophyEntry TrophyEntry::fromJson(const json& row) {
    TrophyEntry e;
    if (!row.is_object()) return e;
    e.condition = row.value("condition", json());
    e.max = jf::integerOr(row, "max", 1);
    e.reward = row.value("reward", json());
    e.WhenAchieved = optionalText(row, "WhenAchieved");
    e.WhenReceived = optionalText(row, "WhenReceived");
    e.silent = row.value("silent", json());
    // The three progress keys are listed so that they do not slip into other and reappear in
    // toJson.
    e.other = jf::otherKeys(row, {"condition", "max", "reward", "WhenAchieved", "WhenReceived", "silent",
                                  "got", "receivable", "received"});
    return e;
}

json ClauseProgress::toJson() const {
    // The game:: prefix below is needed because the member toJson hides the free function of the
    // same name.
    return {{"condition", {{"operand1", operand1}, {"operator", op}, {"operand2", operand2}}},
            {"progress", {{"operand1", game::toJson(value1)}, {"operand2", game::toJson(value2)}}}};
}

// ---- the set ----

TrophySet TrophySet::New(const std::vector<json>& sources, std::set<std::string> moveIds,
                         ModelServices* services) {
    // A repeated id replaces the whole earlier row; fields are not merged. The skill count can
    // stay 0 here because no new row is received.
    TrophySet set;
    for (const auto& source : sources) {
        if (!source.is_object()) continue;
        for (const auto& [id, row] : source.items())
            set.trophies_[id] = TrophyEntry::fromJson(row);
    }
    set.moveIds_ = std::move(moveIds);
    set.services_ = services;
    return set;
}

// Receivable is not saved as such: the row's count has reached its maximum, and decode derives the
// flag from that.
json TrophySet::CloneForSave() const {
    json saved = json::object();
    for (const auto& [id, row] : trophies_)
        saved[id] = row.received ? json("d") : json(row.got);
    return saved;
}

// Applies saved values on top of the current rows without running callbacks. Rows that the save
// does not mention keep their state.
void TrophySet::decode(const json& saved) {
    if (saved.is_object()) {
        for (const auto& [id, value] : saved.items()) {
            auto it = trophies_.find(id);
            // A save may name a row that the sources do not define; it is reported and skipped,
            // and the rest still loads.
            if (it == trophies_.end()) {
                print("Warning trophy ID " + id + " is missing.");
                continue;
            }
            TrophyEntry& row = it->second;
            if (value == "d") {
                row.received = true;
            } else if (auto got = jf::toInteger(value)) {
                // With max 3, a saved 2 leaves the row locked and a saved 3 makes it receivable.
                // Values that are neither "d" nor convertible to an integer are ignored.
                row.got = *got;
                if (row.got >= row.max) row.receivable = true;
            }
        }
    }
    // One recount after the loop is enough, since nothing in the loop reads the cached count.
    recountSkills();
}

// Adds one step of progress per call. With max 3, the first two calls only raise got, and the
// third achieves the row and runs the callbacks.
void TrophySet::unlock(const std::string& id, const OnAchieved& onAchieved, const OnReceived& onReceived) {
    auto it = trophies_.find(id);
    if (it == trophies_.end()) return;
    TrophyEntry& row = it->second;
    // Makes further calls on an achieved row harmless, so the achievement is announced once. A max
    // of 0 or less also stops here on a fresh row.
    if (row.received || row.receivable || row.got >= row.max) return;
    ++row.got;
    if (row.got != row.max) return;
    // Silence applies to the service log only; the printed line below appears for silent rows too.
    if (!row.isSilent()) log("achieved", id);
    print("achieved " + id);
    // Must be set before the steps below, because receive refuses a row that is not receivable.
    row.receivable = true;
    if (onAchieved) onAchieved(id);
    // An absent WhenAchieved compares unequal, so such a row waits for an explicit receive.
    if (row.WhenAchieved == "receive") receive(id, onReceived);
}

// Each call adds at most one step to a row whose condition holds, so a row with max 3 needs three
// successful checks.
void TrophySet::check(const TrophyPlayer& player, const SkillValues& currentSkills,
                      const OnAchieved& onAchieved, const OnReceived& onReceived) {
    // The operands refer to this set itself. Rows are walked in id order, so one received during
    // the walk is already seen by conditions of later ids, while earlier ids see it at the next
    // check.
    const TrophyOperands operands(player, currentSkills, *this, TrophyOperands::Fallback::Received);
    // unlock changes rows but never adds or removes one, so the walk stays valid.
    for (const auto& [id, row] : trophies_)
        if (!row.received && evaluateConditionList(row.condition, operands, false))
            unlock(id, onAchieved, onReceived);
}

std::optional<TrophyEntry> TrophySet::receive(const std::string& id, const OnReceived& onReceived) {
    auto it = trophies_.find(id);
    if (it == trophies_.end() || !it->second.receivable || it->second.received) return std::nullopt;
    // Runs while the row is still receivable and not yet received, so if the callback throws, the
    // row can be received again later.
    if (onReceived) onReceived(it->second.WhenReceived, id);
    // Looked up anew after the callback; at throws if the row is no longer there.
    TrophyEntry& row = trophies_.at(id);
    if (!row.isSilent()) log("received", id);
    row.receivable = false;
    row.received = true;
    // The flag just set may belong to a move row, and the "skill" operand reads the cached count.
    recountSkills();
    // The caller gets a copy of the row in its received state.
    return row;
}

// The pointer refers to the entry inside the set, so it shows later changes and is valid only
// while that row exists.
const TrophyEntry* TrophySet::getInfo(const std::string& id) const {
    auto it = trophies_.find(id);
    return it == trophies_.end() ? nullptr : &it->second;
}

// A known row without a reward list gives an empty object, which differs from none. Clauses "="
// with ["dollar", 100] and "*" with ["dollar", 2] give {"dollar": 100, "dollar_multiplier": 2}. A
// repeated key keeps the last value, and other operators are ignored.
std::optional<json> TrophySet::getReward(const std::string& id) const {
    const TrophyEntry* row = getInfo(id);
    if (!row) return std::nullopt;
    json out = json::object();
    if (!row->reward.is_array()) return out;
    for (const auto& clause : row->reward) {
        if (!clause.is_object()) continue;
        const auto op = jf::text(clause, "operator");
        const json& key = operandAt(clause, 0);
        if (!op || !key.is_string()) continue;
        const auto& name = key.get_ref<const std::string&>();
        if (*op == "=")
            out[name] = operandAt(clause, 1);
        else if (*op == "*")
            out[name + "_multiplier"] = operandAt(clause, 1);
    }
    return out;
}

// Uses the same operators and operand lookup as check but reports the values instead of a verdict.
// An unknown id or a condition that is no list gives an empty result.
std::vector<std::vector<ClauseProgress>> TrophySet::getProgress(const TrophyPlayer& player,
                                                                const SkillValues& currentSkills,
                                                                const std::string& id) const {
    std::vector<std::vector<ClauseProgress>> out;
    const TrophyEntry* row = getInfo(id);
    if (!row || !row->condition.is_array()) return out;
    // In this mode another row counts by its progress, so one that is achieved but still waiting
    // to be received shows as true.
    const TrophyOperands operands(player, currentSkills, *this, TrophyOperands::Fallback::Completed);
    for (const auto& group : row->condition) {
        // Added before the group is examined, so a malformed group leaves an empty list and the
        // positions still match those of the condition.
        auto& items = out.emplace_back();
        if (!group.is_array()) continue;
        for (const auto& clause : group) {
            if (!clause.is_object()) continue;
            const auto op = conditionOperator(clause.value("operator", json()));
            // Clauses that evaluation skips are left out here too, so positions inside a group can
            // differ from the source.
            if (!op) continue;
            const json& a = operandAt(clause, 0);
            const json& b = operandAt(clause, 1);
            items.push_back(
                {a, progressOperator(*op), b, resolveOperand(a, operands), resolveOperand(b, operands)});
        }
    }
    return out;
}

json TrophySet::toJson() const {
    json rows = json::object();
    for (const auto& [id, row] : trophies_)
        rows[id] = row.toJson();
    return {{"trophies", std::move(rows)}, {"skills", skills_}};
}

// Counts from scratch rather than adding one, so repeated calls cannot drift. Move ids without a
// row in the set are not counted.
void TrophySet::recountSkills() {
    skills_ = std::count_if(moveIds_.begin(), moveIds_.end(), [&](const std::string& id) {
        const TrophyEntry* row = getInfo(id);
        return row && row->received;
    });
}

// Without services, logging and printing do nothing and the set works the same otherwise.
void TrophySet::log(const char* etype, const std::string& id) const {
    if (services_) services_->log("challenge", {{"varchar:etype", etype}, {"text:chl_id", id}}, true);
}

void TrophySet::print(const std::string& line) const {
    if (services_) services_->print(line);
}

} // namespace game
