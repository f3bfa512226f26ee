#pragma once

// A vertical drum of text labels seen as a turning cylinder: the label in front on the axis, two neighbours
// above and below it shrinking towards the drum's edges, under a cursor. It is dragged and flicked up and
// down and snaps to the nearest label; a tap near the axis picks the label in front. Labels of higher index
// wait above: a finger moving down brings them to the front.

#include "lib/picker.h"
#include "platform/handle.h"

#include <memory>
#include <string>
#include <vector>

namespace lib {

class DrumRoll final : public Picker {
public:
    static constexpr double kUnit = 60;     // of drumrollY per label, one per pixel of finger travel
    static constexpr double kRadius = 100;  // of the cylinder
    static constexpr double kTapReach = 30; // a touch this near the axis may pick
    static constexpr double kFontSize = 60;

    DrumRoll(GameGlobal& gg, IndexFn onChange, IndexFn onSelect);

    std::vector<std::shared_ptr<platform::Text>> labels;
    // The lit cylinder: one-pixel rows across the screen from -100 to 100.
    std::shared_ptr<platform::Group> background;
    std::shared_ptr<platform::Rect> cursor;

    // The scroll position, 60 per label: label i rests at 60 x (i - 1).
    double drumrollY() const { return motion.pos; }
    // Places and scales the labels for the present position.
    void update() override;
    // One coasting tick at that time.
    void inertia(double nowMs);
    // Replaces the labels' texts and draws them again.
    void updateLabels(const std::vector<std::string>& texts);
    // Touches and coasting off.
    void disable();

    // For the maker.
    void makeLabels(const std::vector<std::string>& texts);
    void listen();

private:
    bool tapCandidate(platform::Point local) const override { return std::abs(local.y) <= kTapReach; }
    bool listening() const override { return listener_ != 0; }
    void startCoasting(double timeMs) override;
    void stopCoasting() override { coasting_.cancel(); }

    int listener_ = 0;
    double lastTickMs_ = 0;
    platform::Subscription coasting_;
};

namespace drumroll {

// Makes the drum in parent, its axis on the content area's middle line; the caller sets its y (the axis).
// onChange hears the front label at once (startIndex, 1 when absent) and at every change; onSelect hears a
// tap on it. A drum without labels answers nothing.
std::shared_ptr<DrumRoll> New(GameGlobal& gg, platform::Group* parent, const std::vector<std::string>& labels,
                              Picker::IndexFn onChange, Picker::IndexFn onSelect, int startIndex = 1);

} // namespace drumroll

} // namespace lib
