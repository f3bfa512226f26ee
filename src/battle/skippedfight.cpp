/*
 * Plays out the rest of a fight in one loop: a pass draws an attack, resolves it to damage, books
 * it in the result and takes it off the struck side's bar, until one bar is no longer alive. The
 * hooks run after the bar has changed.
 */
#include "battle/skippedfight.h"

#include "game/jsonfields.h"

namespace battle {

// With 200 maximum HP and the default multiplier of 5, losing 50 HP earns 50 / 1000 = 0.05.
double rageGain(std::int64_t effectiveDamage, std::int64_t maxHp, const nlohmann::json& gameValues) {
    const double divisor =
        static_cast<double>(maxHp) * game::jsonfields::numberOr(gameValues, "RageMultiPlier", 5);
    return divisor > 0 ? static_cast<double>(effectiveDamage) / divisor : 0;
}

void SimulateSkippedFight(BattleSystem& rules, HpBar& player, HpBar& opponent, BattleResult& result,
                          std::optional<SpecialMove>& pendingSpecial, const nlohmann::json& gameValues,
                          const SkippedFightRules& skip) {
    result.skipped = true;
    while (player.isAlive() && opponent.isAlive()) {
        AttackInfo attack = rules.attack(pendingSpecial ? &*pendingSpecial : nullptr);
        attack.timingMultiplier = 1;
        result.finishBlow = false;
        const DamageInfo blow = rules.damage(attack);
        if (blow.attacker == Side::Player) {
            ++result.nAttacked;
            // The tally takes the raw damage, while the bar loses only the net amount.
            result.opponentDamage[blow.skill] += blow.damage;
            const auto net = opponent.calcEffectiveDamage(blow.damage, false);
            opponent.setDeltaHP(-net.toApply);
            if (net.netted) result.overKill = true;
            if (skip.onBlow) skip.onBlow(blow, net);
        } else if (!skip.winAlways) {
            ++result.nReceived;
            result.myDamage[blow.skill] += blow.damage;
            const auto net = player.calcEffectiveDamage(blow.damage, false);
            player.setDeltaHP(-net.toApply);
            if (skip.addRage) skip.addRage(rageGain(net.effective, player.MaxHP(), gameValues));
            if (skip.onBlow) skip.onBlow(blow, net);
        }
        // The attack was drawn through a pointer into this optional, so it is emptied only after
        // the blow is resolved.
        pendingSpecial.reset();
        player.wakeup();
        player.update(10000);
        opponent.wakeup();
        opponent.update(10000);
    }
}

} // namespace battle
