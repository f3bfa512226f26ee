#pragma once

#include <array>
#include <functional>
#include <memory>

namespace lib {
class GameGlobal;
}
namespace platform {
class Group;
class Image;
class Rect;
} // namespace platform

namespace battle {

// The rage gauge's easing toward the player's rage meter: a full gauge fills or empties in half a second,
// and the flames run while it shows the meter exactly full. The widget draws from it.
class RageGauge {
public:
    explicit RageGauge(double meter = 0) : cachedRage_(meter) {}
    // Eases toward the meter (0 to 1); true when it shows the meter's value.
    bool Update(double dtMs, double meter);
    bool isActive(double meter) const { return cachedRage_ != meter; }
    double cachedRage() const { return cachedRage_; }
    // The frame shown, from 1: the plain gauge while not full, then the flames.
    int frame() const { return flameNo_ / 5; }

private:
    double cachedRage_ = 0;
    int flameNo_ = 5;
};

// The rage gauge on screen: the plain frame or a flame frame, the black empty part and the red fill,
// easing toward the player's rage meter. Top-left corner at its origin.
class RageBar {
public:
    static constexpr std::array<const char*, 7> kFrames = {"data/ui/rage_bar.png",   "data/ui/rage_bar_0.png",
                                                           "data/ui/rage_bar_1.png", "data/ui/rage_bar_2.png",
                                                           "data/ui/rage_bar_3.png", "data/ui/rage_bar_4.png",
                                                           "data/ui/rage_bar_5.png"};
    static constexpr const char* kFill = "data/ui/rage_bar_red.png";

    // meter: the player's rage, 0 to 1, read at every update.
    RageBar(lib::GameGlobal& gg, std::function<double()> meter);

    std::shared_ptr<platform::Group> group;
    std::array<std::shared_ptr<platform::Image>, 7> dispRageFrame;
    std::shared_ptr<platform::Rect> dispRageBlack;
    std::shared_ptr<platform::Image> dispRageBlue;

    // True when the gauge shows the meter's value.
    bool Update(double dtMs);
    bool isActive() const { return gauge_.isActive(meter_()); }
    const RageGauge& gauge() const { return gauge_; }

private:
    void draw();
    std::function<double()> meter_;
    RageGauge gauge_;
    int shownFrame_ = -1;
};

} // namespace battle
