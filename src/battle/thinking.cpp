/*
 * Plays the wait as a small state machine: open makes the object, start fills the box and
 * subscribes to frames, swing moves the picture until the time is up, and end chooses the
 * callback. The frame callback holds a weak reference, while the box's group holds the dialog
 * itself.
 */
#include "battle/thinking.h"

#include "battle/resultscreen.h"
#include "game/appearance.h"
#include "game/game.h"
#include "lib/gameglobal.h"

#include <cmath>
#include <numbers>

namespace battle::thinking {

using nlohmann::json;

void Thinking::start(const json& ticket, int swings, std::function<void()> yes, std::function<void()> no) {
    ticket_ = ticket;
    // At least one swing keeps the period above zero, which swing divides by.
    swings_ = std::max(1, swings);
    yes_ = std::move(yes);
    no_ = std::move(no);
    auto& d = gg_.engine.display();
    const double side = 0.8 * d.contentWidth();
    auto content = d.newGroup();
    auto sizer = d.newRect(content.get(), -side / 2, -side / 2, side, side);
    sizer->setVisible(false);
    auto text =
        d.newText(content.get(), {.text = gg_.Localizer.localize("Thinking") + "...", .fontSize = 40});
    text->setPosition(0, -100);
    picture = resultscreen::framedFighterIcon(gg_, content.get(), resultscreen::firstLook(gg_.opponent), 120);
    lib::ModalDialogBoxOptions o;
    o.bDisableCancelButton = true;
    box = lib::newModalDialogBox(gg_, content, std::move(o));
    baseX_ = picture->x();
    auto self = weak_from_this();
    frame_ = gg_.engine.onEnterFrame([self](double now) {
        if (auto s = self.lock()) s->swing(now);
    });
}

void Thinking::swing(double now) {
    // A negative began_ means no frame has come yet; the first frame's time becomes the zero
    // point.
    if (began_ < 0) began_ = now;
    const double period = swings_ * kSwingMs;
    const double t = std::min(now - began_, period);
    // With 2 swings the period is 4000 ms: at 500 ms the picture stands 150 to the right, at 1500
    // ms 150 to the left. Since t stops at the period, the last frame puts it back at baseX_.
    picture->setX(baseX_ + 150 * std::sin(swings_ * 2 * std::numbers::pi * t / period));
    if (now - began_ >= period) end();
}

void Thinking::end() {
    // Without this the next frame would call end again and answer twice.
    frame_.cancel();
    auto self = shared_from_this();
    auto finish = [self](std::function<void()> then) {
        self->box->closeSelf();
        if (then) then();
    };
    if (!no_) return finish(yes_);
    if (game_.Matchmaking_ConvinceOpponent(ticket_)) return finish(yes_);
    // Out to the right, beyond the screen's edge and its letterbox margin.
    auto& d = gg_.engine.display();
    const double target = d.contentWidth() + d.bandWidth() + 120;
    // The target is a screen position but the tween wants the picture's own x, so the distance
    // still to go is added to it: centre at 320, x at 0 and target 840 give 520.
    const double toLocal = target - picture->contentBounds().center().x + picture->x();
    slide_ = gg_.engine.tweens().to(picture, {.x = toLocal}, {.time = kSlideMs, .onComplete = [self, finish] {
                                                                  self->picture->setVisible(false);
                                                                  finish(self->no_);
                                                              }});
}

std::shared_ptr<Thinking> open(lib::GameGlobal& gg, game::Game& game, const json& ticketId, int swings,
                               std::function<void()> yes, std::function<void()> no) {
    auto dialog = std::make_shared<Thinking>(gg, game);
    // Kept out of the constructor because weak_from_this gives nothing until a shared_ptr owns the
    // object.
    dialog->start(ticketId, swings, std::move(yes), std::move(no));
    // Its box keeps it, and lets go of it when it goes, with the app at the latest.
    dialog->box->group->attach(dialog);
    return dialog;
}

} // namespace battle::thinking
