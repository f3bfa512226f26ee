/*
 * Plays the recruit result as a one-way run through the phases Waiting, Shrinking, Graph, CountUp
 * and Done. build lays out the content, opens the box and starts the first timer; from there each
 * step starts the next from its own completion callback. Those callbacks hold a weak pointer and
 * test the phase before they act, so one that arrives after a skip does nothing. The handles
 * timer_, tween_ and counting_ belong to the running step, and skip cancels all three before it
 * shows the end state.
 */
#include "battle/recruitsuccess.h"

#include "battle/recruitfail.h"
#include "battle/resultscreen.h"
#include "game/apprentice.h"
#include "game/game.h"
#include "game/jsonfields.h"
#include "game/statnames.h"
#include "lib/gameglobal.h"
#include "lib/util.h"
#include "profile/graphfightingskills.h"

namespace battle::recruitsuccess {

namespace jf = game::jsonfields;
using nlohmann::json;
using platform::ReferencePoint;

void RecruitSuccess::build(const json& fighter, const json& info) {
    auto& d = gg_.engine.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    auto content = d.newGroup();
    double y = 0;
    auto panel = recruitfail::titleAndText(gg_, *content, "Success", "RecruitSuccess", y);
    std::weak_ptr<RecruitSuccess> self = weak_from_this();
    panel->addTouchListener([self](const platform::TouchEvent& e) {
        if (auto s = self.lock(); s && e.phase == platform::TouchPhase::Ended) s->skip();
        return true;
    });

    // The skills as they will be, and before them without the new apprentice's points.
    const json apprentice = jf::member(info, "apprentice");
    const auto record = game::MakeApprentice(apprentice, gg_.gameValues);
    const auto test = game_.Player_TestApprentice(record);
    // The target of the count: the value the trial with the new record gives. The start is the
    // player's present _FPI, read further down.
    endFpi = test.fpi;
    json adds = json::object();
    // Starts from the tested totals and takes each gain off again: a tested 12 with a gain of 5
    // goes to the graph as 7 with 5 to add. A gain of 0 or less is listed in adds but leaves the
    // total alone.
    json before = test.fightingSkills.toJson();
    if (apprentice.is_object())
        for (const auto& [skill, add] : game_.Apprentice_GetEffectiveValue(apprentice)) {
            adds[skill] = add;
            if (add > 0) before["apprentice"][skill] = jf::numberOr(before["apprentice"], skill, 0) - add;
        }
    graph = profile::graphfightingskills::newSkillGraphForAddApprentice(gg_, before, adds);
    content->insert(graph->group);
    const double graphTop = y + 30;
    const auto gb = graph->group->localBox();
    // Subtracting yMin puts the top edge of the box, not the origin, at graphTop: with yMin -150
    // and graphTop 110 the group sits at y 260. The picture then takes that same y.
    graph->group->setPosition(0, graphTop - gb.yMin);
    const double graphCentreY = graph->group->y();
    picture = resultscreen::framedFighterIcon(gg_, content.get(), resultscreen::firstLook(fighter), 400);
    picture->setPosition(0, graphCentreY);
    // The fighting-power counter under the graph.
    auto line = d.newGroup(content.get());
    if (auto path = gg_.UiInfo.icon("FPI"))
        if (auto icon = d.newImage(line.get(), *path)) {
            // Brings the icon to a height of 42, the counter's font size; the lower bound of 1
            // keeps an empty box from dividing by zero.
            icon->setScale(42 / std::max(1.0, icon->localBox().height()));
            lib::placeBox(*icon, ReferencePoint::CenterRight, -5, 0);
        }
    startFpi = jf::integerOr(json{{"v", game_.Player_GetPlayerStats(std::string("_FPI"))}}, "v", 0);
    counter = d.newEmbossedText(
        line.get(), {.text = lib::FormatNumberWithComma(gg_.Localizer, startFpi), .fontSize = 42});
    lib::placeBox(*counter, ReferencePoint::CenterLeft, 0, 0);
    line->setPosition(0, graphTop + gb.height() + 30);
    (void)W, (void)H;

    lib::ModalDialogBoxOptions o;
    o.bDisableCancelButton = true;
    o.buttomButtons.push_back({.icon = "data/ui/forward.png",
                               .onSelected =
                                   [self](lib::GameButton&) {
                                       if (auto s = self.lock()) s->pressButton();
                                   },
                               .onUpdate =
                                   [self](lib::GameButton& b) {
                                       if (auto s = self.lock(); s && s->phase == Phase::Done)
                                           b.setIcon("data/ui/ok.png");
                                   }});
    box = lib::newModalDialogBox(gg_, content, std::move(o));
    box->getBottomButton(1)->group->setName("recruitsuccess.button");

    gg_.audio.Play("gotApprentice");
    const double mx = d.bandWidth(), my = d.bandHeight();
    // Reaches over the bands on both sides: with W 640 and a band of 20 it runs from -20 to 660.
    veil = d.newRect(nullptr, -mx, -my, W + 2 * mx, H + 2 * my);
    veil->setFillColor({255, 255, 255, 255});
    veil->addTouchListener([](const platform::TouchEvent&) { return true; });
    // Has its own handle, which skip does not cancel, so the veil still finishes its fade and is
    // removed after a skip.
    veilTween_ = gg_.engine.tweens().to(veil, {.alpha = 0},
                                        {.time = kVeilFadeMs, .delay = kVeilHoldMs, .onComplete = [self] {
                                             if (auto s = self.lock()) s->veil->removeSelf();
                                         }});
    // Set going together with the veil: the picture starts to shrink at 1000 ms, an eighth of the
    // way into the fade, and is gone at about 2000 ms, while the veil lasts until about 2750 ms.
    timer_ = gg_.engine.timers().performWithDelay(kWaitMs, [self] {
        auto s = self.lock();
        if (!s || s->phase != Phase::Waiting) return;
        s->phase = Phase::Shrinking;
        s->tween_ =
            s->gg_.engine.tweens().to(s->picture, {.xScale = 0.001, .yScale = 0.001},
                                      {.time = kShrinkMs, .onComplete = [self] {
                                           auto s = self.lock();
                                           if (!s || s->phase != Phase::Shrinking) return;
                                           s->picture->removeSelf();
                                           s->phase = Phase::Graph;
                                           s->graph->Update([self] {
                                               if (auto s = self.lock(); s && s->phase == Phase::Graph)
                                                   s->countUp();
                                           });
                                       }});
    });
}

// redness runs from 0 for white to 1 for pure red; 0.4 leaves green and blue at 153. Rounding down
// keeps fractions of the running count off the screen.
void RecruitSuccess::showCount(double value, double scale, double redness) {
    counter->setText(lib::FormatNumberWithComma(gg_.Localizer, std::floor(value)));
    counter->setScale(scale);
    const double gb = 255 * (1 - redness);
    counter->setTextColor({255, gb, gb, 255});
}

void RecruitSuccess::countUp() {
    phase = Phase::CountUp;
    gg_.audio.Play("rage");
    std::weak_ptr<RecruitSuccess> self = weak_from_this();
    const double began = gg_.engine.clock().nowMs();
    counting_ = gg_.engine.onEnterFrame([self, began](double now) {
        auto s = self.lock();
        if (!s || s->phase != Phase::CountUp) return;
        // Progress follows the clock, not the number of frames. Counting from 1000 to 1400, 225 ms
        // gives p 0.5 and shows 1200 at scale 1.75, half red; the cap at 1 makes the last frame
        // land exactly on endFpi.
        const double p = std::min(1.0, (now - began) / kCountMs);
        s->showCount(s->startFpi + (s->endFpi - s->startFpi) * p, 1 + 1.5 * p, p);
        if (p < 1) return;
        // Ends the frame callback before the hold starts, or each later frame, with p still at 1,
        // would start another timer.
        s->counting_.cancel();
        s->timer_ = s->gg_.engine.timers().performWithDelay(kHoldMs, [self] {
            auto s = self.lock();
            if (!s || s->phase != Phase::CountUp) return;
            // Shrinking back takes 50 ms and the next hold 100 ms, so the counter is at rest again
            // before done() runs.
            s->tween_ = s->gg_.engine.tweens().to(s->counter, {.xScale = 1, .yScale = 1}, {.time = kBackMs});
            s->counter->setTextColor({255, 255, 255, 255});
            s->timer_ = s->gg_.engine.timers().performWithDelay(kHoldMs, [self] {
                if (auto s = self.lock(); s && s->phase == Phase::CountUp) s->done();
            });
        });
    });
}

void RecruitSuccess::done() {
    // The phase has to change before the update, because the button's onUpdate reads it to choose
    // the OK icon.
    phase = Phase::Done;
    if (box) box->forceUpdate();
}

void RecruitSuccess::skip() {
    if (phase == Phase::Done) return;
    timer_.cancel();
    tween_.cancel();
    counting_.cancel();
    if (picture) picture->removeSelf();
    graph->Skip();
    // Leaves the counter as the full run would: the final value at scale 1 in white.
    showCount(static_cast<double>(endFpi), 1, 0);
    done();
}

void RecruitSuccess::pressButton() {
    if (phase != Phase::Done) return skip();
    gg_.engine.events().dispatch("closeOpponentView");
    // Takes the callback out of the member, so a further press while the box is closing passes on
    // an empty one.
    auto onClosed = std::exchange(onClosed_, {});
    box->closeSelf(onClosed);
}

std::shared_ptr<RecruitSuccess> open(lib::GameGlobal& gg, game::Game& game, const json& fighter,
                                     const json& info, std::function<void()> onClosed) {
    // build calls weak_from_this, so a shared pointer must own the dialog before it runs; the
    // attaching has to wait until build has made the box.
    auto dialog = std::make_shared<RecruitSuccess>(gg, game);
    dialog->onClosed_ = std::move(onClosed);
    dialog->build(fighter, info);
    // The box's group keeps it as long as the box is shown.
    dialog->box->group->attach(dialog);
    return dialog;
}

} // namespace battle::recruitsuccess
