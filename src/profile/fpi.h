#pragma once

// The fighting power number: the power icon and the number, which pulses and counts to a new value.

#include "lib/gameglobal.h"
#include "platform/display.h"
#include "platform/tweens.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace profile {

class FPIView : public std::enable_shared_from_this<FPIView> {
public:
    static constexpr double kPulseMs = 250;

    explicit FPIView(lib::GameGlobal& gg) : gg_(gg) {}

    std::shared_ptr<platform::Group> group;
    std::shared_ptr<platform::Image> icon;
    std::shared_ptr<platform::Text> number;
    std::shared_ptr<platform::Rect> background;
    // Where the view's left edge goes back to after every change; the caller sets it.
    double org_x = 0;

    // Shows the floored value, pulsing while it counts from the value shown before.
    void Set(double value);
    double getBasicHeight() const { return background->height(); }
    // The tap is off and the view half transparent, or the tap back on.
    void disableShop();
    void enableShop();
    double shown() const { return shown_; }

private:
    friend std::shared_ptr<FPIView> newFPIView(lib::GameGlobal&, const std::string&, double,
                                               std::optional<platform::Color>, std::function<void()>);
    void fit(double scale);
    void listen();

    lib::GameGlobal& gg_;
    double shown_ = -1;
    double room_ = 0;
    std::function<void()> onTouch_;
    int listener_ = 0;
    platform::TweenHandle pulse_;
};

// The icon 42 high and the number (embossed, size 40) starting with text, over a background of the width in
// the colour (nearly invisible black by default). With onTouch, a tap on the view calls it.
std::shared_ptr<FPIView> newFPIView(lib::GameGlobal& gg, const std::string& text, double width,
                                    std::optional<platform::Color> background = std::nullopt,
                                    std::function<void()> onTouch = {});

} // namespace profile
