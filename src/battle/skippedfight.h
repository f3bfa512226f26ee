#pragma once

#include "battle/battleresult.h"
#include "battle/battlesystem.h"
#include "battle/hpbar.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

namespace battle {

struct SkippedFightRules {
    bool winAlways = false; // the opponent's blows are drawn and change nothing
    // Gets the rage the player earns from a blow taken; empty where no rage is earned (the practice).
    std::function<void(double)> addRage;
    // Sees every resolved blow with the damage its bar took.
    std::function<void(const DamageInfo&, const NetResult&)> onBlow;
};

// The rest of a fight decided at once, without taps: blows alternate until a fighter is down, the safety net
// may catch either side, and the pending special is the first blow. Both bars end drained.
void SimulateSkippedFight(BattleSystem& rules, HpBar& player, HpBar& opponent, BattleResult& result,
                          std::optional<SpecialMove>& pendingSpecial, const nlohmann::json& gameValues,
                          const SkippedFightRules& skip = {});

// The rage a blow taken earns: the HP lost over RageMultiPlier maximums; none when that is no number.
double rageGain(std::int64_t effectiveDamage, std::int64_t maxHp, const nlohmann::json& gameValues);

} // namespace battle
