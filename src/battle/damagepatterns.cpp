/*
 * Reads a JSON table of attack patterns into timed steps and picks one for each phase of a blow.
 * The constructor parses each entry, drops the malformed ones and the wind-ups with an unusable
 * tap window, and stores the rest by name. Lookups join a prefix, either the special move's name
 * or a skill and stance code, to a phase suffix, so a key in the table has to match that spelling
 * exactly. A reaction is returned as a copy with the blow's damage shared out over its steps.
 */
#include "battle/damagepatterns.h"

#include "game/jsonfields.h"

#include <algorithm>
#include <cmath>

namespace battle {

namespace jf = game::jsonfields;

namespace {

const Pattern kEmpty;

std::optional<std::pair<double, double>> point(const nlohmann::json& j) {
    if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number())
        return std::pair{j[0].get<double>(), j[1].get<double>()};
    auto x = jf::number(j, "x"), y = jf::number(j, "y");
    if (x && y) return std::pair{*x, *y};
    return std::nullopt;
}

std::optional<PatternStep> parseStep(const nlohmann::json& row) {
    auto kind = jf::text(row, "kind");
    if (!kind) return std::nullopt;
    PatternStep s;
    if (*kind == "attacker")
        s.kind = PatternStep::Kind::Attacker;
    else if (*kind == "attackee")
        s.kind = PatternStep::Kind::Attackee;
    else if (*kind == "damage")
        s.kind = PatternStep::Kind::Damage;
    else
        return std::nullopt;
    s.time = jf::numberOr(row, "time", 0);
    s.duration = jf::numberOr(row, "duration", 0);
    s.stay = jf::numberOr(row, "stay", 0);
    // A lone number is a horizontal move and leaves dy at 0; a point sets both axes.
    if (const auto* d = jf::find(row, "distance")) {
        if (d->is_number())
            s.dx = d->get<double>();
        else if (auto p = point(*d))
            std::tie(s.dx, s.dy) = *p;
    }
    if (const auto* e = jf::find(row, "easing")) {
        if (e->is_string()) {
            s.easeX = e->get<std::string>();
        } else if (e->is_array() && !e->empty()) {
            if ((*e)[0].is_string()) s.easeX = (*e)[0].get<std::string>();
            if (e->size() > 1 && (*e)[1].is_string()) s.easeY = (*e)[1].get<std::string>();
        }
    }
    if (const auto* e = jf::find(row, "effect")) {
        if (e->is_string()) {
            s.effects.push_back(e->get<std::string>());
        } else if (e->is_array()) {
            s.effectList = true;
            for (const auto& name : *e)
                if (name.is_string()) s.effects.push_back(name.get<std::string>());
        }
    }
    s.percent = jf::number(row, "percent");
    s.scale = jf::number(row, "scale");
    // Two opposite corners become a centre and half extents: (-20, -10) and (40, 30) give centre
    // (10, 10), half width 30 and half height 20. Without both corners the step has no range of
    // its own.
    auto r1 = point(row.value("range1", nlohmann::json())), r2 = point(row.value("range2", nlohmann::json()));
    if (r1 && r2)
        s.range = EffectBox{(r1->first + r2->first) / 2, (r1->second + r2->second) / 2,
                            (r2->first - r1->first) / 2, (r2->second - r1->second) / 2};
    return s;
}

std::optional<Pattern> parsePattern(const nlohmann::json& steps) {
    if (!steps.is_array()) return std::nullopt;
    Pattern p;
    for (const auto& row : steps) {
        auto s = parseStep(row);
        // One unreadable step rejects the whole pattern, so none is stored with a step silently
        // left out.
        if (!s) return std::nullopt;
        p.push_back(std::move(*s));
    }
    return p;
}

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Why a wind-up cannot hold a fair tap window, or nothing.
std::optional<std::string> windUpFault(const Pattern& p, double criticalWindow) {
    // Missing marks read as 0, so a wind-up with neither has a window of 0 ms and fails here for
    // any positive critical window.
    const auto w = windUpTimes(p);
    if (w.end - w.begin < criticalWindow) return "a tap window of " + std::to_string(w.end - w.begin) + " ms";
    // The marks themselves would stretch the wind-up to the window's end: the moves must hold it.
    double moves = 0;
    // With moves ending at 600 ms, an endTouch at 650 is refused and one at 600 passes.
    for (const auto& s : p)
        if (!s.isMark("beginTouch") && !s.isMark("endTouch")) moves = std::max(moves, s.end());
    if (w.end > moves) return "a tap window that ends after the strike begins";
    return std::nullopt;
}

std::string prefixOf(bool special, const std::optional<std::string>& move, std::string_view skill,
                     std::string_view strength) {
    if (special && move) return *move;
    return blowPrefix(skill, strength);
}

} // namespace

WindUpTimes windUpTimes(const Pattern& steps) {
    WindUpTimes w;
    for (const auto& s : steps) {
        if (s.isMark("beginTouch")) w.begin = s.time;
        if (s.isMark("endTouch")) w.end = s.time;
    }
    w.length = timelineLength(steps);
    return w;
}

double timelineLength(const Pattern& steps) {
    double length = 0;
    for (const auto& s : steps)
        length = std::max(length, s.end());
    return length;
}

std::string blowPrefix(std::string_view skill, std::string_view strength) {
    static constexpr std::pair<std::string_view, std::string_view> kSkills[] = {
        {"Boxing", "box"}, {"Jujutsu", "jiu"}, {"Karate", "kar"}, {"KungFu", "kun"}, {"Wrestling", "wre"}};
    std::string_view code;
    for (const auto& [name, c] : kSkills)
        if (name == skill) code = c;
    if (code.empty()) return {};
    // Any strength but the ground one counts as standing: Karate gives kar_str or, on the ground,
    // kar_gra.
    const std::string_view stance = strength == kGroundStrength ? "gra" : "str";
    return std::string(code) + "_" + std::string(stance);
}

DamagePatterns::DamagePatterns(const nlohmann::json& table, double criticalWindow, lib::Console console)
    : console_(std::move(console)) {
    if (!table.is_object()) return;
    for (const auto& [name, steps] : table.items()) {
        auto p = parsePattern(steps);
        if (!p) {
            console_.print("attack pattern " + name + " is malformed");
            continue;
        }
        if (endsWith(name, "_draw")) {
            if (auto fault = windUpFault(*p, criticalWindow)) {
                console_.print("attack pattern " + name + " refused: " + *fault);
                continue;
            }
        }
        patterns_.emplace(name, std::move(*p));
    }
}

// Applies the constructor's checks in the same order without storing anything; a new rule has to
// be added to both to keep them in step.
std::vector<std::string> DamagePatterns::validate(const nlohmann::json& table, double criticalWindow) {
    std::vector<std::string> faults;
    if (!table.is_object()) return {"the table is no record"};
    for (const auto& [name, steps] : table.items()) {
        auto p = parsePattern(steps);
        if (!p)
            faults.push_back(name + ": malformed");
        else if (endsWith(name, "_draw"))
            if (auto fault = windUpFault(*p, criticalWindow)) faults.push_back(name + ": " + *fault);
    }
    return faults;
}

std::vector<std::string> DamagePatterns::effectsOf(std::string_view prefix) const {
    std::vector<std::string> out;
    // The map is sorted by name, so the matches form one run starting at lower_bound, and the walk
    // can stop at the first name without the prefix. An empty prefix covers the whole table.
    for (auto it = patterns_.lower_bound(prefix); it != patterns_.end() && it->first.starts_with(prefix);
         ++it)
        for (const PatternStep& step : it->second)
            for (const std::string& effect : step.effects)
                if (std::find(out.begin(), out.end(), effect) == out.end()) out.push_back(effect);
    return out;
}

const Pattern* DamagePatterns::find(const std::string& name) const {
    auto it = patterns_.find(name);
    return it == patterns_.end() ? nullptr : &it->second;
}

// The result refers into the map or to the shared empty pattern, so it is valid even on a miss,
// but it must not be kept past this object.
const Pattern& DamagePatterns::draw(const AttackInfo& blow) const {
    if (const auto* p = find(prefixOf(blow.special, blow.move, blow.skill, blow.strength) + "_draw"))
        return *p;
    console_.print("draw " + blow.skill + blow.strength + " has no command data.");
    return kEmpty;
}

const Pattern& DamagePatterns::attack(const AttackInfo& blow) const {
    // Unlike a missing wind-up, a missing strike gives the empty pattern without a console line.
    const auto* p = find(prefixOf(blow.special, blow.move, blow.skill, blow.strength) + "_atk");
    return p ? *p : kEmpty;
}

Pattern DamagePatterns::damage(const DamageInfo& blow, bool finishing) const {
    const char* suffix =
        blow.critical ? (finishing ? "_fin_cri" : "_cri") : (finishing ? "_fin_dmg" : "_dmg");
    const auto name = prefixOf(blow.special, blow.move, blow.skill, blow.strength) + suffix;
    const auto* p = find(name);
    if (!p) {
        // The fallback drops the special move, the critical and the finish at once, down to the
        // skill's plain reaction. If that is missing too, the result is an empty pattern, which
        // carries none of the damage.
        const auto fallback = blowPrefix(blow.skill, blow.strength) + "_dmg";
        console_.print("no data for " + name + " not found. use " + fallback + " instead");
        p = find(fallback);
    }
    return p ? splitDamage(*p, blow) : Pattern{};
}

// Each share is the damage times percent over the total, rounded up and capped by what is left. A
// blow of 10 over 33, 33 and 34 percent gives 4, 4 and 2: the rounded shares would come to 12, but
// the last step gets the 2 remaining.
Pattern splitDamage(const Pattern& reaction, const DamageInfo& blow) {
    double total = 0;
    for (const auto& s : reaction)
        if (s.kind == PatternStep::Kind::Damage) total += s.percent.value_or(0);
    // Percents that are absent or sum to 0 would otherwise divide by zero below.
    if (total == 0) total = 100;
    const double d = static_cast<double>(blow.damage);
    std::int64_t remainder = blow.damage;
    std::vector<std::string> effects;
    bool effectList = false;
    std::optional<EffectBox> range;
    std::optional<double> scale;
    Pattern out = reaction;
    for (auto& s : out) {
        if (s.kind != PatternStep::Kind::Damage) continue;
        // An explicit empty list also counts as given and stops the carry, while a step with no
        // effect at all repeats the last one.
        if (!s.effects.empty() || s.effectList) {
            effects = s.effects;
            effectList = s.effectList;
        } else {
            s.effects = effects;
            s.effectList = effectList;
        }
        if (s.range)
            range = s.range;
        else
            s.range = range;
        if (s.scale)
            scale = s.scale;
        else
            s.scale = scale;
        s.critical = blow.critical;
        s.nEffect = blow.nEffect.value_or(1);
        s.combo = blow.combo;
        const double p = s.percent.value_or(0);
        // A step without a positive percent keeps its effects but leaves damage unset, which
        // differs from a share of 0.
        if (p > 0) {
            std::int64_t share = jf::ceilToInt(d * p / total);
            if (remainder < share) {
                share = remainder;
                remainder = 0;
            } else {
                remainder -= share;
            }
            s.damage = share;
        }
    }
    return out;
}

} // namespace battle
