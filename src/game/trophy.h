#pragma once

#include "game/modelenv.h"
#include "game/statnames.h"

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace game {

// ---- the condition language ----
//
// A condition list is a list of OR-groups, each a list of AND-clauses {"operator", "operand": [a, b]}:
//   [[{"operator": ">=", "operand": ["level", 10]}, {"operator": "=", "operand": ["tro_01", "cleared"]}]]
// A number stands for itself; a text is a name, looked up in lower case among the evaluator's operands and
// else handed, as written, to its fallback.

// Absent, a number or a truth value.
using ConditionValue = std::variant<std::monostate, double, bool>;

enum class ConditionOperator { Greater, GreaterEqual, Less, LessEqual, Equal, NotEqual };
// None for any other text (the clause is then skipped).
std::optional<ConditionOperator> conditionOperator(const nlohmann::json& op);
// Equality between values of one kind (two absent values are equal); ordering between numbers only.
bool compare(ConditionOperator op, const ConditionValue& a, const ConditionValue& b);
nlohmann::json toJson(const ConditionValue& v);

// The named operands of one evaluator.
class ConditionOperands {
public:
    virtual ~ConditionOperands() = default;
    // The value of a name in lower case; none when it is not one of this evaluator's names.
    virtual std::optional<ConditionValue> named(std::string_view lowerName) const = 0;
    // A name that is not one of them, with its letter case kept.
    virtual ConditionValue fallback(const std::string& name) const = 0;
};

ConditionValue resolveOperand(const nlohmann::json& operand, const ConditionOperands& operands);
// One AND-clause; a clause that is no object, or whose operator is none of the six, holds.
bool conditionClauseHolds(const nlohmann::json& clause, const ConditionOperands& operands);
// An absent list, or one without groups, gives emptyResult; a group without clauses holds.
bool evaluateConditionList(const nlohmann::json& list, const ConditionOperands& operands, bool emptyResult);

// ---- trophy sets ----

// What the trophy evaluator reads of the player, afresh at every evaluation.
class TrophyPlayer {
public:
    virtual ~TrophyPlayer() = default;
    virtual std::int64_t level() const = 0;
    virtual std::optional<std::int64_t> rank() const = 0;
    virtual std::int64_t dollar() const = 0;
    virtual std::int64_t playSec() const = 0;
    virtual std::int64_t daysInARow() const = 0;
    // The owned accessory instances, worn or not.
    virtual const std::vector<nlohmann::json>& accessories() const = 0;
    // Battle-type code -> {"win", "lose"}.
    virtual const nlohmann::json& winlose() const = 0;
    // Entries of the friend map with that status.
    virtual std::int64_t friendsWithStats(std::int64_t stats) const = 0;
    virtual std::int64_t apprentices() const = 0;
    // Seconds both training sets spent in the active state.
    virtual std::int64_t totalWorkingSec() const = 0;
    virtual std::int64_t maxAudience() const = 0;
    virtual std::int64_t businesses() const = 0;
    virtual std::int64_t boughtAccessories() const = 0;
};

// The operands of the player's career that every evaluator over the player shares: "level", "rank",
// "dollar", "win", "sfwin", "tnwin", "lgwin", "friends", "vip", "apprentice", "trainingequipment",
// "traininghours" (whole hours), "audience", "business", "boughtaccessories" and "cleared". None for any
// other name (the trophy evaluator knows more).
std::optional<ConditionValue> careerOperand(const TrophyPlayer& player, std::string_view lowerName);

// The current fighting-skill values (the trained values, without equipment and apprentices) by skill.
using SkillValues = StatValues;

// One row of a set.
struct TrophyEntry {
    nlohmann::json condition; // null: none, and check never achieves the row
    std::int64_t max = 1;
    nlohmann::json reward; // clauses {"operator": "=" or "*", "operand": [key, value]}
    std::optional<std::string> WhenAchieved;
    std::optional<std::string> WhenReceived;
    nlohmann::json silent; // null: not silent
    std::int64_t got = 0;
    bool receivable = false;
    bool received = false;
    nlohmann::json other = nlohmann::json::object();

    bool isSilent() const { return !silent.is_null(); }
    nlohmann::json toJson() const;
    static TrophyEntry fromJson(const nlohmann::json& row);
};

// One clause of a row's condition with its operands' current values.
struct ClauseProgress {
    nlohmann::json operand1;
    std::string op; // ">", ">=", "<", "<=", "==" or "~="
    nlohmann::json operand2;
    ConditionValue value1;
    ConditionValue value2;
    nlohmann::json toJson() const;
};

// Trophies, level achievements, move and screen unlocks and review moments: rows with a condition, a count
// that achieves them and what happens then. Rows go locked -> receivable -> received, never back.
class TrophySet {
public:
    using OnAchieved = std::function<void(const std::string& id)>;
    using OnReceived =
        std::function<void(const std::optional<std::string>& whenReceived, const std::string& id)>;

    TrophySet() = default;
    // The rows of all sources by id, a later source replacing an earlier row; moveIds are the rows that
    // count as received special moves. Logs go to services when given.
    static TrophySet New(const std::vector<nlohmann::json>& sources, std::set<std::string> moveIds = {},
                         ModelServices* services = nullptr);

    // Row id -> "d" for a received row, else its count.
    nlohmann::json CloneForSave() const;
    void decode(const nlohmann::json& saved);

    void unlock(const std::string& id, const OnAchieved& onAchieved = {}, const OnReceived& onReceived = {});
    void check(const TrophyPlayer& player, const SkillValues& currentSkills,
               const OnAchieved& onAchieved = {}, const OnReceived& onReceived = {});
    // Only a receivable row is received, once; none otherwise, and for an id the set lacks.
    std::optional<TrophyEntry> receive(const std::string& id, const OnReceived& onReceived = {});

    const TrophyEntry* getInfo(const std::string& id) const;
    // "=" clause: key -> value; "*" clause: key + "_multiplier" -> value. None for an id the set lacks.
    std::optional<nlohmann::json> getReward(const std::string& id) const;
    // One list per OR-group, one entry per clause with one of the six operators.
    std::vector<std::vector<ClauseProgress>>
    getProgress(const TrophyPlayer& player, const SkillValues& currentSkills, const std::string& id) const;

    const std::map<std::string, TrophyEntry>& trophies() const { return trophies_; }
    // Received rows among the move rows.
    std::int64_t skills() const { return skills_; }
    const std::set<std::string>& moveIds() const { return moveIds_; }
    // {"trophies": {...}, "skills": n}
    nlohmann::json toJson() const;

private:
    void recountSkills();
    void log(const char* etype, const std::string& id) const;
    void print(const std::string& line) const;

    std::map<std::string, TrophyEntry> trophies_;
    std::int64_t skills_ = 0;
    std::set<std::string> moveIds_;
    ModelServices* services_ = nullptr;
};

} // namespace game
