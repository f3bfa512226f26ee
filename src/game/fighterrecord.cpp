#include "game/fighterrecord.h"

#include "game/statnames.h"

#include <cmath>
#include <string>

namespace game {

namespace {

double part(const nlohmann::json& group, const char* kind, std::string_view stat) {
    const auto g = group.find(kind);
    if (g == group.end() || !g->is_object()) return 0;
    const auto v = g->find(std::string(stat));
    return v != g->end() && v->is_number() ? v->get<double>() : 0;
}

template <std::size_t N>
std::optional<double> sum(const nlohmann::json& fighter, const char* group,
                          const std::array<std::string_view, N>& names,
                          std::initializer_list<const char*> kinds) {
    if (!fighter.is_object()) return std::nullopt;
    const auto g = fighter.find(group);
    if (g == fighter.end() || !g->is_object()) return std::nullopt;
    const auto self = g->find("self");
    if (self == g->end() || !self->is_object()) return std::nullopt;
    double total = 0;
    for (auto name : names) {
        const auto v = self->find(std::string(name));
        if (v == self->end() || !v->is_number()) return std::nullopt;
        total += v->get<double>();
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
    return static_cast<std::int64_t>(std::floor(*s + *p * 3 / 4));
}

} // namespace game
