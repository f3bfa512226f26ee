/*
 * Builds the button strip at the foot of a fight and the display of its bonus multipliers. A
 * button turns the phases of one touch into at most one action; the bar ties its buttons to the
 * caller's actions and checks the fight's setting when it enables them. The bonus display makes a
 * line when a result first brings its value, and lays itself out again after each change.
 */
#include "battle/battlebar.h"

#include "battle/skipbutton.h"
#include "lib/gameglobal.h"
#include "lib/ui.h"
#include "platform/display.h"

#include <cmath>
#include <cstdio>

namespace battle {

using platform::ReferencePoint;

// %g drops trailing zeros and keeps six significant digits: 1.50 gives "x1.5" and 2 gives "x2".
std::string multiplierText(double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "x%g", value);
    return buf;
}

// ---- the battle button ----

std::shared_ptr<BattleButton> BattleButton::New(lib::GameGlobal& gg, const std::string& face,
                                                const std::string& cornerIcon, std::function<void()> action) {
    auto& d = gg.engine.display();
    auto b = std::make_shared<BattleButton>(gg, std::move(action));
    b->group = d.newGroup();
    b->normal = d.newImage(b->group.get(), "data/ui/battle_button.png");
    b->pushed = d.newImage(b->group.get(), "data/ui/battle_button_pushed.png");
    if (b->pushed) b->pushed->setVisible(false);
    if (auto f = d.newImage(b->group.get(), face)) f->setScale(0.8);
    // If the face picture is missing, a box of 100 by 100 around the origin stands in, so the
    // corner icon still has a place: its bottom right corner goes to (30, 30).
    const platform::Bounds box = b->normal ? lib::shownBox(*b->normal) : platform::Bounds{-50, -50, 50, 50};
    // The height is tested because the scale divides by it.
    if (auto icon = d.newImage(b->group.get(), cornerIcon); icon && icon->height() > 0) {
        icon->setScale(44 / icon->height());
        lib::placeBox(*icon, ReferencePoint::BottomRight, box.xMax - 20, box.yMax - 20);
    }
    // The button owns the group and the group owns the listener; a strong pointer here would keep
    // both alive for good.
    std::weak_ptr<BattleButton> weak = b;
    b->group->addTouchListener([weak](const platform::TouchEvent& e) {
        auto self = weak.lock();
        return self && self->onTouch(e);
    });
    return b;
}

BattleButton::BattleButton(lib::GameGlobal& gg, std::function<void()> action)
    : gg_(gg), action_(std::move(action)) {}

// Ends a press without an action. It does nothing when no press is on, so it can be called at any
// time without clearing the focus for an old touch id.
void BattleButton::drop() {
    if (!focused) return;
    focused = false;
    if (normal) normal->setVisible(true);
    if (pushed) pushed->setVisible(false);
    gg_.engine.input().clearFocus(touchId_);
}

bool BattleButton::onTouch(const platform::TouchEvent& e) {
    if (!enabled_) return false;
    using platform::TouchPhase;
    switch (e.phase) {
    case TouchPhase::Began:
        focused = true;
        touchId_ = e.id;
        if (normal) normal->setVisible(false);
        if (pushed) pushed->setVisible(true);
        // The focus keeps the touch coming here after it leaves the button, which the test under
        // Moved needs.
        gg_.engine.input().setFocus(group, e.id);
        break;
    case TouchPhase::Moved:
        // Leaving the button ends the press for good: sliding back does not restore it, since only
        // Began sets focused.
        if (focused && !group->contentBounds().contains({e.x, e.y})) drop();
        break;
    case TouchPhase::Ended:
        if (focused) {
            drop();
            // The press is over before the action runs, so the action may disable the button. The
            // copy keeps the function alive even if the action destroys the button.
            if (auto action = action_) action();
        }
        break;
    default: drop(); break;
    }
    return true;
}

void BattleButton::enable() {
    enabled_ = true;
    group->setAlpha(1);
}

void BattleButton::disable() {
    // Must come first: once disabled, the button ignores touches, so a press under way would never
    // be ended.
    drop();
    enabled_ = false;
    group->setAlpha(0.5);
}

// ---- the bar ----

BattleBar::BattleBar(lib::GameGlobal& gg, const BattleSetting& setting, Actions actions)
    : setting_(setting), actions_(std::move(actions)) {
    auto& d = gg.engine.display();
    // The bar spans the content and a band of mx on either side. With W 640 and mx 40 it is 720
    // wide and, after the last placement, starts at x -40.
    const double W = d.contentWidth(), H = d.contentHeight(), mx = d.bandWidth();
    group = d.newGroup();
    // Used for the placements below when the banner picture is missing.
    double barHeight = 140;
    if (auto banner = d.newImage(group.get(), kBanner); banner && banner->width() > 0) {
        banner->setScale((W + 2 * mx) / banner->width(), 1);
        banner->setReferencePoint(ReferencePoint::TopLeft);
        banner->setPosition(0, 0);
        barHeight = banner->height();
    }
    auto icon = [&](const char* name) { return gg.UiInfo.icon(name).value_or(""); };
    rageButton = BattleButton::New(gg, "data/ui/rage_icon.png", icon("RageDrink"), [this] {
        if (actions_.rage) actions_.rage();
    });
    staminaButton = BattleButton::New(gg, "data/ui/stamina_icon.png", icon("HPDrink"), [this] {
        if (actions_.stamina) actions_.stamina();
    });
    for (auto [button, x] : {std::pair{rageButton.get(), 100.0}, std::pair{staminaButton.get(), W / 2}}) {
        group->insert(button->group);
        // The buttons stand 20 above the bar's bottom edge, at y 120 for a height of 140.
        lib::placeBox(*button->group, ReferencePoint::BottomLeft, x, barHeight - 20);
    }
    // With noSkip the pointer stays null, which the skip methods below test for.
    if (!setting_.noSkip) {
        skipBattleButton = newSkipButton(gg, [this] {
            if (actions_.skip) actions_.skip();
        });
        group->insert(skipBattleButton->group);
        lib::placeBox(*skipBattleButton->group, ReferencePoint::CenterRight, W + 2 * mx - 10,
                      barHeight * 2 / 3);
    }
    // Comes after the children are in, because the group's box is made up of theirs.
    lib::placeBox(*group, ReferencePoint::BottomLeft, -mx, H);
    if (setting_.disableRageDrink) rageButton->disable();
    if (setting_.disableStaminaDrink) staminaButton->disable();
}

double BattleBar::top() const {
    return group->contentBounds().yMin;
}

// A drink that the setting rules out stays disabled, whoever asks.
void BattleBar::enableStaminaButton() {
    if (!setting_.disableStaminaDrink) staminaButton->enable();
}

void BattleBar::disableStaminaButton() {
    staminaButton->disable();
}

void BattleBar::putArrowOnStaminaButton() {
    if (actions_.putArrow) actions_.putArrow(*staminaButton->group);
    // Enabled directly, without asking the setting, unlike enableStaminaButton().
    staminaButton->enable();
    disableRageButton();
}

void BattleBar::enableRageButton() {
    if (!setting_.disableRageDrink) rageButton->enable();
}

void BattleBar::disableRageButton() {
    rageButton->disable();
}

void BattleBar::putArrowOnRageButton() {
    if (actions_.putArrow) actions_.putArrow(*rageButton->group);
    disableStaminaButton();
    enableRageButton();
}

void BattleBar::enableSkipBattleButton() {
    if (!skipBattleButton) return;
    skipBattleButton->enable();
    skipEnabled_ = true;
}

void BattleBar::disableSkipBattleButton() {
    if (!skipBattleButton) return;
    skipBattleButton->disable();
    skipEnabled_ = false;
}

void BattleBar::disableButtons() {
    disableRageButton();
    disableStaminaButton();
    disableSkipBattleButton();
}

// ---- the bonus display ----

BonusDisplay::BonusDisplay(lib::GameGlobal& gg, platform::Group& parent, platform::Point anchor,
                           bool championship)
    : gg_(gg), parent_(parent), anchor_(anchor), championship_(championship) {
    group = gg.engine.display().newGroup(&parent_);
}

// The parent holds the group too, so letting go of the pointer would not take it off the screen.
BonusDisplay::~BonusDisplay() {
    deleteSelf();
}

void BonusDisplay::deleteSelf() {
    if (group) group->removeSelf();
}

// The mark is added before the text, and layout() relies on that order. Mark and text are both
// centred on y 20, the mark scaled to a height of 40.
BonusDisplay::Line BonusDisplay::makeLine(bool dollarLine) {
    auto& d = gg_.engine.display();
    Line line{d.newGroup(group.get()), nullptr};
    std::shared_ptr<platform::DisplayObject> mark;
    if (!dollarLine && championship_)
        mark = d.newText(line.group.get(), {.text = gg_.Localizer.localize("Pts."), .fontSize = 40});
    else
        mark = d.newImage(line.group.get(), dollarLine ? "data/ui/money.png" : "data/ui/exp.png");
    if (mark && mark->height() > 0) {
        mark->setScale(40 / mark->height());
        lib::placeBox(*mark, ReferencePoint::CenterLeft, 0, 20);
    }
    line.text = d.newText(line.group.get(), {.text = "", .fontSize = 30});
    return line;
}

bool BonusDisplay::update(const BattleResult& result) {
    bool changed = false;
    auto refresh = [&](Line& line, std::optional<double>& shown, const std::optional<double>& value,
                       bool dollar) {
        // A value missing from the result leaves the line as it is. With 1.5 shown, another 1.5 or
        // no value changes nothing, while 2 sets "x2" and makes update() return true.
        if (value == shown || !value) return;
        if (!line.group) line = makeLine(dollar);
        shown = value;
        line.text->setText(multiplierText(*value));
        changed = true;
    };
    refresh(dollarLine_, dollar_, result.bonusDollar, true);
    refresh(expLine_, exp_, result.bonusExp, false);
    if (!changed) return false;
    layout();
    group->toFront();
    return true;
}

void BonusDisplay::layout() {
    double bottom = 0;
    // The Exp line at the bottom, the Dollar line above it; both right-aligned on x 0.
    for (Line* line : {&expLine_, &dollarLine_}) {
        if (!line->group) continue;
        // A line with a single child has only its text, because the picture could not be made; the
        // text then starts at x 4.
        const auto* mark = line->group->numChildren() > 1 ? line->group->child(0).get() : nullptr;
        const double markRight = mark ? lib::shownBox(*mark).xMax : 0;
        lib::placeBox(*line->text, ReferencePoint::CenterLeft, markRight + 4, 20);
        lib::placeBox(*line->group, ReferencePoint::BottomRight, 0, bottom);
        // Moves up only for a line that exists: with both, the Dollar line ends at -44, and alone
        // it takes the bottom place at 0.
        bottom -= 44;
    }
    group->setPosition(0, 0);
    // The lines were placed within the group; now the corner they share is put on the anchor, so
    // longer texts grow to the left.
    lib::placeBox(*group, ReferencePoint::BottomRight, anchor_.x, anchor_.y);
}

} // namespace battle
