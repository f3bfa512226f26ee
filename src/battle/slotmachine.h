#pragma once

#include "battle/battlerandom.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lib {
class GameGlobal;
}
namespace platform {
class Group;
class Image;
struct Bounds;
} // namespace platform

namespace battle {

// The motion of the slot's reel: a spin of 10 to 20 plates, a brake and a snap onto the plate under the
// frame, simulated in steps of 1/60 s whatever the frame rate. Its drawing is the view's.
class SlotReel {
public:
    static constexpr double kPitch = 200;
    static constexpr double kRadius = 300;
    static constexpr double kStepMs = 1000.0 / 60;
    static constexpr double kSpinSpeed = 30;

    enum class State { Idle, Spin, Brake, Reposition, Stopped };

    // The stop callback gets the number (from 1) of the plate at rest.
    SlotReel(int plateCount, std::function<void(int)> onStop);

    void spin(RandomSource& random);
    // Runs the whole steps the elapsed time holds; a remainder waits for the next call.
    void advance(double ms);
    // One step; a stop is reported by advance, after its last step.
    void step();
    // A touch while spinning brakes at the next step: true then (the press sound plays).
    bool touch();
    // Stops the per-frame work without a result.
    void disable() { state_ = State::Stopped; }

    State state() const { return state_; }
    double drumrollY() const { return drumrollY_; }
    double touchInertia() const { return touchInertia_; }
    long targetIndex() const { return targetIndex_; }
    // The plate position under the frame (from 0, not wrapped) and the plate number (from 1).
    long position() const;
    int currentIndex() const;
    int plateCount() const { return plates_; }
    bool listening() const { return listening_; }

private:
    int plates_;
    std::function<void(int)> onStop_;
    State state_ = State::Idle;
    double drumrollY_ = 0;
    double speed_ = kSpinSpeed;
    double touchInertia_ = 0;
    long targetIndex_ = 0;
    double pending_ = 0;
    bool listening_ = true;
    std::optional<int> stoppedAt_;
};

// The reel on screen: five of the plate views on a cylinder under the frame, with the shading over them.
// Centred on its origin. A touch on it goes to onTouch.
class SlotMachineView {
public:
    static constexpr const char* kCursor = "data/ui/slot_blue_border.png";
    static constexpr const char* kShadow = "data/ui/slot_shadow.png";
    static constexpr const char* kHighlight = "data/ui/slot_highlight.png";

    // The plates in reel order; plate 1 shows under the frame.
    SlotMachineView(lib::GameGlobal& gg, std::vector<std::shared_ptr<platform::Group>> plates,
                    std::function<bool()> onTouch);

    std::shared_ptr<platform::Group> group;
    std::vector<std::shared_ptr<platform::Group>> displayObjects;
    std::shared_ptr<platform::Image> cursor, shadow0, shadow1, highlight;

    // Lays the plates out for the reel's position.
    void draw(double drumrollY);

    // The vertical centre and height scale of each shown plate, from the one under the frame (0) to the
    // outer ones (-2 below, +2 above), for the reel position's fraction f in [-0.5, 0.5].
    struct Placement {
        int offset;
        double centerY;
        double yScale;
    };
    static std::vector<Placement> placements(double f);

private:
    void fitShading(const platform::Bounds& reel);
    std::optional<long> shownPosition_;
};

} // namespace battle
