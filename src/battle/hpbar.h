#pragma once

#include "battle/battlerandom.h"
#include "game/battletypes.h"
#include "lib/console.h"

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

namespace battle {

// What the bar's widget shows; the widget redraws by scaling, so these come only when something changed.
class HpBarView {
public:
    virtual ~HpBarView() = default;
    // The yellow band (health before the drain) and the blue fill (after it), as shares of the maximum.
    virtual void showBands(double yellow, double blue) = 0;
    // The pulsing low-health band behind the fill.
    virtual void showLowHealth(bool shown) = 0;
    virtual void showNumber(std::int64_t hp, std::int64_t maxHp) = 0;
};

// What calcEffectiveDamage answers.
struct NetResult {
    std::int64_t toApply = 0;   // the damage to apply
    std::int64_t effective = 0; // HP actually lost
    std::int64_t left = 0;      // HP left
    bool netted = false;
};

// One fighter's health in a fight: current and maximum HP, the drain still shown and the recovery still to
// fill, and the safety net that may leave a knocked-out fighter a fifth of the maximum.
class HpBar {
public:
    // forcedNet: whether a lethal blow is netted whatever the odds (the player's own bar in a street fight
    // while the low-health lesson holds); asked at every blow.
    HpBar(const game::FightParameters& fighter, const nlohmann::json& gameValues, RandomSource& random,
          std::function<bool()> forcedNet = {}, lib::Console console = {});

    void setView(HpBarView* view);
    void init();
    // special: true for a special move, false for a blow that may be netted, none for a drawn blow of the
    // player (never netted).
    NetResult calcEffectiveDamage(std::int64_t damage, std::optional<bool> special);
    void setDeltaHP(std::int64_t delta);
    void recover(std::int64_t amount) { setDeltaHP(amount); }
    void wakeup(std::function<void()> onComplete = {});
    void sleep() { active_ = false; }
    bool isActive() const { return active_; }
    void update(double dtMs);

    bool isAlive() const { return getHP() > 0; }
    std::int64_t getHP() const;
    double getHPPrecisePercent() const;
    std::int64_t getHPPercent() const;

    std::int64_t HP() const { return hp_; }
    std::int64_t MaxHP() const { return maxHp_; }
    double damage() const { return damage_; }
    double recovery() const { return recovery_; }
    double minChance() const { return minChance_; }
    double safetyNetChance() const { return safetyNetChance_; }

private:
    void redrawBands();

    const nlohmann::json& gameValues_;
    RandomSource& random_;
    std::function<bool()> forcedNet_;
    lib::Console console_;
    HpBarView* view_ = nullptr;
    std::int64_t maxHp_ = 1;
    std::int64_t hp_ = 1;
    double minChance_ = 0;
    double safetyNetChance_ = 0;
    double damage_ = 0;
    double recovery_ = 0;
    bool active_ = false;
    std::function<void()> onComplete_;
    std::int64_t shownNumber_ = -1;
    bool lowHealthShown_ = false;
};

} // namespace battle
