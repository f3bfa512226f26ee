#pragma once

#include "platform/display.h"
#include "platform/tweens.h"

#include <memory>
#include <optional>
#include <string>

namespace lib {

class GameGlobal;

// An image with a caption on a red or blue box, as the HUD's menus and the unlock pop-ups use it; the
// caller makes it pressable. The glow is the image's "Glowing.png" twin, when there is one.
class ButtonWithText : public std::enable_shared_from_this<ButtonWithText> {
public:
    static constexpr double kPulseMs = 2000;

    // baseKind 1: the red box, otherwise the blue one; the box is baseWidth (or width) by height.
    static std::shared_ptr<ButtonWithText> New(GameGlobal& gg, const std::string& image,
                                               const std::string& caption, double width, double height,
                                               double fontSize, int baseKind,
                                               std::optional<double> baseWidth = {});

    explicit ButtonWithText(GameGlobal& gg);

    std::shared_ptr<platform::Group> group;
    std::shared_ptr<platform::Group> base;
    std::shared_ptr<platform::Group> content;
    std::shared_ptr<platform::Image> btn;
    std::shared_ptr<platform::Text> txt;
    std::shared_ptr<platform::Image> blinker;  // none without a glow image
    std::shared_ptr<platform::Rect> highlight; // present while highlighted
    std::shared_ptr<platform::Rect> disableMask;

    // Pulses the glow (opacity 0.35 +- 0.35 over 2 s) or stops it; nothing without a glow.
    void blink(bool on);
    // A white backing of the image's size behind everything.
    void setHighlight(bool on);
    // A half-dark cover over the image.
    void setDisable(bool on);
    bool isBlinking() const { return pulse_.active(); }

private:
    void pulse();
    GameGlobal& gg_;
    double imageW_ = 0;
    double imageH_ = 0;
    platform::TweenHandle pulse_;
};

} // namespace lib
