#pragma once

// A vertical drum of text labels seen as a turning cylinder: the label in front on the axis, two neighbours
// above and below it shrinking towards the drum's edges, under a cursor. It is dragged and flicked up and
// down and snaps to the nearest label; a tap near the axis picks the label in front. Labels of higher index
// wait above: a finger moving down brings them to the front.

#include "lib/pickermotion.h"
#include "platform/display.h"
#include "platform/handle.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lib {

class GameGlobal;

class DrumRoll : public std::enable_shared_from_this<DrumRoll> {
public:
    static constexpr double kUnit = 60;     // of drumrollY per label, one per pixel of finger travel
    static constexpr double kRadius = 100;  // of the cylinder
    static constexpr double kTapReach = 30; // a touch this near the axis may pick
    static constexpr double kTapDrop = 15;  // a drag further than this picks nothing
    static constexpr double kFontSize = 60;

    using IndexFn = std::function<void(int index)>;

    DrumRoll(GameGlobal& gg, IndexFn onChange, IndexFn onSelect);
    DrumRoll(const DrumRoll&) = delete;
    DrumRoll& operator=(const DrumRoll&) = delete;

    std::shared_ptr<platform::Group> group;
    std::vector<std::shared_ptr<platform::Text>> labels;
    // The lit cylinder: one-pixel rows across the screen from -100 to 100.
    std::shared_ptr<platform::Group> background;
    std::shared_ptr<platform::Rect> cursor;
    int currentIndex = 1;
    // drumrollY, 60 per label: label i rests at 60 x (i - 1).
    PickerMotion motion{.unit = kUnit};
    double drumrollY() const { return motion.pos; }
    platform::Point touchStartPos, touchPos, touchInertia;
    double drumrollTmpY = 0;
    bool Selected = false;

    void setCurrentIndex(int i);
    // Places and scales the labels for the present position.
    void update();
    // One coasting tick at that time.
    void inertia(double nowMs);
    // Replaces the labels' texts and draws them again.
    void updateLabels(const std::vector<std::string>& texts);
    // Touches and coasting off.
    void disable();

    bool onTouch(const platform::TouchEvent& e);
    void makeLabels(const std::vector<std::string>& texts);
    void listen();

private:
    void began(const platform::TouchEvent& e);
    void moved(const platform::TouchEvent& e);
    void ended(const platform::TouchEvent& e);

    GameGlobal& gg_;
    IndexFn onChange_, onSelect_;
    int listener_ = 0;
    double lastTickMs_ = 0;
    platform::Subscription coasting_;
};

namespace drumroll {

// Makes the drum in parent, its axis on the content area's middle line; the caller sets its y (the axis).
// onChange hears the front label at once (startIndex, 1 when absent) and at every change; onSelect hears a
// tap on it. A drum without labels answers nothing.
std::shared_ptr<DrumRoll> New(GameGlobal& gg, platform::Group* parent, const std::vector<std::string>& labels,
                              DrumRoll::IndexFn onChange, DrumRoll::IndexFn onSelect, int startIndex = 1);

} // namespace drumroll

} // namespace lib
