/*
 * Runs the rows of physical values: what they show, how they answer taps and when a bonus can be
 * taken. The owner calls update again and again with fresh training data, which starts or stops
 * each row's bonus cycle and redraws a bar when its numbers change. Timers open and close the
 * bonus window between these calls, and a frame listener drives the blinking. Listeners and timers
 * refer to the panel and its rows directly, so _removeSelf has to run before the panel is dropped.
 */
#include "training/physicaldatadetail.h"

#include "game/jsonfields.h"
#include "lib/ui.h"
#include "training/limitbreak.h"
#include "training/scene_trainingmenu.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace training {

namespace jf = game::jsonfields;
using platform::ReferencePoint;
using platform::TouchPhase;

namespace {

constexpr double kIconX = 56;
constexpr double kBarLeft = 110;
constexpr double kBarWidth = 500;
constexpr double kDetailBarHeight = 48;

} // namespace

std::optional<BonusCycle> bonusCycleOf(const nlohmann::json& gameValues, double r) {
    const double cycle = jf::numberOr(gameValues, "InteractiveTraining_Cycle", 0);
    // The negated comparison turns away NaN as well. It also keeps the clamp below valid, which
    // needs an upper bound of at least 0.
    if (!(cycle >= 1)) return std::nullopt;
    // The delay is drawn from what the window leaves of the cycle, so the window cannot run past
    // its end. A cycle of 10, a window of 3 and r = 0.5 give a delay of 3500 ms and a window from
    // 3500 to 6500 ms. A window of 12 is cut to 10 and opens at once.
    const double window = std::clamp(jf::numberOr(gameValues, "InteractiveTraining_Window", 0), 0.0, cycle);
    return BonusCycle{.cycleMs = cycle * 1000,
                      .delayMs = std::clamp(r, 0.0, 1.0) * (cycle - window) * 1000,
                      .windowMs = window * 1000};
}

bool limitBreakOpen(double current, double potential, const std::optional<game::LimitBreakStep>& next,
                    std::int64_t level) {
    // The comparison is exact: 99.5 against a limit of 100 is not yet at the limit. Without a next
    // step the result is false.
    return potential == current && next && next->unlockLevel <= level;
}

double blinkAlpha(double ms) {
    // The alpha is 0.3 at 0 ms, 0.6 at 500 ms, 0.3 at 1000 ms and 0 at 1500 ms. Negative times
    // count as 0.
    const double t = std::fmod(std::max(0.0, ms), PhysicalDataDetail::kBlinkMs);
    return 0.3 + 0.3 * std::sin(2 * std::numbers::pi * t / PhysicalDataDetail::kBlinkMs);
}

PhysicalDataDetail::PhysicalDataDetail(lib::GameGlobal& gg, game::Game& game, Random random)
    : gg_(gg), game_(game), random_(std::move(random)) {
    if (!random_) random_ = [&gg] { return std::uniform_real_distribution<double>(0.0, 1.0)(gg.random); };
}

std::shared_ptr<PhysicalDataDetail> PhysicalDataDetail::New(lib::GameGlobal& gg, game::Game& game,
                                                            double height, Random random) {
    auto panel = std::make_shared<PhysicalDataDetail>(gg, game, std::move(random));
    panel->build(height);
    return panel;
}

void PhysicalDataDetail::build(double height) {
    auto& d = gg_.engine.display();
    group = d.newGroup();
    int k = 0;
    for (const auto name : game::PhysicalData) {
        // Four rows on fifths of the height leave equal room above and below: a height of 1000
        // puts their centres at 200, 400, 600 and 800.
        const double y = ++k * height / 5;
        // The listeners and timers keep this reference. A std::map does not move its entries when
        // others are added, so it holds until the entry is erased; another container might break
        // it.
        Row& row = stats[std::string(name)];
        row.name = std::string(name);
        const auto iconPath = gg_.UiInfo.icon(row.name).value_or("");
        row.icon = d.newGroup(group.get());
        row.icon->setPosition(kIconX, y);
        row.icon->setName("training.bonus." + row.name);
        d.newImage(row.icon.get(), iconPath);
        // The flash is the same icon, slightly larger and blended additively over the first. It
        // can be null, so its other uses test for that.
        if ((row.flash = d.newImage(row.icon.get(), iconPath))) {
            row.flash->setBlendMode(platform::BlendMode::Add);
            row.flash->setScale(1.1);
            row.flash->setVisible(false);
        }
        row.icon->addTouchListener(
            [this, &row](const platform::TouchEvent& e) { return onIconTouch(row, e); });

        row.area = d.newGroup(group.get());
        // Half a bar above y, which puts the bar and the icon on one centre line.
        row.area->setPosition(kBarLeft, y - kDetailBarHeight / 2);
        row.area->setName("training.bar." + row.name);
        row.bar = profile::ValueBar::New(gg_, row.name, kBarWidth, kDetailBarHeight);
        row.bar->group->setAlpha(0.85);
        row.area->insert(row.bar->group);
        auto outline = d.newRect(row.area.get(), 0, 0, kBarWidth, kDetailBarHeight);
        outline->setFillColor({0, 0, 0, 0});
        outline->setStrokeColor({40, 110, 255, 255});
        outline->setStrokeWidth(3);
        auto label = d.newEmbossedText(
            row.area.get(),
            {.text = gg_.Localizer.localize(row.name), .font = platform::kSystemFontBold, .fontSize = 24});
        lib::placeBox(*label, ReferencePoint::CenterLeft, 8, kDetailBarHeight / 2);
        row.value = d.newEmbossedText(row.area.get(), {.text = "0/0", .fontSize = 24});
        lib::placeBox(*row.value, ReferencePoint::CenterRight, kBarWidth - 8, kDetailBarHeight / 2);
        // Created after the texts, so it covers them too. updateBar decides whether it shows, the
        // frame listener how strongly.
        row.overlay = d.newRect(row.area.get(), 0, 0, kBarWidth, kDetailBarHeight);
        row.overlay->setFillColor({255, 255, 255, 255});
        row.overlay->setVisible(false);
        row.area->addTouchListener(
            [this, &row](const platform::TouchEvent& e) { return onBarTouch(row, e); });
    }
    bornMs_ = gg_.engine.clock().nowMs();
    // One clock serves the rows, and hidden overlays get their alpha too, so an overlay that
    // appears later blinks in step with the others.
    blink_ = gg_.engine.onEnterFrame([this](double) {
        const double alpha = blinkAlpha(gg_.engine.clock().nowMs() - bornMs_);
        for (auto& [name, row] : stats)
            row.overlay->setAlpha(alpha);
    });
}

void PhysicalDataDetail::enable(const std::vector<std::string>& names) {
    for (const auto& n : names)
        if (auto it = stats.find(n); it != stats.end()) it->second.enabled = true;
}

void PhysicalDataDetail::disable(const std::vector<std::string>& names) {
    for (const auto& n : names)
        if (auto it = stats.find(n); it != stats.end()) {
            it->second.enabled = false;
            // A disabled row ignores the rest of a touch, so a flag left set here would survive
            // until the row is enabled again.
            it->second.pressed = false;
        }
}

// The arrow is kept in its row, so that removeArrow can give that very arrow back to the tutorial.
void PhysicalDataDetail::putArrow(const std::vector<std::string>& names) {
    if (!gg_.Tutorial) return;
    for (const auto& n : names)
        if (auto it = stats.find(n); it != stats.end())
            it->second.arrow = gg_.Tutorial->putArrow(*it->second.area);
}

void PhysicalDataDetail::removeArrow(const std::vector<std::string>& names) {
    if (!gg_.Tutorial) return;
    for (const auto& n : names)
        if (auto it = stats.find(n); it != stats.end() && it->second.arrow) {
            gg_.Tutorial->removeArrow(it->second.arrow);
            it->second.arrow = nullptr;
        }
}

void PhysicalDataDetail::update(const game::TrainingData& data) {
    // Converted once for all rows, since the value bars read JSON.
    const nlohmann::json values = data.toJson();
    for (const auto name : game::PhysicalData) {
        // build made a row for each of these names, so the result is used unchecked; erasing from
        // stats would break this.
        Row& row = stats.find(name)->second;
        const auto rate = data.trainingRate.find(row.name);
        updateIcon(row, rate == data.trainingRate.end() ? 0 : rate->second);
        updateBar(row, values);
    }
}

void PhysicalDataDetail::updateIcon(Row& row, std::int64_t rate) {
    if (rate <= 0) {
        stopCycle(row);
        return;
    }
    // Updates keep coming during a cycle. Starting afresh each time would push the window away
    // before it could open.
    if (!row.cycling) startCycle(row);
}

// A new cycle starts at the first update after the last one ended, its window at a fresh offset.
void PhysicalDataDetail::startCycle(Row& row) {
    // The draw is taken before the settings are looked at, so it is spent even when no cycle
    // results.
    const auto cycle = bonusCycleOf(gg_.gameValues, random_());
    if (!cycle) return;
    auto& timers = gg_.engine.timers();
    row.cycling = true;
    row.cycle = timers.performWithDelay(cycle->cycleMs, [&row] {
        row.cycling = false;
        // The closing timer starts only when the window opens and may be due together with the
        // cycle's end, for example when the window fills the cycle. Cancelling both and hiding the
        // flash leaves the row dark whichever comes first.
        row.windowOpens.cancel();
        row.windowCloses.cancel();
        if (row.flash) row.flash->setVisible(false);
    });
    // Without a window the cycle still runs, and cycling holds back the next draw until it ends.
    if (cycle->windowMs <= 0) return;
    // windowMs is copied because cycle is a local that is gone when the timer fires.
    row.windowOpens = timers.performWithDelay(cycle->delayMs, [this, &row, windowMs = cycle->windowMs] {
        gg_.audio.Play("bonustime");
        if (row.flash) row.flash->setVisible(true);
        row.windowCloses = gg_.engine.timers().performWithDelay(windowMs, [&row] {
            if (row.flash) row.flash->setVisible(false);
        });
    });
}

// Runs on each update without a rate, so it must be repeatable on a row that has no timers
// running.
void PhysicalDataDetail::stopCycle(Row& row) {
    row.cycling = false;
    row.cycle.cancel();
    row.windowOpens.cancel();
    row.windowCloses.cancel();
    if (row.flash) row.flash->setVisible(false);
}

void PhysicalDataDetail::updateBar(Row& row, const nlohmann::json& values) {
    const double limit = jf::numberOr(jf::member(jf::member(values, "limit"), "self"), row.name, 0);
    row.bar->update(values, limit, limit);
    // drawn forces the first pass: a bar at 0/0 equals the row's initial numbers and would
    // otherwise be skipped.
    if (row.drawn && row.bar->current == row.current && row.bar->potential == row.potential) return;
    row.drawn = true;
    row.current = row.bar->current;
    row.potential = row.bar->potential;
    // Fractions are cut, not rounded: 12.9 of 40 shows as 12/40.
    row.value->setText(std::to_string(jf::floorToInt(row.current)) + "/" +
                       std::to_string(jf::floorToInt(row.potential)));
    lib::placeBox(*row.value, ReferencePoint::CenterRight, kBarWidth - 8, kDetailBarHeight / 2);
    row.overlay->setVisible(limitBreakOpen(
        row.current, row.potential, game_.Player_GetLimitBreakInfo(row.name), game_.Player_GetPlayerLevel()));
}

bool PhysicalDataDetail::onBarTouch(Row& row, const platform::TouchEvent& e) {
    if (!row.enabled) return false;
    auto& input = gg_.engine.input();
    switch (e.phase) {
    case TouchPhase::Began:
        // Focus keeps the later phases coming here after the finger leaves the bar, which Moved
        // needs to notice the exit.
        input.setFocus(row.area, e.id);
        row.pressed = true;
        break;
    case TouchPhase::Moved:
        // Leaving the bar gives up the tap for good; sliding back in does not restore it.
        if (row.pressed && !row.area->contentBounds().contains({e.x, e.y})) row.pressed = false;
        break;
    case TouchPhase::Ended:
        input.clearFocusOf(*row.area);
        if (row.pressed) {
            // Cleared before the call, which may open a dialog or change the scene.
            row.pressed = false;
            released(row);
        }
        break;
    case TouchPhase::Cancelled:
        input.clearFocusOf(*row.area);
        row.pressed = false;
        break;
    }
    return true;
}

void PhysicalDataDetail::offerLimitBreak(const std::string& name, bool on) {
    if (on)
        limitBreakOffered_.insert(name);
    else
        limitBreakOffered_.erase(name);
}

void PhysicalDataDetail::released(Row& row) {
    // Unlike the overlay, this does not ask for the player's level: at the limit the dialog opens
    // in any case and tells which level is needed or that no step is left.
    if (row.current == row.potential || limitBreakOffered_.contains(row.name)) {
        limitbreak::open(gg_, game_, row.name);
        return;
    }
    gg_.audio.Play("menu");
    gotoTrainingMenu(gg_, game_, {{"filter", row.name}});
}

bool PhysicalDataDetail::onIconTouch(Row& row, const platform::TouchEvent& e) {
    // The visible flash is itself the record that a bonus can be taken. Other touches on the icon
    // are still consumed.
    if (e.phase != TouchPhase::Began || !row.flash || !row.flash->isVisible()) return true;
    // A window gives at most one bonus.
    row.flash->setVisible(false);
    const std::int64_t added = game_.Player_giveTrainingBonus(row.name, 1);
    // When the game adds nothing, the window is spent all the same, but no number or sound
    // follows.
    if (added <= 0) return true;
    // The last number may still be standing, so it is removed before its pointer is overwritten.
    if (row.popUp) row.popUp->removeSelf();
    row.popUp = gg_.engine.display().newEmbossedText(
        group.get(),
        {.text = "+" + std::to_string(added), .font = platform::kSystemFontBold, .fontSize = 48});
    row.popUp->setTextColor({255, 30, 30, 255});
    // The number belongs to the panel's group, not the icon's, so it is placed in the panel's
    // coordinates: x = 56 + 36 = 92.
    lib::placeBox(*row.popUp, ReferencePoint::CenterLeft, row.icon->x() + 36, row.icon->y());
    row.popUpEnds = gg_.engine.timers().performWithDelay(kPopUpMs, [&row] {
        if (row.popUp) row.popUp->removeSelf();
        row.popUp = nullptr;
    });
    gg_.audio.Play("decide");
    return true;
}

void PhysicalDataDetail::_removeSelf() {
    blink_.cancel();
    for (auto& [name, row] : stats) {
        stopCycle(row);
        row.popUpEnds.cancel();
        if (row.popUp) row.popUp->removeSelf();
        row.popUp = nullptr;
        // A finger may still rest on a bar when the panel goes, and its focus must not stay on a
        // removed area.
        gg_.engine.input().clearFocusOf(*row.area);
    }
    if (group) group->removeSelf();
}

} // namespace training
