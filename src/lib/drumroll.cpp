/*
 * Draws a vertical picker whose labels seem to lie on a turning cylinder, and lets it coast to
 * rest. The position is kept in motion: inertia advances it on each frame, then update lays out up
 * to five labels around the current index, moved and flattened by the angle they are seen at.
 * Labels are kept between updates and are rebuilt only when their number changes.
 */
#include "lib/drumroll.h"

#include "lib/gameglobal.h"

#include <array>
#include <cmath>

namespace lib {

namespace {

// Half the angle one label spans on the cylinder.
const double kHalfAngle = std::asin(DrumRoll::kUnit / (2 * DrumRoll::kRadius));

// The upper and lower edge of one label as seen from the front, with y growing downwards from the
// axis.
struct Band {
    double top, bottom;
};

} // namespace

DrumRoll::DrumRoll(GameGlobal& gg, IndexFn onChange, IndexFn onSelect)
    : Picker(gg, kUnit, {.horizontal = false, .pixelsPerUnit = 1, .tapDropUnits = 15}, std::move(onChange),
             std::move(onSelect)) {}

void DrumRoll::makeLabels(const std::vector<std::string>& texts) {
    auto& d = gg_.engine.display();
    for (const auto& l : labels)
        l->removeSelf();
    labels.clear();
    for (const auto& text : texts) {
        auto t = d.newText(group.get(), {.text = text, .fontSize = kFontSize});
        t->setTextColor({0, 0, 0, 255});
        labels.push_back(std::move(t));
    }
    // update checks indices against this count before it reaches into labels, so the two must
    // change together.
    motion.count = static_cast<int>(labels.size());
    // New labels land above what the group already holds, so the cursor is raised again. It must
    // therefore exist before the first call.
    cursor->toFront();
}

void DrumRoll::listen() {
    // A listener_ of 0 means none, so repeated calls add no second listener. An empty drum takes
    // no touches.
    if (!listener_ && !labels.empty())
        listener_ = group->addTouchListener([this](const platform::TouchEvent& e) { return onTouch(e); });
}

void DrumRoll::update() {
    if (labels.empty()) return;
    auto self = shared_from_this(); // onChange may drop the drum
    for (const auto& l : labels)
        l->setVisible(false);
    followPosition();
    // Boundaries between the labels' bands, below and above the axis, turned by the fraction f of a label.
    const double f = motion.offset() / kUnit;
    std::array<double, 3> below{}, above{};
    for (int k = 0; k < 3; ++k) {
        // At f = 0, below[0] is kRadius * sin(kHalfAngle), which is kUnit / 2, and above[0] is its
        // negative: the middle label has its full height. At f = 0.5, above[0] is 0 and the
        // current label lies wholly below the axis.
        below[k] = kRadius * std::sin((2 * k + 1) * kHalfAngle + 2 * f * kHalfAngle);
        above[k] = kRadius * std::sin(-(2 * k + 1) * kHalfAngle + 2 * f * kHalfAngle);
    }
    const auto put = [&](int index, Band band) {
        // Near either end some neighbours do not exist; they are skipped.
        if (index < 1 || index > motion.count) return;
        auto& l = *labels[static_cast<std::size_t>(index - 1)];
        l.setVisible(true);
        l.setPosition(0, (band.top + band.bottom) / 2);
        // Bands get narrower away from the axis, so outer labels look flatter, as on a real
        // cylinder.
        l.setYScale((band.bottom - band.top) / kUnit);
    };
    put(currentIndex, {above[0], below[0]});
    put(currentIndex - 1, {below[0], below[1]});
    put(currentIndex - 2, {below[1], below[2]});
    put(currentIndex + 1, {above[1], above[0]});
    put(currentIndex + 2, {above[2], above[1]});
}

void DrumRoll::startCoasting(double timeMs) {
    // The first step is measured from here, so timeMs must be on the same clock as the frame
    // times.
    lastTickMs_ = timeMs;
    coasting_ = gg_.engine.onEnterFrame([this](double now) { inertia(now); });
}

void DrumRoll::inertia(double nowMs) {
    const double dt = (nowMs - lastTickMs_) / 1000;
    lastTickMs_ = nowMs;
    motion.coast(touchInertia.y, dt);
    // The drum rests as soon as it is on a label, whatever speed is left.
    if (std::abs(motion.offset()) < 1) {
        motion.settle();
        coasting_.cancel();
    }
    update();
}

void DrumRoll::updateLabels(const std::vector<std::string>& texts) {
    if (texts.size() == labels.size()) {
        for (std::size_t i = 0; i < texts.size(); ++i)
            labels[i]->setText(texts[i]);
    } else {
        makeLabels(texts);
        // Clamping needs the new count, so it follows makeLabels: a shorter list could leave the
        // old position past its end.
        motion.pos = motion.clamped(motion.pos);
        listen();
    }
    update();
}

void DrumRoll::disable() {
    if (listener_) group->removeTouchListener(listener_);
    listener_ = 0;
    coasting_.cancel();
}

namespace drumroll {

std::shared_ptr<DrumRoll> New(GameGlobal& gg, platform::Group* parent, const std::vector<std::string>& texts,
                              Picker::IndexFn onChange, Picker::IndexFn onSelect, int startIndex) {
    auto& d = gg.engine.display();
    auto drum = std::make_shared<DrumRoll>(gg, std::move(onChange), std::move(onSelect));
    drum->group->attach(drum);
    // Relative to the centre, as the group is moved to contentCenterX below: an origin of -40 and
    // a centre of 320 give -360.
    const double left = d.screenOriginX() - d.contentCenterX(), width = d.actualContentWidth();
    drum->background = d.newGroup(drum->group.get());
    for (int y = -100; y <= 100; ++y) {
        // Shades the rows like a round surface: 220 on the axis, 180 at y = 60 and 20 at both
        // edges.
        const double grey = 200 * std::sqrt(1 - (y / 100.0) * (y / 100.0)) + 20;
        auto row = d.newRect(drum->background.get(), left, y - 0.5, width, 1);
        row->setFillColor({grey, grey, grey, 255});
    }
    drum->cursor =
        d.newRoundedRect(drum->group.get(), left + 1.5, -DrumRoll::kUnit / 2, width - 3, DrumRoll::kUnit, 10);
    // The fill is fully transparent because the cursor lies above the labels and would hide the
    // chosen one.
    drum->cursor->setFillColor({0, 0, 0, 0});
    drum->cursor->setStrokeColor({0, 0, 0, 255});
    drum->cursor->setStrokeWidth(5);
    drum->makeLabels(texts);
    if (parent) parent->insert(drum->group);
    drum->group->setX(d.contentCenterX());
    drum->listen();
    drum->start(startIndex);
    return drum;
}

} // namespace drumroll

} // namespace lib
