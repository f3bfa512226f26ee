/*
 * Drives a scroll position by touch and reports the entry in front. A touch runs through began,
 * moved and ended; began stops the coasting and ended starts it again, while the derived class
 * supplies the drawing and the ticks. The position is the source of truth: followPosition derives
 * currentIndex from it.
 */
#include "lib/picker.h"

#include "lib/gameglobal.h"

#include <algorithm>

namespace lib {

using platform::TouchEvent;
using platform::TouchPhase;

// The inertia is added per tick, but the pull depends on the time passed. With unit 100, count 3,
// position 230 and inertia 30, 260 is cut to the limit 249 and the inertia ends; a tick of 1/60 s
// then takes back a tenth of the offset 49, leaving 244.1.
void PickerMotion::coast(double& inertia, double dtSeconds) {
    if (inertia != 0) {
        pos += inertia;
        if (pos < lowest() || pos > highest()) {
            pos = clamped(pos);
            inertia = 0;
        }
        inertia *= kFriction;
    }
    // The cap at 1 keeps a tick longer than 1/6 s from overshooting the entry.
    pos -= offset() * std::fmin(1.0, kSnapRate * dtSeconds);
}

Picker::Picker(GameGlobal& gg, double unit, Feel feel, IndexFn onChange, IndexFn onSelect)
    : group(gg.engine.display().newGroup()), motion{.unit = unit}, gg_(gg), feel_(feel),
      onChange_(std::move(onChange)), onSelect_(std::move(onSelect)) {}

void Picker::setCurrentIndex(int i) {
    currentIndex = i;
    if (onChange_) onChange_(i);
}

void Picker::start(int startIndex) {
    if (motion.count == 0) return;
    const int i = std::clamp(startIndex, 1, motion.count);
    // Set before update, so that followPosition finds the same entry in front and onChange is not
    // told twice.
    motion.pos = motion.unit * (i - 1);
    setCurrentIndex(i);
    update();
}

void Picker::followPosition() {
    const int front = motion.base() + 1;
    if (currentIndex == front) return;
    // Another entry has come to the front, so the touch no longer counts as a tap on the one it
    // began with.
    Selected = false;
    setCurrentIndex(front);
}

bool Picker::onTouch(const TouchEvent& e) {
    if (!listening() || motion.count == 0) return false;
    auto self = shared_from_this(); // the callbacks may drop the picker
    switch (e.phase) {
    case TouchPhase::Began: began(e); break;
    case TouchPhase::Moved: moved(e); break;
    case TouchPhase::Ended:
    case TouchPhase::Cancelled: ended(e); break;
    }
    return true;
}

void Picker::began(const TouchEvent& e) {
    gg_.engine.input().setFocus(group, e.id);
    touchStartPos = touchPos = {e.x, e.y};
    touchTmpPos = motion.pos;
    touchInertia = {};
    const auto local = group->contentToLocal({e.x, e.y});
    Selected = local && tapCandidate(*local);
    stopCoasting();
}

void Picker::moved(const TouchEvent& e) {
    touchInertia = {e.x - touchPos.x, e.y - touchPos.y};
    touchPos = {e.x, e.y};
    if (gg_.engine.input().focus(e.id) != group.get()) return;
    // Measured from the start of the touch, not step by step, so clamping loses nothing when the
    // finger turns back. With 2 pixels per unit, a drag of 60 pixels from position 100 gives 130.
    const double d = (along({e.x, e.y}) - along(touchStartPos)) / feel_.pixelsPerUnit;
    if (std::abs(d) > feel_.tapDropUnits) Selected = false;
    motion.pos = motion.clamped(touchTmpPos + d);
    update();
}

void Picker::ended(const TouchEvent& e) {
    // A cancelled touch picks nothing; it only lets the picker settle.
    if (Selected && e.phase == TouchPhase::Ended) {
        // A tap must not carry the finger's last small step into the coasting.
        touchInertia = {};
        if (onSelect_) onSelect_(currentIndex);
    }
    touchPos = {e.x, e.y};
    Selected = false;
    auto& input = gg_.engine.input();
    if (input.focus(e.id) == group.get()) input.clearFocus(e.id);
    if (listening()) startCoasting(e.time); // unless the pick turned it off
}

} // namespace lib
