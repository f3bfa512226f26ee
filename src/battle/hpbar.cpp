/*
 * Keeps one fighter's health as a settled value that changes at once, plus two remainders that
 * drain or fill on screen over later frames, and draws them as scaled bands and a number.
 * calcEffectiveDamage only works out a blow's outcome; setDeltaHP applies a change, and wakeup
 * lets update play it and report the end. The logic reaches the screen solely through an optional
 * view, so it runs the same without one.
 */
#include "battle/hpbar.h"

#include "game/jsonfields.h"
#include "lib/gameglobal.h"
#include "platform/display.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace battle {

namespace jf = game::jsonfields;

namespace {

double physical(const game::FightParameters& f, const std::string& name) {
    auto part = [&](const game::StatValues& v) {
        auto it = v.find(name);
        return it == v.end() ? 0.0 : static_cast<double>(it->second);
    };
    return part(f.physicalData.self) + part(f.physicalData.bonus);
}

} // namespace

// gameValues and random are kept by reference and read again at later blows, so both must outlive
// the bar.
HpBar::HpBar(const game::FightParameters& fighter, const nlohmann::json& gameValues, RandomSource& random,
             std::function<bool()> forcedNet, lib::Console console)
    : gameValues_(gameValues), random_(random), forcedNet_(std::move(forcedNet)),
      console_(std::move(console)) {
    // A fighter without stamina still stands for one blow, so no share of the maximum divides by 0.
    maxHp_ = std::max<std::int64_t>(1, jf::floorToInt(physical(fighter, "Stamina")));
    hp_ = maxHp_;
    // An amount of HP, not a probability: with a maximum of 100 and the default 0.5 it is 50.
    minChance_ = static_cast<double>(maxHp_) * jf::numberOr(gameValues, "minChance", 0.5);
    safetyNetChance_ = std::min(1.0, physical(fighter, "Defense") / static_cast<double>(maxHp_) *
                                         jf::numberOr(gameValues, "safetynetChance", 0.5));
}

void HpBar::setView(HpBarView* view) {
    view_ = view;
    shownNumber_ = -1;
    redrawBands();
    if (view_) {
        view_->showLowHealth(lowHealthShown_);
        view_->showNumber(hp_, maxHp_);
        shownNumber_ = hp_;
    }
}

// Leaves active_ and the callback alone: a bar still awake completes on its next update, as
// nothing is left to drain.
void HpBar::init() {
    hp_ = maxHp_;
    damage_ = 0;
    recovery_ = 0;
    lowHealthShown_ = false;
    if (!view_) return;
    view_->showLowHealth(false);
    redrawBands();
    view_->showNumber(hp_, maxHp_);
    shownNumber_ = hp_;
}

NetResult HpBar::calcEffectiveDamage(std::int64_t d, std::optional<bool> special) {
    std::int64_t left = std::max<std::int64_t>(0, hp_ - d);
    bool fired = false;
    const bool forced = left == 0 && forcedNet_ && forcedNet_();
    // The random number is drawn only for a lethal, unforced blow struck above minChance_, and
    // before special is looked at, so reordering these terms would shift later draws from the same
    // source. An empty special is not equal to false and fails the test.
    if (forced)
        fired = true;
    else
        fired = left == 0 && static_cast<double>(hp_) > minChance_ && random_.uniform() >= safetyNetChance_ &&
                special == false;
    std::int64_t toApply = d;
    // With a maximum of 100 and the default values, a blow of 70 at 60 HP leaves 20, so 40 is
    // applied.
    if (fired) {
        const double share = std::min(jf::numberOr(gameValues_, "maxStaminaLeft", 0.2),
                                      jf::numberOr(gameValues_, "minChance", 0.5));
        left = jf::ceilToInt(static_cast<double>(maxHp_) * share);
        // The net leaves less than the share it works above; on a tiny bar that may be nothing.
        if (static_cast<double>(left) >= minChance_)
            left = std::max<std::int64_t>(0, jf::ceilToInt(minChance_) - 1);
        // A forced net can fire at low health, where the share may exceed what is there: 15 HP
        // then stays 15 instead of rising to 20.
        if (forced && hp_ <= left) left = hp_;
        toApply = hp_ - left;
        console_.print("Activated Safety Net " + std::to_string(left));
    }
    return {toApply, hp_ - left, left, fired};
}

// Successive drains add up, while a new recovery replaces the one still filling. The result is
// held between 0 and the maximum.
void HpBar::setDeltaHP(std::int64_t delta) {
    if (delta < 0) {
        const auto next = std::max<std::int64_t>(0, hp_ + delta);
        damage_ += static_cast<double>(hp_ - next);
        hp_ = next;
    } else {
        const auto next = std::min(maxHp_, hp_ + delta);
        recovery_ = static_cast<double>(next - hp_);
        hp_ = next;
    }
    redrawBands();
}

// hp_ already includes pending changes, so the recovery is taken off and the drain added back: a
// drop from 100 to 70 of 100 starts with yellow at 1.0 and blue at 0.7.
void HpBar::redrawBands() {
    if (!view_) return;
    const double max = static_cast<double>(maxHp_), hp = static_cast<double>(hp_);
    view_->showBands((hp - std::floor(recovery_) + std::floor(damage_)) / max,
                     (hp - std::floor(recovery_)) / max);
}

void HpBar::wakeup(std::function<void()> onComplete) {
    active_ = true;
    onComplete_ = std::move(onComplete);
}

void HpBar::update(double dtMs) {
    if (!active_) return;
    // A full bar takes 500 ms whatever its size; a maximum of 100 moves 3.2 HP in 16 ms.
    const double step = 2 * static_cast<double>(maxHp_) * dtMs / 1000;
    const double max = static_cast<double>(maxHp_);
    if (damage_ > 0) {
        damage_ = damage_ <= step ? 0 : damage_ - step;
        // Low health follows the yellow band, not hp_, so the warning waits until the drain
        // reaches 30%. It is tracked without a view too, for setView to pass on.
        const double yellow = (static_cast<double>(hp_) - std::floor(recovery_) + std::floor(damage_)) / max;
        const bool low = yellow <= 0.3;
        if (view_) {
            redrawBands();
            if (low != lowHealthShown_) view_->showLowHealth(low);
        }
        lowHealthShown_ = low;
    }
    if (recovery_ > 0) {
        recovery_ = std::max(0.0, recovery_ - step);
        redrawBands();
    }
    if (view_ && shownNumber_ != hp_) {
        view_->showNumber(hp_, maxHp_);
        shownNumber_ = hp_;
    }
    if (damage_ == 0 && recovery_ == 0) {
        active_ = false;
        // The callback is taken out and cleared before it runs, so it can call wakeup with a new
        // one that is not wiped afterwards.
        if (auto done = std::move(onComplete_)) {
            onComplete_ = nullptr;
            done();
        }
    }
}

// Counts the drain still showing, so isAlive stays true after a lethal blow until less than 1 HP
// is left to drain; the percentages use the settled hp_.
std::int64_t HpBar::getHP() const {
    return hp_ + jf::floorToInt(damage_);
}

double HpBar::getHPPrecisePercent() const {
    return 100.0 * static_cast<double>(hp_) / static_cast<double>(maxHp_);
}

std::int64_t HpBar::getHPPercent() const {
    return jf::floorToInt(getHPPrecisePercent());
}

// ---- the widget ----

namespace {

std::shared_ptr<platform::Image> part(platform::Display& d, platform::Group& parent, const char* path,
                                      double x, double y) {
    auto image = d.newImage(&parent, path);
    if (!image) return nullptr;
    image->setReferencePoint(platform::ReferencePoint::TopLeft);
    image->setPosition(x, y);
    return image;
}

} // namespace

HpBarWidget::HpBarWidget(lib::GameGlobal& gg, bool mirrored) : mirrored_(mirrored) {
    auto& d = gg.engine.display();
    group = d.newGroup();
    auto body = d.newGroup(group.get());
    dispFrame = part(d, *body, kFrame, 0, 0);
    dispRed = part(d, *body, kRed, kFillX, kFillY);
    dispYellow = part(d, *body, kYellow, kFillX, kFillY);
    // dispGreen holds the blue fill, whose size also sets the number's font and place.
    dispGreen = part(d, *body, kBlue, kFillX, kFillY);
    const double fillHeight = dispGreen ? dispGreen->height() : 25;
    fillWidth_ = dispGreen ? dispGreen->width() : 0;
    // The flip throws the body to the left of its origin, and the shift by width() brings it back.
    // width() may fall back on fillWidth_, so that is set first.
    if (mirrored_) {
        body->setXScale(-1);
        body->setX(width());
    }
    dispNumber = d.newEmbossedText(group.get(), {.text = "",
                                                 .font = platform::kSystemFontBold,
                                                 .fontSize = 2 * std::ceil(0.8 * fillHeight),
                                                 .color = {255, 255, 220, 255}});
    dispNumber->setYScale(0.5);
    if (dispRed) dispRed->setVisible(false);
}

double HpBarWidget::width() const {
    return dispFrame ? dispFrame->width() : kFillX * 2 + fillWidth_;
}

// An empty band is hidden, which keeps the scale above 0.
void HpBarWidget::setBand(platform::Image* band, double ratio) {
    if (!band) return;
    band->setVisible(ratio > 0);
    if (ratio > 0) band->setXScale(ratio);
}

void HpBarWidget::showBands(double yellow, double blue) {
    setBand(dispYellow.get(), yellow);
    setBand(dispGreen.get(), blue);
}

void HpBarWidget::showLowHealth(bool shown) {
    if (dispRed) dispRed->setVisible(shown);
}

void HpBarWidget::showNumber(std::int64_t hp, std::int64_t maxHp) {
    dispNumber->setText(std::to_string(hp) + "/" + std::to_string(maxHp));
    // Undoes the last shrink, so a shorter number is not left squeezed; a text 400 wide gets 0.5.
    dispNumber->setXScale(1);
    if (dispNumber->width() > 200) dispNumber->setXScale(200 / dispNumber->width());
    // At the bar's outer end, 3 pixels below the fill's top.
    dispNumber->setReferencePoint(mirrored_ ? platform::ReferencePoint::TopLeft
                                            : platform::ReferencePoint::TopRight);
    dispNumber->setPosition(mirrored_ ? kFillX : kFillX + fillWidth_, kFillY + 3);
}

void HpBarWidget::pulse(double dtMs) {
    pulseMs_ = std::fmod(pulseMs_ + dtMs, kPulseMs);
    if (dispRed) dispRed->setAlpha(0.5 + 0.5 * std::sin(2 * std::numbers::pi * pulseMs_ / kPulseMs));
}

platform::Point HpBarWidget::target() const {
    return group->contentBounds().center();
}

} // namespace battle
