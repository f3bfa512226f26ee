#pragma once

#include <memory>

namespace lib {
class GameGlobal;
}
namespace platform {
class Group;
class Image;
} // namespace platform

namespace battle {

// The player's charge gauge of one exchange: the gauge picture 128 pixels wide and, over its right part, a
// cover that hides what is not charged yet. Top-left corner at its origin.
class PowerMeter {
public:
    static constexpr double kWidth = 128;
    static constexpr double kCoverWidth = 120;
    static constexpr const char* kBase = "data/ui/powermeter_base.png";
    static constexpr const char* kCover = "data/ui/powermeter_mask.png";

    explicit PowerMeter(lib::GameGlobal& gg);

    std::shared_ptr<platform::Group> group;
    double powerMeterRatio = 0;
    bool bLockUpPowerMeter = false;

    // Ignored once locked; the shown ratio stays within [0, 0.999]. A true lock freezes the meter.
    void setPowerMeterRatio(double ratio, bool lock = false);
    double coverWidth() const;

private:
    std::shared_ptr<platform::Image> base_;
    std::shared_ptr<platform::Image> cover_;
    double coverScale_ = 1;
};

} // namespace battle
