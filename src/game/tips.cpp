/*
 * Chooses one tip to show after a lost fight. afterFight draws against a chance, which chanceFor
 * reads from the game values, and on success getTips works out a table of named figures about the
 * player and the fight. The condition of each stored rule is then evaluated against that table,
 * and among the rules that hold the lowest priority wins. The object keeps references to the
 * limit-break data and the random source, so both must outlive it.
 */
#include "game/tips.h"

#include "game/inventory.h"
#include "game/jsonfields.h"
#include "game/statnames.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <random>

namespace game {

namespace jf = jsonfields;
using nlohmann::json;

namespace {

// The physical value behind each rate and limit-break operand.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kPhysicalNames{
    {{"stamina", "Stamina"},
     {"defense", "Defense"},
     {"striking", "Standing Strength"},
     {"grappling", "Ground Strength"}}};

// What one choice works out once, before the rules are evaluated.
struct TipFigures {
    // The transparent comparator lets named() search with a string_view without building a string
    // first.
    std::map<std::string, ConditionValue, std::less<>> values;
};

// Resolves the words of a rule condition: computed figures through named(), trophies through
// fallback(). It only borrows both sources, so it must not outlive the getTips call that builds
// it.
class TipOperands final : public ConditionOperands {
public:
    TipOperands(const TipFigures& figures, const TrophySet& achievements)
        : figures_(figures), achievements_(achievements) {}
    std::optional<ConditionValue> named(std::string_view name) const override {
        const auto it = figures_.values.find(name);
        if (it == figures_.values.end()) return std::nullopt;
        return it->second;
    }
    // Another name is a row of the achievements set: whether it was received.
    ConditionValue fallback(const std::string& name) const override {
        const TrophyEntry* row = achievements_.getInfo(name);
        // An unknown trophy gives monostate, which stays distinct from false, the answer for a
        // known trophy not yet received.
        if (!row) return std::monostate{};
        return row->received;
    }

private:
    const TipFigures& figures_;
    const TrophySet& achievements_;
};

} // namespace

Tips::Tips(const json& rules, const LimitBreak& limitBreak, bool facebookConnect, lib::Rng& random)
    : limitBreak_(limitBreak), random_(random) {
    // Entries that are not objects are dropped here because getTips calls rule.value(), which
    // throws on anything else.
    if (rules.is_array())
        for (const auto& rule : rules)
            if (rule.is_object()) rules_.push_back(rule);
    if (facebookConnect) return;
    const auto it = std::find_if(rules_.begin(), rules_.end(),
                                 [](const json& r) { return jf::text(r, "id") == "NoFacebookConnect"; });
    if (it != rules_.end()) rules_.erase(it);
}

// Each ceiling starts at the base and gains the increments of the steps unlocked at the player's
// level. The steps of all physical values are walked, not just those of name, because a step can
// raise several stats. With base 40, unlocked increments of 10 and 5 trained points the rate is 45
// / 50 = 0.9. Allocated points enter neither side of the division.
double Tips::trainingRate(const TipsPlayer& player, const std::string& name) const {
    std::map<std::string, double> ceiling;
    for (auto value : PhysicalData)
        ceiling[std::string(value)] = static_cast<double>(player.physical(value).base);
    for (auto value : PhysicalData) {
        const auto it = limitBreak_.steps().find(std::string(value));
        if (it == limitBreak_.steps().end()) continue;
        for (const auto& step : it->second) {
            // Stopping here relies on steps sorted by rising unlock level; in an unsorted list,
            // unlocked steps behind the first locked one would be lost.
            if (step.unlockLevel > player.level()) break;
            for (const auto& [stat, amount] : step.increments)
                if (amount > 0) ceiling[stat] += static_cast<double>(amount);
        }
    }
    const StatRecord r = player.physical(name);
    return static_cast<double>(r.base + r.current + r.inWorking) / ceiling[name];
}

std::optional<std::string> Tips::getTips(const TipsPlayer& player, const json& battleFigures) const {
    TipFigures f;
    auto& v = f.values;
    v["true"] = true;
    v["false"] = false;
    v["skillpoints"] = static_cast<double>(player.bonusPoints());
    for (const auto& [word, stat] : kPhysicalNames) {
        const std::string name(stat);
        v[std::string(word) + "rate"] = trainingRate(player, name);
        // Looks one step past those bought: with 2 bought it asks for step 3. No such step, or one
        // above the player's level, gives false.
        const auto* next = limitBreak_.GetLimitBreakInfo(name, player.limitBreaksBought(name) + 1);
        v[std::string(word) + "limitbreakable"] = next && next->unlockLevel <= player.level();
    }
    v["apprenticerate"] =
        static_cast<double>(player.nApprentices()) / static_cast<double>(player.nMaxApprentices());
    v["1stquestareafinished"] = player.firstQuestAreaFinished();
    v["unclaimedchallenges"] = static_cast<double>(
        std::count_if(player.achievements().trophies().begin(), player.achievements().trophies().end(),
                      [](const auto& row) { return row.second.receivable; }));
    double lowest = std::numeric_limits<double>::infinity();
    for (double e : player.businessEfficiencies())
        lowest = std::min(lowest, e);
    v["minimumbusinessefficiency"] = std::min(1.0, lowest);
    v["usedstaminadrink"] = jf::numberOr(battleFigures, "hpDrink", 0);
    v["usedragedrink"] = jf::numberOr(battleFigures, "rageDrink", 0);
    v["usedcritical"] = jf::numberOr(battleFigures, "critical", 0);
    const auto& items = player.inventory();
    v["playerhaschampionshipequipment"] = std::any_of(items.begin(), items.end(), [](const json& a) {
        return hasRarity(a) && jf::find(a, "suffix") && !jf::find(a, "suffix")->is_null();
    });
    const auto spare = std::count_if(items.begin(), items.end(),
                                     [&](const json& a) { return hasRarity(a) && !player.isEquipped(a); });
    // Unequipped items with a rarity per apprentice: 3 for 4 apprentices give 0.75, and a surplus
    // goes above 1. Having no apprentices counts as 1 and avoids a division by zero.
    v["apprenticeequippedrate"] =
        player.nApprentices() == 0 ? 1.0
                                   : static_cast<double>(spare) / static_cast<double>(player.nApprentices());

    const TipOperands operands(f, player.achievements());
    std::optional<std::pair<double, std::string>> best;
    for (const auto& rule : rules_) {
        if (!evaluateConditionList(rule.value("condition", json()), operands, false)) continue;
        // The random fraction breaks ties: two rules of priority 2 that draw 0.3 and 0.7 score 1.7
        // and 1.3, so the second wins. A fraction below 1 cannot reverse whole priorities that
        // differ by 1 or more.
        const double adjusted = jf::numberOr(rule, "priority", 0) - lib::RandFraction(random_);
        if (!best || adjusted < best->first) best.emplace(adjusted, jf::text(rule, "id").value_or(""));
    }
    if (!best) return std::nullopt;
    return best->second;
}

// A known type whose key is missing gives 0, while an unknown type gives none. For street fights,
// match 1 or lower means no rematch, 2 the first rematch, and 3 and above share the last key.
std::optional<double> Tips::chanceFor(const json& gameValues, std::string_view battleType,
                                      std::int64_t match) {
    std::string key;
    if (battleType == "SF")
        key = match <= 1   ? "TipsChanceStreetFightNoRematch"
              : match == 2 ? "TipsChanceStreetFight1Rematch"
                           : "TipsChanceStreetFight2Rematch";
    else if (battleType == "News")
        key = "TipsChanceNews";
    else if (battleType == "LG")
        key = "TipsChanceChampionship";
    else if (battleType == "SP")
        key = "TipsChanceSparring";
    else if (battleType == "SC")
        key = "TipsChanceScout";
    else if (battleType == "Quest")
        key = "TipsChanceQuest";
    else
        return std::nullopt;
    return jf::numberOr(gameValues, key, 0);
}

std::optional<std::string> Tips::afterFight(const TipsPlayer& player, const json& battleResult,
                                            std::optional<double> chance) const {
    if (!chance || jf::flag(battleResult, "win").value_or(false)) return std::nullopt;
    // A chance of 0.25 needs a draw above 0.75. Drawing before getTips spares the evaluation of
    // the rules when no tip is due.
    if (lib::RandFraction(random_) <= 1 - *chance) return std::nullopt;
    return getTips(player, battleResult);
}

} // namespace game
