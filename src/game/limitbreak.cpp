/*
 * Turns a JSON table of limit break steps, one list per stat, into records that are looked up by
 * stat and a step number counted from 1.
 */
#include "game/limitbreak.h"

#include "game/jsonfields.h"

namespace game {

namespace jf = jsonfields;

nlohmann::json LimitBreakStep::toJson() const {
    nlohmann::json j = {{"unlockLevel", unlockLevel}, {"price", price.toJson()}};
    for (const auto& [stat, v] : increments)
        j[stat] = v;
    return j;
}

LimitBreak::LimitBreak(const nlohmann::json& table) {
    if (!table.is_object()) return;
    for (const auto& [stat, list] : table.items()) {
        if (!list.is_array()) continue;
        auto& out = steps_[stat];
        // An entry that is no object still becomes a step with default values, so the steps after
        // it keep their numbers.
        for (const auto& j : list) {
            LimitBreakStep step;
            step.unlockLevel = jf::integerOr(j, "unlockLevel", 1);
            if (auto p = j.find("price"); j.is_object() && p != j.end()) step.price = Price::fromJson(*p);
            for (auto name : PhysicalData)
                step.increments[std::string(name)] = jf::integerOr(j, name, 0);
            out.push_back(std::move(step));
        }
    }
}

const LimitBreakStep* LimitBreak::GetLimitBreakInfo(const std::string& stat, std::int64_t step) const {
    auto it = steps_.find(stat);
    // With three steps, 1 to 3 map to indexes 0 to 2; 0 and 4 give null.
    if (it == steps_.end() || step < 1 || step > static_cast<std::int64_t>(it->second.size())) return nullptr;
    return &it->second[static_cast<std::size_t>(step - 1)];
}

} // namespace game
