/*
 * Finds the picture path of a reward kind by scanning a small fixed table, then applies the
 * fallback if asked.
 */
#include "pane/rewardkinds.h"

#include <array>
#include <utility>

namespace pane {

std::optional<std::string> rewardKindImage(std::string_view kind, bool withFallback) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kImages{{
        {"dollar", "data/ui/money.png"},
        {"gold", "data/ui/gold.png"},
        {"energyDrink", "data/ui/stamina_drink.png"},
        {"spiritDrink", "data/ui/spirit_drink.png"},
        {"rageDrink", "data/ui/rage_drink.png"},
        {"staminaDrink", "data/ui/hp_drink.png"},
        {"glove", "data/ui/gym_equipments/glove_pro.png"},
    }};
    for (const auto& [k, image] : kImages)
        if (k == kind) return std::string(image);
    // Matching is exact: "Gold" misses the "gold" row, so it gives nullopt here, or the question
    // mark with the fallback.
    if (!withFallback) return std::nullopt;
    if (kind == "drink") return std::string("data/ui/stamina_drink.png");
    return std::string("data/ui/question.png");
}

} // namespace pane
