/*
 * Builds touch controls on display groups: press buttons, toggles, framed debug buttons and a
 * window that shrinks into a button. ButtonEx runs the press cycle from touch to release and
 * leaves the look and the action to replaceable callbacks; GameButton, ToggleButton and
 * DebugButton derive from it and set their callbacks during construction, while Button handles its
 * touches by itself. ButtonFace lays out the icon, label and cost inside a GameButton. Widgets are
 * created under a shared pointer and then attached to their group, and ButtonEx relies on that
 * pointer because its touch handler takes a reference to itself. CollapsibleWindow joins a content
 * frame with ButtonEx controls and changes state through tweens and timers.
 */
#include "lib/gameglobal.h"
#include "lib/ui.h"
#include "lib/util.h"

#include <algorithm>

namespace lib {

using platform::DisplayObject;
using platform::Group;
using platform::ReferencePoint;
using platform::TouchEvent;
using platform::TouchPhase;

namespace {

// A widget lives as long as its group is on the display.
template <class W>
std::shared_ptr<W> adopt(std::shared_ptr<W> widget) {
    // Attaching needs the finished shared pointer, so it cannot be done in a constructor; the
    // new... functions call this as soon as the widget exists.
    widget->group->attach(widget);
    return widget;
}

// The width after horizontal scaling: a text 200 wide at xScale 0.5 counts as 100. A null object
// counts as 0, so callers can add up optional parts without checking them.
double shownWidth(const DisplayObject* obj) {
    return obj ? obj->width() * std::abs(obj->xScale()) : 0;
}

// An image scaled evenly to `size` high with its left edge at the group's origin; a square of `size` when
// the image cannot be loaded and `square` is asked for.
void putLeftAligned(GameGlobal& gg, Group& group, const std::string& path, double size, bool square) {
    auto& d = gg.engine.display();
    std::shared_ptr<DisplayObject> obj = d.newImage(&group, path);
    if (obj && obj->height() > 0) {
        // Both axes get the same factor, so proportions hold: an image 64 high asked for at 32 is
        // scaled by 0.5. The height check above keeps this from dividing by zero.
        obj->setScale(size / obj->height());
    } else if (square) {
        obj = d.newRect(&group, 0, 0, size, size);
    } else {
        return;
    }
    obj->setReferencePoint(ReferencePoint::CenterLeft);
    obj->setPosition(0, 0);
}

void removeChildren(Group& group) {
    // The list is copied before the loop, so removing a child from the group cannot disturb the
    // iteration.
    const auto children = group.children();
    for (const auto& c : children)
        c->removeSelf();
}

// `wa` is the share of `a` and the rest goes to `b`, alpha included: channels 100 and 50 with wa
// 0.25 give 25 + 37.5 = 62.5.
platform::Color mix(platform::Color a, double wa, platform::Color b) {
    const double wb = 1 - wa;
    return {a.r * wa + b.r * wb, a.g * wa + b.g * wb, a.b * wa + b.b * wb, a.a * wa + b.a * wb};
}

} // namespace

// ---- looks ----

bool ButtonViewEvent::NoEffect(ButtonEx&, bool pressed) {
    // ButtonEx::onTouch stores what a look returns in isHighlighted, so even a look that draws
    // nothing has to pass `pressed` back for the press state to stay right.
    return pressed;
}

bool ButtonViewEvent::LowerAlha(ButtonEx& b, bool pressed) {
    b.group->setAlpha(pressed ? 0.5 : 1);
    return pressed;
}

// Works as a pair of calls: the first press shifts the group by 7.5% of its content size and
// stores the shift, and the next call takes it back. A 200 by 100 group moves by 15 and 7.5. The
// stored value is what gets subtracted, so the group returns to its place even if its size changed
// in between.
bool ButtonViewEvent::OffsetPosition(ButtonEx& b, bool pressed) {
    auto& g = *b.group;
    if (b.offsetMoved) {
        g.setPosition(g.x() - b.offsetMoved->x, g.y() - b.offsetMoved->y);
        b.offsetMoved.reset();
    } else if (pressed) {
        b.offsetMoved = platform::Point{0.075 * g.contentWidth(), 0.075 * g.contentHeight()};
        g.setPosition(g.x() + b.offsetMoved->x, g.y() + b.offsetMoved->y);
    }
    return pressed;
}

bool ButtonDisabledEvent::LowerAlha(ButtonEx& b, bool disabled) {
    b.group->setAlpha(disabled ? 0.5 : 1);
    return disabled;
}

// ---- ButtonEx ----

ButtonEx::ButtonEx(GameGlobal& gg, std::shared_ptr<DisplayObject> object, ButtonExParams p,
                   KeepFn<ButtonEx> onRelease)
    : group(gg.engine.display().newGroup()), obj(std::move(object)), params(std::move(p)),
      onViewEvent(params.onViewEvent ? params.onViewEvent : ButtonViewEvent::LowerAlha),
      onDisabled(params.onDisabled ? params.onDisabled : ButtonDisabledEvent::LowerAlha), gg_(gg),
      onRelease_(std::move(onRelease)) {
    // The object may be null: GameButton passes none and fills the group itself once its parts
    // exist.
    if (obj) group->insert(obj);
    // The handle is kept so that Delete can remove the listener; a value of 0 means none is
    // installed, which is what enable checks.
    listener_ = group->addTouchListener([this](const TouchEvent& e) { return onTouch(e); });
}

ButtonEx::~ButtonEx() = default;

// Began takes the focus for this touch id, and later phases are ignored unless isFocus is still
// set. The look callback runs on changes between pressed and unpressed, and its result becomes
// isHighlighted. Each phase returns true, including those that are ignored.
bool ButtonEx::onTouch(const TouchEvent& e) {
    auto self = shared_from_this(); // the callbacks may drop the button
    switch (e.phase) {
    case TouchPhase::Began:
        gg_.engine.input().setFocus(group, e.id);
        touchId_ = e.id;
        isFocus = true;
        isHighlighted = onViewEvent(*this, true);
        break;
    case TouchPhase::Moved:
        if (!isFocus) break;
        if (touchInside(*group, e)) {
            if (!isHighlighted) isHighlighted = onViewEvent(*this, true);
        } else {
            // The press is lost: coming back in does not revive it.
            dropFocus();
            if (isHighlighted) isHighlighted = onViewEvent(*this, false);
        }
        break;
    case TouchPhase::Ended:
    case TouchPhase::Cancelled: {
        if (!isFocus) break;
        // A cancelled touch is not a release, and neither is a finger lifted outside the group.
        const bool released = e.phase == TouchPhase::Ended && touchInside(*group, e);
        // Focus goes before the release callback runs, so the callback finds the touch finished
        // and may disable the button or hand the focus on.
        dropFocus();
        // A true result from the callback leaves the button in its pressed look. Without a release
        // or a callback, `keep` is false and the look is restored.
        const bool keep = released && onRelease_ && onRelease_(*this);
        if (!keep) isHighlighted = onViewEvent(*this, false);
        break;
    }
    }
    return true;
}

// The input focus is cleared only while this group still holds it; if something else has taken
// over the same touch id, its focus is left alone. Calling this with no press under way does
// nothing.
void ButtonEx::dropFocus() {
    if (!isFocus) return;
    auto& input = gg_.engine.input();
    if (input.focus(touchId_) == group.get()) input.clearFocus(touchId_);
    isFocus = false;
}

// Stops the button from reacting but leaves its group on the display. The handle is set to 0 in
// the same step, so a second call does nothing and enable can install a new listener.
void ButtonEx::Delete() {
    dropFocus();
    if (listener_) group->removeTouchListener(std::exchange(listener_, 0));
}

// Touch handling ends first, so a press in progress is abandoned without its release callback;
// only then is the disabled look applied.
void ButtonEx::disable() {
    Delete();
    onDisabled(*this, true);
}

// The listener is added only when none is installed, so calling this on an active button does not
// make it react twice to one touch.
void ButtonEx::enable() {
    if (!listener_) listener_ = group->addTouchListener([this](const TouchEvent& e) { return onTouch(e); });
    onDisabled(*this, false);
}

std::shared_ptr<ButtonEx> newButtonEx(GameGlobal& gg, std::shared_ptr<DisplayObject> object,
                                      ButtonExParams params, KeepFn<ButtonEx> onRelease) {
    return adopt(std::make_shared<ButtonEx>(gg, std::move(object), std::move(params), std::move(onRelease)));
}

// ---- ButtonFace ----

ButtonFace::ButtonFace(GameGlobal& gg, const std::string& text, const std::string& icon,
                       const std::optional<CostList>& cost, double maxWidth, double size)
    : group(gg.engine.display().newGroup()), gg_(gg) {
    auto& d = gg.engine.display();
    // Both icon groups are created even when there is nothing to put in them, so that updateIcon
    // and makeCost can later refill the same containers.
    iconGraphic = d.newGroup(group.get());
    costIcon = d.newGroup(group.get());
    if (!icon.empty()) putLeftAligned(gg, *iconGraphic, icon, size, false);
    if (!text.empty())
        label = d.newText(group.get(), {.text = text, .font = platform::kSystemFont, .fontSize = size});
    if (cost) makeCost(*cost, size, true);
    align(maxWidth);
}

// Shows a single entry, the last one whose price is not zero: prices 5, 0, 20, 0 show 20. Any
// earlier cost display is removed first, so an empty or all-zero list leaves no cost on the face.
// The caller has to run align afterwards, since nothing is positioned here.
void ButtonFace::makeCost(const CostList& cost, double size, bool inFull) {
    removeChildren(*costIcon);
    // The pointer is emptied along with the removal, otherwise align would go on measuring a text
    // that is no longer shown.
    if (costText) std::exchange(costText, nullptr)->removeSelf();
    auto shown = std::find_if(cost.rbegin(), cost.rend(), [](const CostEntry& c) { return c.price != 0; });
    if (shown == cost.rend()) return;
    putLeftAligned(gg_, *costIcon, shown->icon, size, true);
    costText = gg_.engine.display().newText(
        group.get(), {.text = FormatNumberWithCommaForMoney(gg_.Localizer, shown->price, inFull),
                      .font = platform::kSystemFont,
                      .fontSize = size});
}

// Squeezes the texts if the parts are wider than the limit, then places the parts in a row centred
// on the origin. Without maxWidth the limit is the group's present width, which is why it is read
// before the scales are reset.
void ButtonFace::align(std::optional<double> maxWidth) {
    const double limit = maxWidth.value_or(group->width());
    // Earlier squeezing is undone before measuring; otherwise each call would start from the
    // already narrowed widths.
    for (auto* t : {label.get(), costText.get()})
        if (t) t->setXScale(1);
    const double iconW = iconGraphic->width(), costIconW = costIcon->width();
    // An icon takes 5 of space after it; the cost icon takes 10 before and 5 after. An empty icon
    // group takes neither width nor gap.
    const double iconRoom = iconW > 0 ? iconW + 5 : 0, costIconRoom = costIconW > 0 ? 10 + costIconW + 5 : 0;
    const double texts = shownWidth(label.get()) + shownWidth(costText.get());
    if (limit < iconRoom + texts + costIconRoom && texts > 0) {
        // Only the texts give way, both by the same horizontal factor. With no icons, a label of
        // 240 and a cost text of 80 under a limit of 160 are both scaled by 160 / 320 = 0.5. The
        // lower bound of 1 keeps the factor above zero when the icons alone use up the limit.
        const double room = std::max(1.0, limit - iconW - costIconRoom);
        for (auto* t : {label.get(), costText.get()})
            if (t) t->setXScale(room / texts);
    }
    // Left to right from 0, then everything moves so that the face is centred on its origin.
    struct Placed {
        DisplayObject* obj;
        double x;
    };
    std::vector<Placed> parts;
    double x = 0, right = 0;
    // Records each part's left edge and moves `x` on. Missing or zero-width parts are skipped
    // together with their gaps, and `right` stops at the last part's edge, so a trailing gap does
    // not push the face off centre. An icon of 40 and a label of 100 start at 0 and 45 with
    // `right` at 145; the shift of -72.5 then puts them at -72.5 and -27.5.
    auto place = [&](DisplayObject* o, double w, double before, double after) {
        if (!o || w <= 0) return;
        x += before;
        parts.push_back({o, x});
        x += w;
        right = x;
        x += after;
    };
    place(iconGraphic.get(), iconW, 0, 5);
    place(label.get(), shownWidth(label.get()), 0, 0);
    place(costIcon.get(), costIconW, 10, 5);
    place(costText.get(), shownWidth(costText.get()), 0, 0);
    const double shift = -right / 2;
    for (auto* g : {iconGraphic.get(), costIcon.get()})
        g->setPosition(shift, 0); // empty ones stay inside the face
    for (const auto& p : parts) {
        // Positions here are left edges, so texts need a left reference point. The icon groups
        // need none, because putLeftAligned has already set their contents against the group's
        // origin.
        if (p.obj->kind() == DisplayObject::Kind::Text) p.obj->setReferencePoint(ReferencePoint::CenterLeft);
        p.obj->setPosition(p.x + shift, 0);
    }
}

// `size` matters only when the label has to be created, which happens if the face began with an
// empty text; an existing label keeps its font size.
void ButtonFace::updateLabel(const std::string& text, double maxWidth, double size) {
    if (label)
        label->setText(text);
    else
        label = gg_.engine.display().newText(group.get(),
                                             {.text = text, .font = platform::kSystemFont, .fontSize = size});
    align(maxWidth);
}

// The old image is removed before the new one is loaded, so a path that cannot be loaded leaves
// the face without an icon, and align closes the gap.
void ButtonFace::updateIcon(const std::string& path, double maxWidth, double size) {
    removeChildren(*iconGraphic);
    putLeftAligned(gg_, *iconGraphic, path, size, false);
    align(maxWidth);
}

// Passes false for `inFull` where the constructor passes true, so the formatter is asked for a
// different form of the price after an update.
void ButtonFace::updateCost(const CostList& cost, double maxWidth, double size) {
    makeCost(cost, size, false);
    align(maxWidth);
}

// ---- GameButton ----

GameButton::GameButton(GameGlobal& gg, const std::string& text, KeepFn<GameButton> onPress,
                       GameButtonOptions o)
    : ButtonEx(gg, nullptr, {}, nullptr), options(std::move(o)), onPress_(std::move(onPress)) {
    auto& d = gg.engine.display();
    // The face may use the button's width less 48 for side margins: a 300 wide button leaves 252.
    // With no width given, the display's content width sets the limit.
    buttonFace = std::make_shared<ButtonFace>(gg, text, options.icon, options.cost,
                                              options.width.value_or(d.contentWidth()) - 48, size());
    // Without a fixed width the button takes the measured face plus the same 48, so the face has
    // to be built first.
    width_ = options.width.value_or(buttonFace->group->width() + 48);
    height_ = size() + 8 + options.buttonMarginHeigh.value_or(24);
    auto body = d.newGroup(group.get());
    bg = newGraphicButton(gg, width_, height_, "data/ui/button1.png", 61, 75, 20);
    alt = newGraphicButton(gg, width_, height_, "data/ui/button2.png", 61, 75, 20);
    // The two images share one place, and shifting them by half the size centres the button on the
    // group's origin.
    for (auto& image : {bg, alt}) {
        body->insert(image);
        image->setPosition(-width_ / 2, -height_ / 2);
    }
    alt->setVisible(false);
    body->insert(buttonFace->group);
    buttonFace->group->setPosition(options.buttonMarginX.value_or(0), 0);
    // The mask is 8 narrower and 4 lower than the button but has the same centre: a 300 by 62
    // button gets a 292 by 58 mask at (-146, -29).
    disableMask = d.newRect(body.get(), -(width_ - 8) / 2, -(height_ - 4) / 2, width_ - 8, height_ - 4);
    disableMask->setFillColor({0, 0, 0, 128});
    disableMask->setVisible(false);
    obj = body;
    // Replaces the look chosen by the ButtonEx constructor: exactly one of the two images is
    // visible after each call.
    onViewEvent = [this](ButtonEx&, bool pressed) {
        alt->setVisible(pressed);
        bg->setVisible(!pressed);
        return pressed;
    };
    onDisabled = [this](ButtonEx&, bool disabled) {
        disableMask->setVisible(disabled);
        return disabled;
    };
    // The base class reports a ButtonEx, so this passes the button on as a GameButton and hands
    // the result back, letting the caller's handler decide whether the pressed look stays.
    onRelease_ = [this](ButtonEx&) { return onPress_(*this); };
}

// The button's width was fixed at construction, so a longer text is squeezed into it rather than
// widening the button. The 48 must match the margin used in the constructor.
void GameButton::setText(const std::string& text) {
    buttonFace->updateLabel(text, width_ - 48, size());
}

void GameButton::setIcon(const std::string& path) {
    buttonFace->updateIcon(path, width_ - 48, size());
}

void GameButton::setCost(const CostList& cost) {
    buttonFace->updateCost(cost, width_ - 48, size());
}

std::shared_ptr<GameButton> newGameButton(GameGlobal& gg, const std::string& label,
                                          KeepFn<GameButton> onPress, GameButtonOptions options) {
    return adopt(std::make_shared<GameButton>(gg, label, std::move(onPress), std::move(options)));
}

// ---- toggle ----

ToggleButton::ToggleButton(GameGlobal& gg, std::shared_ptr<DisplayObject> wrapped, ChangeFn onChange)
    : ButtonEx(gg, std::move(wrapped), {}, nullptr), onChange_(std::move(onChange)) {
    onViewEvent = [](ButtonEx& b, bool pressed) {
        b.group->setAlpha(pressed ? 0.8 : 1);
        return pressed;
    };
    onRelease_ = [this](ButtonEx&) { selectNext(); };
}

// Positions count from 1 and wrap at both ends: with three objects, stepping on from 3 gives 4 and
// so 1, while an index of 0 gives 3. Null entries keep their position but show nothing.
void ToggleButton::selectNext(std::optional<int> index) {
    const int n = static_cast<int>(aListOfObj.size());
    int selected = index.value_or(nItemSelected + 1);
    if (selected <= 0) selected = n;
    if (selected > n) selected = 1;
    nItemSelected = selected;
    for (int i = 0; i < n; ++i)
        if (aListOfObj[i]) aListOfObj[i]->setVisible(i + 1 == selected);
    // Only a step without an index, such as a tap, is reported; choosing a position directly stays
    // silent, so code can set the state without triggering its own handler.
    if (!index && onChange_) onChange_(*this, selected);
}

std::shared_ptr<ToggleButton> newToggleButton(GameGlobal& gg, std::shared_ptr<DisplayObject> baseObject,
                                              std::vector<std::shared_ptr<DisplayObject>> objects,
                                              ToggleButton::ChangeFn onChange,
                                              std::optional<int> startIndex) {
    // Without a base object the first entry is wrapped, and the ButtonEx constructor inserts it;
    // the loop below therefore skips that one. A base object outside the list is never hidden by
    // selectNext.
    auto wrapped = baseObject ? baseObject : (objects.empty() ? nullptr : objects.front());
    auto t = adopt(std::make_shared<ToggleButton>(gg, wrapped, std::move(onChange)));
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (objects[i] && objects[i] != wrapped) t->group->insert(objects[i]);
    t->aListOfObj = std::move(objects);
    // The list must be in place before this call, because selectNext wraps by its size. Passing an
    // index, even the default 1, keeps onChange from firing during creation.
    t->selectNext(startIndex.value_or(1));
    return t;
}

// ---- debug buttons ----

std::shared_ptr<Group> newDebugFrameForButton(GameGlobal& gg, double width, double height, Color a, Color b) {
    auto& d = gg.engine.display();
    auto group = d.newGroup();
    // From the outside in: black, `a`, two steps in between, then `b`. For channel values 50 in
    // `a` and 100 in `b` the steps are 62.5 and 87.5.
    const Color strokes[5] = {{0, 0, 0, 255}, a, mix(b, 0.25, a), mix(a, 0.25, b), b};
    for (int i = 1; i <= 5; ++i) {
        // Each ring lies 2 further in on each side than the one before and has a smaller corner
        // radius: the third starts at 4, is 8 narrower and lower than the frame, and has radius 8
        // / 3. Only the fifth is filled, which gives the button its background.
        const double inset = 2.0 * (i - 1);
        auto ring =
            d.newRoundedRect(group.get(), inset, inset, width - 2 * inset, height - 2 * inset, 8.0 / i);
        ring->setStrokeWidth(3);
        ring->setStrokeColor(strokes[i - 1]);
        ring->setFillColor(i == 5 ? b : Color{0, 0, 0, 0});
    }
    return group;
}

namespace {

// An object on a debug frame of w by h whose top-left corner stands at (frameX, frameY) of the object's
// coordinates, centred on the face's origin.
std::shared_ptr<Group> framedFace(GameGlobal& gg, const std::shared_ptr<DisplayObject>& object, double w,
                                  double h, platform::Point frameAt, Color a, Color b) {
    auto face = gg.engine.display().newGroup();
    auto frame = newDebugFrameForButton(gg, w, h, a, b);
    face->insert(frame);
    frame->setPosition(frameAt.x, frameAt.y);
    face->insert(object);
    // The centre is chosen after both parts are in the group, so that it covers the frame as well
    // as the object.
    face->setReferencePoint(ReferencePoint::Center);
    face->setPosition(0, 0);
    return face;
}

} // namespace

DebugButton::DebugButton(GameGlobal& gg, std::shared_ptr<Group> face, std::shared_ptr<platform::Text> text,
                         KeepFn<DebugButton> onPress)
    : ButtonEx(gg, std::move(face), {}, nullptr), label(std::move(text)), onPress_(std::move(onPress)) {
    onRelease_ = [this](ButtonEx&) { return onPress_(*this); };
}

std::shared_ptr<DebugButton> newDebugButton(GameGlobal& gg, const std::string& text,
                                            KeepFn<DebugButton> onPress) {
    auto label = gg.engine.display().newText(nullptr, {.text = text, .fontSize = 40});
    label->setReferencePoint(ReferencePoint::TopLeft);
    label->setPosition(0, 0);
    // The label's top-left corner is at (0, 0), so a frame starting at (-8, -4) and 16 wider and 8
    // higher leaves equal margins on opposite sides: a 100 by 40 label gets a 116 by 48 frame.
    auto face = framedFace(gg, label, label->width() + 16, label->height() + 8, {-8, -4}, {50, 50, 64},
                           {100, 100, 128});
    return adopt(std::make_shared<DebugButton>(gg, face, label, std::move(onPress)));
}

std::shared_ptr<ButtonEx> newButtonWithFrame(GameGlobal& gg, std::shared_ptr<DisplayObject> object,
                                             ButtonWithFrameOptions o, KeepFn<ButtonEx> onRelease) {
    // `object` must not be null, as it is measured and positioned even when both sizes are given.
    // A 100 by 40 object gets a 116 by 48 frame and is placed at (58, 24); `obj_x` changes only
    // the horizontal place.
    const double w = o.w.value_or(object->contentWidth() + 16), h = o.h.value_or(object->contentHeight() + 8);
    object->setPosition(o.obj_x.value_or(w / 2), h / 2);
    auto face = framedFace(gg, object, w, h, {0, 0}, {50, 64, 50}, {100, 128, 100});
    return newButtonEx(gg, face, {}, std::move(onRelease));
}

// ---- the classic button ----

Button::Button(GameGlobal& gg, ButtonParams p)
    : group(gg.engine.display().newGroup()), params(std::move(p)), gg_(gg) {
    if (params.defaultObject) group->insert(params.defaultObject);
    if (params.over) {
        group->insert(params.over);
        params.over->setVisible(false);
    }
    if (!params.text.empty()) setText(params.text);
    group->setPosition(params.x, params.y);
    group->addTouchListener([this](const TouchEvent& e) { return onTouch(e); });
}

// Builds the texts anew on each call, because the embossed form consists of up to three objects
// that must all carry the same words.
void Button::setText(const std::string& text) {
    for (auto& t : texts)
        t->removeSelf();
    texts.clear();
    auto& d = gg_.engine.display();
    const Color c = params.textColor;
    auto write = [&](Color color, double dx, double dy) {
        texts.push_back(d.newText(group.get(), {.text = text,
                                                .x = dx,
                                                .y = params.offset + dy,
                                                .font = params.font,
                                                .fontSize = params.size,
                                                .color = color}));
    };
    if (params.emboss) {
        // The average of the three channels decides which copy is strong. Colour (200, 180, 100)
        // averages 160 and counts as bright, so it gets a faint light copy and a strong dark one;
        // dark text gets the reverse.
        const bool bright = (c.r + c.g + c.b) / 3 > 127;
        write({255, 255, 255, bright ? 20.0 : 140.0}, 1.5, 1.5);
        write({0, 0, 0, bright ? 128.0 : 20.0}, -1, -1);
    }
    write(c, 0, 0);
    // The text itself first, its copies after.
    std::rotate(texts.begin(), texts.end() - 1, texts.end());
}

// A button without an `over` object keeps its default look throughout the press. Otherwise the two
// objects swap, so they are not shown together.
void Button::showOver(bool over) {
    if (!params.over) return;
    params.over->setVisible(over);
    if (params.defaultObject) params.defaultObject->setVisible(!over);
}

// Unlike ButtonEx, sliding off does not lose the press: the look follows the finger, and coming
// back before lifting still gives a release. "press" is reported at once on touch-down.
bool Button::onTouch(const TouchEvent& e) {
    auto& input = gg_.engine.input();
    auto report = [&](const std::function<void(const ButtonEvent&)>& fn, const char* phase) {
        const ButtonEvent ev{phase, params.id};
        // When onEvent is set it receives both phases, and the separate onPress and onRelease
        // handlers are not called.
        if (params.onEvent)
            params.onEvent(ev);
        else if (fn)
            fn(ev);
    };
    if (e.phase == TouchPhase::Began) {
        input.setFocus(group, e.id);
        held_ = true;
        showOver(true);
        report(params.onPress, "press");
    } else if (held_ && e.phase == TouchPhase::Moved) {
        showOver(touchInside(*group, e));
    } else if (held_) {
        // A cancelled touch ends the press and restores the look, but reports nothing.
        const bool released = e.phase == TouchPhase::Ended && touchInside(*group, e);
        input.clearFocus(e.id);
        held_ = false;
        showOver(false);
        if (released) report(params.onRelease, "release");
    }
    return true;
}

std::shared_ptr<Button> newButton(GameGlobal& gg, ButtonParams params) {
    return adopt(std::make_shared<Button>(gg, std::move(params)));
}

// ---- collapsible window ----

CollapsibleWindow::CollapsibleWindow(GameGlobal& gg, CollapsibleWindowParams p, Listener listener)
    : group(gg.engine.display().newGroup()), frame(gg.engine.display().newGroup(group.get())), params(p),
      gg_(gg), listener_(std::move(listener)) {}

std::shared_ptr<CollapsibleWindow> newCollapsibleWindow(GameGlobal& gg,
                                                        std::shared_ptr<DisplayObject> content,
                                                        std::shared_ptr<DisplayObject> maxButtonObject,
                                                        CollapsibleWindowParams params,
                                                        CollapsibleWindow::Listener listener) {
    auto w = adopt(std::make_shared<CollapsibleWindow>(gg, params, std::move(listener)));
    // The window owns its buttons and they own these callbacks, so a shared pointer captured here
    // would form a cycle that keeps the window alive.
    std::weak_ptr<CollapsibleWindow> weak = w;
    w->frame->insert(content);
    const double cw = content->contentWidth(), ch = content->contentHeight();
    w->maxButton = newButtonEx(gg, std::move(maxButtonObject), {}, [weak](ButtonEx&) {
        if (auto self = weak.lock()) self->expand();
    });
    // The restore button goes into the outer group, not the frame, so it is not shrunk and faded
    // along with the content. It stands at the middle of the content's bottom edge: (200, 300) for
    // content of 400 by 300.
    w->group->insert(w->maxButton->group);
    w->maxButton->group->setReferencePoint(ReferencePoint::BottomCenter);
    w->maxButton->group->setPosition(cw / 2, ch);
    // Hiding it also sets the starting state, since IsCollapsed reads this visibility.
    w->maxButton->group->setVisible(false);
    // The window collapses either through a corner button or by holding the frame, not both. In
    // the second case miniButton stays null, which collapse and expand check for.
    if (!params.bEnableTouchToCollapse) {
        auto image = gg.engine.display().newImageRect(nullptr, "data/ui/minimize.png", 64, 64);
        w->miniButton = newButtonEx(gg, image, {}, [weak](ButtonEx&) {
            if (auto self = weak.lock()) self->collapse();
        });
        w->frame->insert(w->miniButton->group);
        w->miniButton->group->setReferencePoint(ReferencePoint::TopRight);
        w->miniButton->group->setPosition(cw, 0);
    } else {
        w->frame->addTouchListener([raw = w.get()](const TouchEvent& e) { return raw->onFrameTouch(e); });
    }
    return w;
}

void CollapsibleWindow::tell(const char* phase) {
    if (listener_) listener_(*this, phase);
}

// There is no separate state flag. During the collapse animation this is still false, so collapse
// also needs bOnMinimizing to turn away repeated calls.
bool CollapsibleWindow::IsCollapsed() const {
    return maxButton->group->isVisible();
}

void CollapsibleWindow::SetCollapsed(bool collapsed) {
    collapsed ? collapse() : expand();
}

void CollapsibleWindow::collapse() {
    gg_.toolkit.sounds().Play("decide");
    if (bOnMinimizing || IsCollapsed()) return;
    bOnMinimizing = true;
    if (miniButton) miniButton->group->setVisible(false);
    auto& maxGroup = maxButton->group;
    maxGroup->setAlpha(0);
    frame->setReferencePoint(ReferencePoint::Center);
    // Read after the reference point has changed, because y refers to that point; expand returns
    // the frame to this value.
    orgY = frame->y();
    const double fw = frame->width(), fh = frame->height();
    const double mw = maxGroup->width(), mh = maxGroup->height();
    auto& tw = gg_.engine.tweens();
    auto& timers = gg_.engine.timers();
    // Handles of finished animations are dropped here so that the lists do not grow each time the
    // window is toggled.
    std::erase_if(tweens_, [](const auto& t) { return !t.active(); });
    std::erase_if(timers_, [](const auto& t) { return !t.active(); });
    // The frame shrinks to the restore button's size with its bottom edge held in place. With y
    // 150, height 300 and a button 60 high, the target is 150 + 150 - 30 = 270 at a yScale of 0.2.
    // A frame without width or height gets scale 0 instead of a division by zero.
    tweens_.push_back(tw.to(frame,
                            {.y = frame->y() + fh / 2 - mh / 2,
                             .xScale = fw > 0 ? mw / fw : 0,
                             .yScale = fh > 0 ? mh / fh : 0,
                             .alpha = params.alphaWhenCollapsed},
                            {.time = kAnimationMs}));
    tweens_.push_back(tw.to(maxGroup, {.alpha = 1}, {.time = kAnimationMs}));
    tell("beginMin");
    timers_.push_back(timers.performWithDelay(kAnimationMs, [this] { tell("endMin"); }));
    // The state changes 66 ms after "endMin" is reported. A listener that calls expand directly on
    // "endMin" is therefore ignored, because IsCollapsed is still false then.
    timers_.push_back(timers.performWithDelay(kAnimationMs + 66, [this] {
        bOnMinimizing = false;
        maxButton->group->setVisible(true);
    }));
}

void CollapsibleWindow::expand() {
    gg_.toolkit.sounds().Play("decide");
    if (bOnMaximing || !IsCollapsed()) return;
    bOnMaximing = true;
    if (miniButton) miniButton->group->setVisible(true);
    // From this point IsCollapsed is false, so listeners told of "beginMax" already see the window
    // as open.
    maxButton->group->setVisible(false);
    std::erase_if(tweens_, [](const auto& t) { return !t.active(); });
    std::erase_if(timers_, [](const auto& t) { return !t.active(); });
    // Undoes the collapse by returning to absolute values; orgY fits because the frame still has
    // the centre reference point that collapse gave it.
    tweens_.push_back(gg_.engine.tweens().to(frame, {.y = orgY, .xScale = 1, .yScale = 1, .alpha = 1},
                                             {.time = kAnimationMs}));
    tell("beginMax");
    timers_.push_back(gg_.engine.timers().performWithDelay(kAnimationMs, [this] {
        tell("endMax");
        bOnMaximing = false;
    }));
}

// Tells a tap from a hold. If the touch ends or is cancelled before kHoldToCollapseMs has passed,
// "onPressed" is reported; otherwise the timer collapses the window. Movement in between is
// ignored.
bool CollapsibleWindow::onFrameTouch(const TouchEvent& e) {
    auto& input = gg_.engine.input();
    if (e.phase == TouchPhase::Began) {
        input.setFocus(frame, e.id);
        held_ = true;
        holdTimer_ = gg_.engine.timers().performWithDelay(kHoldToCollapseMs, [this, id = e.id] {
            if (!held_) return;
            // The touch is closed before collapsing, so lifting the finger afterwards finds held_
            // false and does not also count as a tap.
            gg_.engine.input().clearFocus(id);
            held_ = false;
            collapse();
        });
    } else if (held_ && (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Cancelled)) {
        // The timer is cancelled before the listener is told, so a finished tap cannot collapse
        // the window later.
        holdTimer_.cancel();
        tell("onPressed");
        input.clearFocus(e.id);
        held_ = false;
    }
    return true;
}

} // namespace lib
