#pragma once

#include "battle/battlesystem.h"
#include "lib/console.h"

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace battle {

// Where a step's effects appear: the centre's offset from the middle of the hit fighter's picture, and half
// the box's extent.
struct EffectBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// One timed step of an attack pattern. A reaction's damage steps also carry their share of the blow and the
// effect, box and scale carried over from earlier steps.
struct PatternStep {
    enum class Kind { Attacker, Attackee, Damage };
    Kind kind = Kind::Damage;
    double time = 0;
    // Moves.
    double dx = 0;
    double dy = 0;
    double duration = 0;
    std::string easeX = "linear";
    std::string easeY = "linear";
    double stay = 0;
    // Events.
    std::vector<std::string> effects;
    bool effectList = false; // given as a list, so "beginTouch" in it is no window mark
    std::optional<double> percent;
    std::optional<EffectBox> range;
    std::optional<double> scale;
    // Reaction damage steps only.
    std::optional<std::int64_t> damage;
    bool critical = false;
    int nEffect = 1;
    int combo = 1;

    // A damage step whose effect is exactly that one name.
    bool isMark(std::string_view name) const {
        return kind == Kind::Damage && !effectList && effects.size() == 1 && effects[0] == name;
    }
    double end() const { return time + duration + stay; }
};

using Pattern = std::vector<PatternStep>;

// The tap window of a wind-up ("beginTouch" and "endTouch", 0 when absent) and its length.
struct WindUpTimes {
    double begin = 0;
    double end = 0;
    double length = 0;
};
WindUpTimes windUpTimes(const Pattern& steps);
// The largest time + duration + stay of the steps.
double timelineLength(const Pattern& steps);

// The skill and stance codes of a drawn blow's patterns ("box_str"); empty for a skill without a code.
std::string blowPrefix(std::string_view skill, std::string_view strength);

// The attack pattern table and the lookups of the three phases of a blow.
class DamagePatterns {
public:
    // Wind-ups whose tap window is shorter than the critical window or ends after the strike begins are
    // refused at load (they count as missing).
    explicit DamagePatterns(const nlohmann::json& table = nlohmann::json::object(),
                            double criticalWindow = 150, lib::Console console = {});

    const Pattern& draw(const AttackInfo& blow) const;
    const Pattern& attack(const AttackInfo& blow) const;
    // The reaction with the blow's damage split over its damage steps; finishing when the blow knocks out.
    Pattern damage(const DamageInfo& blow, bool finishing) const;

    const Pattern* find(const std::string& name) const;
    // The effects named by the steps of the patterns whose names begin with the prefix, each once.
    std::vector<std::string> effectsOf(std::string_view prefix) const;
    std::size_t size() const { return patterns_.size(); }

    // What is wrong with the table: one line per refused wind-up or malformed pattern.
    static std::vector<std::string> validate(const nlohmann::json& table, double criticalWindow = 150);

private:
    std::map<std::string, Pattern, std::less<>> patterns_;
    lib::Console console_;
};

// The damage split over a reaction's damage steps, with the carried effects, boxes and scales.
Pattern splitDamage(const Pattern& reaction, const DamageInfo& blow);

} // namespace battle
