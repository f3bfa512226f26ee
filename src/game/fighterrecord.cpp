/*
 * Reads fighter records of uncertain shape and gives plain numbers or text, or none when a needed
 * part is missing. The power index adds two groups through one summing helper that is strict about
 * the fighter's own values and lenient about the extra parts. Nothing here keeps state or changes
 * the record.
 */
#include "game/fighterrecord.h"

#include "game/jsonfields.h"
#include "game/statnames.h"

#include <cmath>
#include <string>

namespace game {

namespace jf = jsonfields;

namespace {

double part(const nlohmann::json& group, const char* kind, std::string_view stat) {
    const auto* g = jf::find(group, kind);
    return g ? jf::numberOr(*g, stat, 0) : 0;
}

// One own value that is missing or not a number voids the whole total, because a partial sum would
// pass for a weaker fighter.
template <std::size_t N>
std::optional<double> sum(const nlohmann::json& fighter, const char* group,
                          const std::array<std::string_view, N>& names,
                          std::initializer_list<const char*> kinds) {
    const auto* g = jf::find(fighter, group);
    const auto* self = g ? jf::find(*g, "self") : nullptr;
    if (!self || !self->is_object()) return std::nullopt;
    double total = 0;
    for (auto name : names) {
        const auto v = jf::number(*self, name);
        if (!v) return std::nullopt;
        total += *v;
        for (const char* kind : kinds)
            total += part(*g, kind, name);
    }
    return total;
}

} // namespace

std::optional<std::int64_t> CalcFPI(const nlohmann::json& fighter) {
    const auto s = sum(fighter, "fightingSkills", FightingSkills, {"bonus", "apprentice"});
    const auto p = sum(fighter, "physicalData", PhysicalData, {"bonus"});
    if (!s || !p) return std::nullopt;
    // The sums are doubles, so fractions last until the floor: S = 100 and P = 50 give 100 + 37.5
    // = 137.5, hence 137.
    return jf::floorToInt(*s + *p * 3 / 4);
}

std::optional<StatNumbers> SelfValues(const nlohmann::json& fighter, std::string_view group) {
    const auto* g = jf::find(fighter, group);
    const auto* self = g ? jf::find(*g, "self") : nullptr;
    if (!self || !self->is_object()) return std::nullopt;
    // May stay empty: a "self" map without numbers gives an empty result, not none.
    StatNumbers out;
    for (const auto& [name, value] : self->items())
        if (value.is_number()) out[name] = value.get<double>();
    return out;
}

std::optional<std::string> NormalizeUid(const nlohmann::json& uid) {
    if (uid.is_string()) return uid.get<std::string>();
    if (uid.is_number_integer()) return uid.dump();
    if (uid.is_number_float()) {
        const double d = uid.get<double>();
        // JSON has no way to write NaN or infinity, so neither can become an id.
        if (!std::isfinite(d)) return std::nullopt;
        return jf::numberJson(d).dump();
    }
    return std::nullopt;
}

} // namespace game
