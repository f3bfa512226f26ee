#pragma once

// A horizontal carousel of display objects (fighters, face presets): the entry in front at the centre, two
// neighbours on each side under darkening shades, dragged and flicked sideways, snapping to the nearest
// entry; a tap on the front entry picks it. Entries of higher index wait on the left: a finger moving right
// brings them to the front.
//
//   auto picker = lib::coverflow::New(gg, &view, fighters, onChange, onSelect, 1);
//   picker->group->setY(960);
//   picker->enable();

#include "lib/pickermotion.h"
#include "platform/display.h"
#include "platform/handle.h"

#include <functional>
#include <memory>
#include <vector>

namespace lib {

class GameGlobal;
class Coverflow;

// Only the most recently released carousel coasts.
struct CoverflowModule {
    std::weak_ptr<Coverflow> coasting;
    double lastTickMs = 0;
    platform::Subscription tick;
};

class Coverflow : public std::enable_shared_from_this<Coverflow> {
public:
    static constexpr double kUnit = 100;        // of coverflowX per entry
    static constexpr double kPixelsPerUnit = 3; // of finger travel
    static constexpr double kTapDropUnits = 25; // a drag further than this picks nothing
    static constexpr double kTapLeft = -150;    // where a touch may begin to pick, from the centre line
    static constexpr double kTapRight = 300;
    static constexpr platform::Color kShade{0, 0, 0, 128};

    using IndexFn = std::function<void(int index)>;

    Coverflow(GameGlobal& gg, std::vector<std::shared_ptr<platform::DisplayObject>> entries, IndexFn onChange,
              IndexFn onSelect);
    Coverflow(const Coverflow&) = delete;
    Coverflow& operator=(const Coverflow&) = delete;

    std::shared_ptr<platform::Group> group;
    // The caller's objects, each placed by its bottom centre on the group's origin line.
    std::vector<std::shared_ptr<platform::DisplayObject>> entries;
    int currentIndex = 1; // the entry in front, from 1
    // coverflowX, 100 per entry: entry i rests at 100 x (i - 1).
    PickerMotion motion{.unit = kUnit};
    double coverflowX() const { return motion.pos; }
    platform::Point touchStartPos, touchPos;
    platform::Point touchInertia; // the finger's last step, in pixels
    double coverflowTmpX = 0;
    bool Selected = false; // the touch still counts as a tap on the front entry
    bool enabled = false;
    // Over the whole screen down to the entries' bottom line (plus the letterbox band): the neighbours lie
    // under one, the outer pair under both.
    std::shared_ptr<platform::Rect> shade1, shade2;

    // Sets the front entry and tells onChange.
    void setCurrentIndex(int i);
    // Draws the entries for the present position.
    void update();
    // One coasting tick at that time.
    void inertia(double nowMs);
    // Touches on, visible.
    void enable();
    // Touches and coasting off, hidden.
    void disable();

    bool onTouch(const platform::TouchEvent& e);

private:
    void began(const platform::TouchEvent& e);
    void moved(const platform::TouchEvent& e);
    void ended(const platform::TouchEvent& e);
    void stopCoasting();
    bool isCoasting() const;

    GameGlobal& gg_;
    CoverflowModule& module_;
    IndexFn onChange_, onSelect_;
    int listener_ = 0;
};

namespace coverflow {

// Inserts the carousel into parent, centred on the content area's middle line; the caller sets its y (the
// entries' bottom line) and enables it. onChange hears the front entry at once (startIndex, 1 when absent)
// and at every change; onSelect hears a tap on it. A carousel without entries shows and answers nothing.
std::shared_ptr<Coverflow> New(GameGlobal& gg, platform::Group* parent,
                               std::vector<std::shared_ptr<platform::DisplayObject>> entries,
                               Coverflow::IndexFn onChange, Coverflow::IndexFn onSelect, int startIndex = 1);

} // namespace coverflow

} // namespace lib
