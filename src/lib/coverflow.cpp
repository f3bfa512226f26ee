/*
 * Draws the entries around the scroll position and lets a released carousel coast. Each update
 * hides all entries, then shows up to five of them from back to front with the shades in between.
 * Coasting state lives in a module shared by the carousels, so one frame subscription serves
 * whichever was released last. Enabling and disabling switch the touch listener and the visibility
 * together.
 */
#include "lib/coverflow.h"

#include "lib/gameglobal.h"

#include <numbers>

namespace lib {

Coverflow::Coverflow(GameGlobal& gg, std::vector<std::shared_ptr<platform::DisplayObject>> list,
                     IndexFn onChange, IndexFn onSelect)
    : Picker(gg, kUnit, {.horizontal = true, .pixelsPerUnit = 3, .tapDropUnits = 25}, std::move(onChange),
             std::move(onSelect)),
      entries(std::move(list)), module_(gg.toolkit.coverflow) {
    // The drawing code uses this count as its upper bound, so it must match the size of entries.
    motion.count = static_cast<int>(entries.size());
}

void Coverflow::update() {
    if (entries.empty()) return;
    auto self = shared_from_this(); // onChange may drop the carousel
    for (const auto& e : entries)
        e->setVisible(false);
    followPosition();
    const double offset = motion.offset();
    const auto put = [&](int index, double x) {
        if (index < 1 || index > motion.count) return;
        auto& e = *entries[static_cast<std::size_t>(index - 1)];
        e.setVisible(true);
        e.setX(x);
        e.toFront();
    };
    // Each call brings its object to the front, so the order of these calls is the stacking order.
    // At offset 0 the lower indexes stand at 350 and 250 on the right, the higher ones at -250 and
    // -350.
    put(currentIndex - 2, 350 + offset);
    put(currentIndex + 2, -(350 - offset));
    shade1->toFront();
    put(currentIndex - 1, 250 + offset);
    put(currentIndex + 1, -(250 - offset));
    shade2->toFront();
    // The sine carries the front entry further than its neighbours: offset 50 gives 250 x
    // sin(45°), about 177, and offset 100 would give 250, the neighbour's resting place.
    put(currentIndex, 250 * std::sin(std::numbers::pi / 2 * offset / kUnit));
}

bool Coverflow::tapCandidate(platform::Point local) const {
    return local.x >= kTapLeft && local.x <= kTapRight;
}

bool Coverflow::isCoasting() const {
    // The tick alone is not enough, as it may be running for another carousel.
    return module_.coasting.lock().get() == this && module_.tick.active();
}

void Coverflow::startCoasting(double timeMs) {
    // Starts the clock at the release, so the first step covers only the time since then. Taking
    // over the shared slot ends another carousel's coasting where it stands.
    module_.lastTickMs = timeMs;
    module_.coasting = std::static_pointer_cast<Coverflow>(shared_from_this());
    // A running tick is reused, because its callback looks up the current carousel on each frame.
    // It holds only a weak reference and cancels itself once the carousel is gone.
    if (module_.tick) return;
    module_.tick = gg_.engine.onEnterFrame([&module = module_](double now) {
        if (auto c = module.coasting.lock())
            c->inertia(now);
        else
            module.tick.cancel();
    });
}

void Coverflow::stopCoasting() {
    // Without this test, disabling one carousel would stop another that is coasting.
    if (!isCoasting()) return;
    module_.tick.cancel();
    module_.coasting.reset();
}

void Coverflow::inertia(double nowMs) {
    const double dt = (nowMs - module_.lastTickMs) / 1000;
    // Advances even when the step is skipped below, so time spent disabled does not pile up into
    // one large jump.
    module_.lastTickMs = nowMs;
    if (!enabled || entries.empty()) return;
    motion.coast(touchInertia.x, dt);
    // Both the speed and the distance from the resting place must be below 1 before the position
    // settles; the update below then draws the final place.
    if (std::abs(touchInertia.x) < 1 && std::abs(motion.offset()) < 1) {
        motion.settle();
        stopCoasting();
    }
    update();
}

// A non-zero listener_ means already registered, so repeated calls do not add a second listener.
// Without entries none is added, and listening() stays false although enabled is set.
void Coverflow::enable() {
    if (!listener_ && !entries.empty())
        listener_ = group->addTouchListener([this](const platform::TouchEvent& e) { return onTouch(e); });
    enabled = true;
    group->setVisible(true);
}

void Coverflow::disable() {
    if (listener_) group->removeTouchListener(listener_);
    listener_ = 0;
    stopCoasting();
    enabled = false;
    group->setVisible(false);
}

namespace coverflow {

std::shared_ptr<Coverflow> New(GameGlobal& gg, platform::Group* parent,
                               std::vector<std::shared_ptr<platform::DisplayObject>> entries,
                               Picker::IndexFn onChange, Picker::IndexFn onSelect, int startIndex) {
    auto& d = gg.engine.display();
    auto c = std::make_shared<Coverflow>(gg, std::move(entries), std::move(onChange), std::move(onSelect));
    c->group->attach(c);
    for (const auto& e : c->entries) {
        c->group->insert(e);
        e->setReferencePoint(platform::ReferencePoint::BottomCenter);
        e->setPosition(0, 0);
    }
    // In group coordinates, whose x origin is the content centre: a screen origin of -40 and a
    // centre of 320 give -360. The top is chosen so that the shade's lower edge lands at
    // bandHeight below the entries' bottom line.
    const double left = d.screenOriginX() - d.contentCenterX();
    const double top = d.bandHeight() - d.actualContentHeight();
    for (auto* shade : {&c->shade1, &c->shade2}) {
        *shade = d.newRect(c->group.get(), left, top, d.actualContentWidth(), d.actualContentHeight());
        (*shade)->setFillColor(Coverflow::kShade);
        (*shade)->setVisible(!c->entries.empty());
    }
    if (parent) parent->insert(c->group);
    c->group->setX(d.contentCenterX());
    // Must follow the creation of the shades, since update() dereferences both when there are
    // entries.
    c->start(startIndex);
    return c;
}

} // namespace coverflow

} // namespace lib
