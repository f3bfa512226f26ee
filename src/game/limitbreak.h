#pragma once

#include "game/price.h"
#include "game/statnames.h"

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace game {

// One step of a physical value's limit break: how much each value's trainable maximum rises.
struct LimitBreakStep {
    std::int64_t unlockLevel = 1;
    Price price;
    StatValues increments;
    nlohmann::json toJson() const;
};

// The limit-break table: per physical value, the steps in the order they are bought.
class LimitBreak {
public:
    explicit LimitBreak(const nlohmann::json& table);

    // Step n (from 1) of the value, or none past its last step or for a value without steps.
    const LimitBreakStep* GetLimitBreakInfo(const std::string& stat, std::int64_t step) const;
    const std::map<std::string, std::vector<LimitBreakStep>>& steps() const { return steps_; }

private:
    std::map<std::string, std::vector<LimitBreakStep>> steps_;
};

} // namespace game
