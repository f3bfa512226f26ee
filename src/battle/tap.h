#pragma once

#include "battle/battlerandom.h"
#include "battle/battlesystem.h"

#include <array>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace platform {
class Display;
class Group;
class Rect;
} // namespace platform

namespace battle {

// A tap-timing profile: the cumulative chances of the steps 0 to 11 (tenths of the charge, the critical
// window, no tap). None for anything that is not twelve non-decreasing numbers.
using TapProfile = std::array<double, 12>;
std::optional<TapProfile> tapProfileFromJson(const nlohmann::json& row);

// The timing mini-game of one exchange: the player's tap, or the opponent's simulated one, gives the blow's
// timing multiplier. Its timers advance only through update, so they stop while the fight is paused.
class Tap {
public:
    Tap(const nlohmann::json& gameValues, RandomSource& random);

    // Arms the layer for a new exchange; the profile is the opponent's (ignored for the player).
    void resetTouchTime(Side attacker, const nlohmann::json& profile = nullptr);
    // Opens the window of the given length, unless the player has already touched in this exchange.
    void beginTouchTime(double windowMs);
    // A touch of the player on the layer, any phase: true when the layer was listening.
    bool touch();
    void doTouch();
    void closeTouch();
    void update(double dtMs);

    Side attacker() const { return attacker_; }
    bool listening() const { return listening_; }
    bool windowOpen() const { return open_; }
    // Milliseconds since the window opened.
    double elapsed() const { return t_; }
    double windowLength() const { return window_; }

    bool notTouched = true;
    bool touched = false;
    bool miss = true;
    bool critical = false;
    bool criticalOpened = false;
    double damage = 1;
    std::optional<double> percent;
    std::optional<double> exactTime;

private:
    double value(const char* key, double fallback) const;
    double chargeLength() const;
    void advanceCharge(double t);
    void scheduleOpponentTap();

    const nlohmann::json& gameValues_;
    RandomSource& random_;
    Side attacker_ = Side::Player;
    std::optional<TapProfile> profile_;
    bool listening_ = false;
    bool open_ = false;
    // The window could not be opened (no wind-up, or shorter than the critical window): an untimed blow.
    bool untimed_ = false;
    double window_ = 0;
    double t_ = 0;
    std::optional<double> aiTapAt_;
};

// The tap layer: a practically invisible rectangle over the whole screen, letterbox bands included, that
// hands every touch to onTouch; a touch it answers false for goes on to what lies below.
std::shared_ptr<platform::Rect> newTapLayer(platform::Display& display, platform::Group* parent,
                                            std::function<bool()> onTouch);

} // namespace battle
