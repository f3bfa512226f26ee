#pragma once

// What the carousel (lib/coverflow) and the drum (lib/drumroll) share: a scroll position counted in units,
// `unit` per entry (entry i rests at unit x (i - 1)), the touch that drags it along one axis and picks the
// entry in front with a tap, and coasting that adds the finger's last step on every tick, losing a tenth of
// it, while the position is pulled onto the nearest entry.

#include "platform/display.h"

#include <cmath>
#include <functional>
#include <memory>

namespace lib {

class GameGlobal;

struct PickerMotion {
    static constexpr double kFriction = 0.9; // per tick
    static constexpr double kSnapRate = 6;   // share of the offset taken back per second

    double unit = 100;
    int count = 0;
    double pos = 0;

    // From half a unit before the first entry to just under half a unit past the last.
    double lowest() const { return -unit / 2; }
    double highest() const { return unit * (count - 1) + unit / 2 - 1; }
    double clamped(double p) const { return std::fmax(lowest(), std::fmin(highest(), p)); }
    // The entry in front is base() + 1.
    int base() const { return static_cast<int>(std::floor((pos + unit / 2) / unit)); }
    // From -unit/2 to below unit/2: how far the position lies from the entry in front.
    double offset() const { return pos - unit * base(); }

    // One coasting tick of dt seconds with the inertia in units per tick: a limit stops the inertia there.
    void coast(double& inertia, double dtSeconds);
    // Puts the position on the entry in front.
    void settle() { pos -= offset(); }
};

class Picker : public std::enable_shared_from_this<Picker> {
public:
    using IndexFn = std::function<void(int index)>;

    // How the finger moves the picker.
    struct Feel {
        bool horizontal = true;
        double pixelsPerUnit = 1;
        double tapDropUnits = 0; // a drag further than this picks nothing
    };

    virtual ~Picker() = default;
    Picker(const Picker&) = delete;
    Picker& operator=(const Picker&) = delete;

    std::shared_ptr<platform::Group> group;
    int currentIndex = 1; // the entry in front, from 1
    PickerMotion motion;
    platform::Point touchStartPos, touchPos;
    platform::Point touchInertia; // the finger's last step, in pixels
    double touchTmpPos = 0;       // the position when the drag began
    bool Selected = false;        // the touch still counts as a tap on the entry in front

    // Sets the entry in front and tells onChange.
    void setCurrentIndex(int i);
    // Draws the entries for the present position.
    virtual void update() = 0;
    // The touch handler of the picker's group.
    bool onTouch(const platform::TouchEvent& e);
    // Puts the entry startIndex (kept within the entries) in front, telling onChange, and draws.
    void start(int startIndex);

protected:
    Picker(GameGlobal& gg, double unit, Feel feel, IndexFn onChange, IndexFn onSelect);
    // Whether a touch that begins at this point of the group may pick.
    virtual bool tapCandidate(platform::Point local) const = 0;
    // Whether touches are taken now.
    virtual bool listening() const = 0;
    virtual void startCoasting(double timeMs) = 0;
    virtual void stopCoasting() = 0;
    // For update: makes the entry at the position the one in front, telling onChange when it changes.
    void followPosition();
    double along(platform::Point p) const { return feel_.horizontal ? p.x : p.y; }

    GameGlobal& gg_;

private:
    void began(const platform::TouchEvent& e);
    void moved(const platform::TouchEvent& e);
    void ended(const platform::TouchEvent& e);

    Feel feel_;
    IndexFn onChange_, onSelect_;
};

} // namespace lib
