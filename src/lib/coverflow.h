#pragma once

// A horizontal carousel of display objects (fighters, face presets): the entry in front at the centre, two
// neighbours on each side under darkening shades, dragged and flicked sideways, snapping to the nearest
// entry; a tap on the front entry picks it. Entries of higher index wait on the left: a finger moving right
// brings them to the front.
//
//   auto picker = lib::coverflow::New(gg, &view, fighters, onChange, onSelect, 1);
//   picker->group->setY(960);
//   picker->enable();

#include "lib/picker.h"
#include "platform/handle.h"

#include <memory>
#include <vector>

namespace lib {

class Coverflow;

// Only the most recently released carousel coasts.
struct CoverflowModule {
    std::weak_ptr<Coverflow> coasting;
    double lastTickMs = 0;
    platform::Subscription tick;
};

class Coverflow final : public Picker {
public:
    static constexpr double kUnit = 100;     // of coverflowX per entry
    static constexpr double kTapLeft = -150; // where a touch may begin to pick, from the centre line
    static constexpr double kTapRight = 300;
    static constexpr platform::Color kShade{0, 0, 0, 128};

    Coverflow(GameGlobal& gg, std::vector<std::shared_ptr<platform::DisplayObject>> entries, IndexFn onChange,
              IndexFn onSelect);

    // The caller's objects, each placed by its bottom centre on the group's origin line.
    std::vector<std::shared_ptr<platform::DisplayObject>> entries;
    bool enabled = false;
    // Over the whole screen down to the entries' bottom line (plus the letterbox band): the neighbours lie
    // under one, the outer pair under both.
    std::shared_ptr<platform::Rect> shade1, shade2;

    // The scroll position, 100 per entry: entry i rests at 100 x (i - 1).
    double coverflowX() const { return motion.pos; }
    void update() override;
    // One coasting tick at that time.
    void inertia(double nowMs);
    // Touches on, visible.
    void enable();
    // Touches and coasting off, hidden.
    void disable();

private:
    bool tapCandidate(platform::Point local) const override;
    bool listening() const override { return enabled && listener_ != 0; }
    void startCoasting(double timeMs) override;
    void stopCoasting() override;
    bool isCoasting() const;

    CoverflowModule& module_;
    int listener_ = 0;
};

namespace coverflow {

// Inserts the carousel into parent, centred on the content area's middle line; the caller sets its y (the
// entries' bottom line) and enables it. onChange hears the front entry at once (startIndex, 1 when absent)
// and at every change; onSelect hears a tap on it. A carousel without entries shows and answers nothing.
std::shared_ptr<Coverflow> New(GameGlobal& gg, platform::Group* parent,
                               std::vector<std::shared_ptr<platform::DisplayObject>> entries,
                               Picker::IndexFn onChange, Picker::IndexFn onSelect, int startIndex = 1);

} // namespace coverflow

} // namespace lib
