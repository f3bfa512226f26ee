#pragma once

#include "battle/battlerandom.h"
#include "game/battletypes.h"
#include "lib/console.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace lib {
class GameGlobal;
}
namespace platform {
class Group;
class Image;
class Text;
struct Point;
} // namespace platform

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

// The bar on screen: frame, pulsing low-health band, the yellow band of the health before the drain, the
// blue fill after it, and the number. The mirrored bar (the player's, on the left) is flipped but for its
// number, so that both fills shrink towards the middle of the screen. Top-left corner at its origin.
class HpBarWidget final : public HpBarView {
public:
    static constexpr const char* kFrame = "data/ui/health_bar.png";
    static constexpr const char* kRed = "data/ui/red_health_bar.png";
    static constexpr const char* kYellow = "data/ui/yellow_health_bar.png";
    static constexpr const char* kBlue = "data/ui/blue_health_bar.png";
    static constexpr double kFillX = 32;
    static constexpr double kFillY = 18;
    static constexpr double kPulseMs = 333;

    HpBarWidget(lib::GameGlobal& gg, bool mirrored);

    std::shared_ptr<platform::Group> group;
    std::shared_ptr<platform::Image> dispFrame, dispRed, dispYellow, dispGreen;
    std::shared_ptr<platform::Text> dispNumber;

    void showBands(double yellow, double blue) override;
    void showLowHealth(bool shown) override;
    void showNumber(std::int64_t hp, std::int64_t maxHp) override;
    // The red band's opacity follows 0.5 + 0.5 sin(2 pi t / 333 ms), shown or not; engine time.
    void pulse(double dtMs);
    // Unscaled width of the frame.
    double width() const;
    // Where the flying numbers land, in content coordinates.
    platform::Point target() const;

private:
    void setBand(platform::Image* band, double ratio);
    bool mirrored_;
    double fillWidth_ = 0;
    double pulseMs_ = 0;
};

} // namespace battle
