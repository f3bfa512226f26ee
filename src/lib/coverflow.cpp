#include "lib/coverflow.h"

#include "lib/gameglobal.h"

#include <numbers>

namespace lib {

using platform::TouchEvent;
using platform::TouchPhase;

Coverflow::Coverflow(GameGlobal& gg, std::vector<std::shared_ptr<platform::DisplayObject>> list,
                     IndexFn onChange, IndexFn onSelect)
    : group(gg.engine.display().newGroup()), entries(std::move(list)), gg_(gg), module_(gg.toolkit.coverflow),
      onChange_(std::move(onChange)), onSelect_(std::move(onSelect)) {
    motion.count = static_cast<int>(entries.size());
}

void Coverflow::setCurrentIndex(int i) {
    currentIndex = i;
    if (onChange_) onChange_(i);
}

void Coverflow::update() {
    if (entries.empty()) return;
    auto self = shared_from_this(); // onChange may drop the carousel
    const int base = motion.base();
    const double offset = motion.offset();
    for (const auto& e : entries)
        e->setVisible(false);
    if (currentIndex != base + 1) {
        Selected = false;
        setCurrentIndex(base + 1);
    }
    const auto put = [&](int index, double x) {
        if (index < 1 || index > motion.count) return;
        auto& e = *entries[static_cast<std::size_t>(index - 1)];
        e.setVisible(true);
        e.setX(x);
        e.toFront();
    };
    put(currentIndex - 2, 350 + offset);
    put(currentIndex + 2, -(350 - offset));
    shade1->toFront();
    put(currentIndex - 1, 250 + offset);
    put(currentIndex + 1, -(250 - offset));
    shade2->toFront();
    put(currentIndex, 250 * std::sin(std::numbers::pi / 2 * offset / kUnit));
}

bool Coverflow::isCoasting() const {
    return module_.coasting.lock().get() == this && module_.tick.active();
}

void Coverflow::stopCoasting() {
    if (!isCoasting()) return;
    module_.tick.cancel();
    module_.coasting.reset();
}

void Coverflow::inertia(double nowMs) {
    const double dt = (nowMs - module_.lastTickMs) / 1000;
    module_.lastTickMs = nowMs;
    if (!enabled || entries.empty()) return;
    motion.coast(touchInertia.x, dt);
    if (std::abs(touchInertia.x) < 1 && std::abs(motion.offset()) < 1) {
        motion.settle();
        stopCoasting();
    }
    update();
}

void Coverflow::enable() {
    if (!listener_ && !entries.empty())
        listener_ = group->addTouchListener([this](const TouchEvent& e) { return onTouch(e); });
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

bool Coverflow::onTouch(const TouchEvent& e) {
    if (!enabled) return false;
    auto self = shared_from_this(); // the callbacks may drop the carousel
    switch (e.phase) {
    case TouchPhase::Began: began(e); break;
    case TouchPhase::Moved: moved(e); break;
    case TouchPhase::Ended:
    case TouchPhase::Cancelled: ended(e); break;
    }
    return true;
}

void Coverflow::began(const TouchEvent& e) {
    gg_.engine.input().setFocus(group, e.id);
    touchStartPos = touchPos = {e.x, e.y};
    coverflowTmpX = motion.pos;
    touchInertia = {};
    const auto local = group->contentToLocal({e.x, e.y});
    Selected = local && local->x >= kTapLeft && local->x <= kTapRight;
    stopCoasting();
}

void Coverflow::moved(const TouchEvent& e) {
    touchInertia = {e.x - touchPos.x, e.y - touchPos.y};
    touchPos = {e.x, e.y};
    if (gg_.engine.input().focus(e.id) != group.get()) return;
    const double d = (e.x - touchStartPos.x) / kPixelsPerUnit;
    if (std::abs(d) > kTapDropUnits) Selected = false;
    motion.pos = motion.clamped(coverflowTmpX + d);
    update();
}

void Coverflow::ended(const TouchEvent& e) {
    // A cancelled touch picks nothing; it only lets the carousel settle.
    if (Selected && e.phase == TouchPhase::Ended) {
        touchInertia = {};
        if (onSelect_) onSelect_(currentIndex);
    }
    touchPos = {e.x, e.y};
    Selected = false;
    auto& input = gg_.engine.input();
    if (input.focus(e.id) == group.get()) input.clearFocus(e.id);
    if (!enabled) return; // the pick disabled it
    module_.lastTickMs = e.time;
    module_.coasting = weak_from_this();
    if (!module_.tick)
        module_.tick = gg_.engine.onEnterFrame([&module = module_](double now) {
            if (auto c = module.coasting.lock())
                c->inertia(now);
            else
                module.tick.cancel();
        });
}

namespace coverflow {

std::shared_ptr<Coverflow> New(GameGlobal& gg, platform::Group* parent,
                               std::vector<std::shared_ptr<platform::DisplayObject>> entries,
                               Coverflow::IndexFn onChange, Coverflow::IndexFn onSelect, int startIndex) {
    auto& d = gg.engine.display();
    auto c = std::make_shared<Coverflow>(gg, std::move(entries), std::move(onChange), std::move(onSelect));
    c->group->attach(c);
    for (const auto& e : c->entries) {
        c->group->insert(e);
        e->setReferencePoint(platform::ReferencePoint::BottomCenter);
        e->setPosition(0, 0);
    }
    const double left = d.screenOriginX() - d.contentCenterX();
    const double top = d.bandHeight() - d.actualContentHeight();
    for (auto* shade : {&c->shade1, &c->shade2}) {
        *shade = d.newRect(c->group.get(), left, top, d.actualContentWidth(), d.actualContentHeight());
        (*shade)->setFillColor(Coverflow::kShade);
        (*shade)->setVisible(!c->entries.empty());
    }
    if (parent) parent->insert(c->group);
    c->group->setX(d.contentCenterX());
    if (c->entries.empty()) return c;
    const int start = std::clamp(startIndex, 1, c->motion.count);
    c->motion.pos = Coverflow::kUnit * (start - 1);
    c->setCurrentIndex(start);
    c->update();
    return c;
}

} // namespace coverflow

} // namespace lib
