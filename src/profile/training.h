#pragma once

// A value bar: one physical value against a scale, with the part a running training will still add or take
// away, the room left up to the value's limit and a moving arrow strip while a training changes the value.

#include "lib/gameglobal.h"
#include "platform/display.h"
#include "platform/handle.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace profile {

// The inputs of one bar, read from a values record: current value V, limit L, the running training's
// total change R (its sign gives the direction), the change still to come Q and the lowest value a fall
// may reach.
struct BarInputs {
    double current = 0;
    double limit = 0;
    double trainingRate = 0;
    double remainingRate = 0;
    std::optional<double> min;
    // From {"current": {"self": {name}}, "limit": {"self": {name}}, "trainingRate": {name},
    // "remainingRate": {name}, "min": {name}}; absent entries count 0.
    static BarInputs of(const nlohmann::json& values, const std::string& stat);
};

// The widths in pixels of the current, rate, arrow-strip and limit segments of a bar `width` wide on which
// `scale` fills the whole width.
struct BarWidths {
    int current = 0;
    int rate = 0;
    int animated = 0;
    int limit = 0;
    bool operator==(const BarWidths&) const = default;
};
BarWidths barWidths(const BarInputs& in, double width, double scale);

class ValueBar : public std::enable_shared_from_this<ValueBar> {
public:
    static constexpr const char* kArrowPicture = "data/ui/arrow.png";
    static constexpr int kArrowHeight = 16;

    static std::shared_ptr<ValueBar> New(lib::GameGlobal& gg, const std::string& stat, double width,
                                         double height);
    ValueBar(lib::GameGlobal& gg, std::string stat, double width, double height)
        : stat(std::move(stat)), width(width), height(height), gg_(gg) {}

    std::shared_ptr<platform::Group> group; // the bar's view; `bar` holds the segments
    std::string stat;
    double width, height;
    int pixelCurrent = 0, pixelRate = 0, pixelAnimated = 0, pixelLimit = 0;
    double potential = 0; // the scale of the last update
    double current = 0;   // the current value of the last update
    std::shared_ptr<platform::Group> bar;
    std::shared_ptr<platform::DisplayObject> currentBar, rateBar, limitBar;
    std::shared_ptr<platform::Image> animatedBar;

    // Redraws the parts whose widths changed; scale fills the whole width, colourMax is the value at which
    // the current segment turns fully red.
    void update(const nlohmann::json& values, double scale, double colourMax);

    // The arrow strip's frame now shown, from 1; 0 without a strip.
    int arrowFrame() const { return animatedBar ? frame_ : 0; }

private:
    void rebuildStrip(int widthPx, bool falling);
    void showFrame();
    void layout(bool falling);

    lib::GameGlobal& gg_;
    int frame_ = 1;
    int frames_ = 0;
    int stripWidth_ = 0;
    bool falling_ = false;
    platform::Subscription ticker_;
};

// A rectangle w by h whose colour runs from `left` at its left end to `right` at its right end, its top-left
// corner at its parent's origin; the display's gradients run vertically, so it is a turned rectangle.
std::shared_ptr<platform::Rect> newHorizontalGradient(platform::Display& display, platform::Group* parent,
                                                      double w, double h, platform::Color left,
                                                      platform::Color right);

} // namespace profile
