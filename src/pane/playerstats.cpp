/*
 * Builds the header and animates its figures. build makes the elements and lays them out in two
 * rows; after that the caller pushes values through the Set methods, which compare them with the
 * last ones, so they can be called on every frame, and on a change write the text or start a
 * tween. Number changes share animateChange for counting, colour and swell. The rage gauge
 * differs: it pulls its value from a supplier at each Update. removeSelf ends the header's life on
 * the stage, while its objects remain until the destructor.
 */
#include "pane/playerstats.h"

#include "lib/gameglobal.h"
#include "lib/tutorialdialog.h"
#include "lib/util.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace pane {

using platform::Color;
using platform::ReferencePoint;
using platform::Text;

namespace {

constexpr Color kWhite{255, 255, 255, 255};
constexpr Color kRed{255, 0, 0, 255};
constexpr Color kGlowColor{100, 100, 255, 255};
constexpr Color kGrowColor{255, 128, 255, 255};

// Needed because the colour mix in RankBox::SetRatio uses weights that can add up to more than 1.
double channel(double v) {
    return std::clamp(v, 0.0, 255.0);
}

// f is 0 for from and 1 for to; the result is opaque whatever the two alphas are.
Color blend(Color from, Color to, double f) {
    return {channel((1 - f) * from.r + f * to.r), channel((1 - f) * from.g + f * to.g),
            channel((1 - f) * from.b + f * to.b), 255};
}

std::string wholeNumber(double v) {
    return std::to_string(static_cast<std::int64_t>(std::floor(v)));
}

// An image scaled to `height` high, its top-left corner at (x, y); its shown width, 0 without the image.
double putIcon(platform::Display& d, platform::Group& parent, const std::optional<std::string>& path,
               double x, double y, double height) {
    if (!path) return 0;
    auto icon = d.newImage(&parent, *path);
    // The height is a divisor below, so an image without one is treated like a missing one.
    if (!icon || icon->height() <= 0) return 0;
    icon->setScale(height / icon->height());
    lib::placeBox(*icon, ReferencePoint::TopLeft, x, y);
    // Taken after scaling: an image 64 wide and 32 high, drawn 42 high, gets the scale 1.3125 and
    // returns 84.
    return icon->width() * icon->xScale();
}

std::shared_ptr<platform::Rect> touchArea(platform::Display& d, platform::Group& parent, double w, double h) {
    // Covers the whole area of the element, so that the gaps between icon and text take taps too.
    auto r = d.newRect(&parent, 0, 0, w, h);
    r->setFillColor(lib::kTouchBlockerColor);
    return r;
}

} // namespace

// ---- the change animation ----

double changeStrength(double p) {
    // Rises and falls over the animation, cut off at 1: 0.01 at p = 0, about 0.47 at 0.1, full
    // from about 0.23 to 0.77, and 0.01 again at the end.
    return std::min(1.0, 0.01 + 1.5 * std::sin(std::numbers::pi * p));
}

platform::TweenHandle animateChange(platform::Tweens& tweens, const std::shared_ptr<Text>& text, double from,
                                    double to, double ms, ChangeStyle style,
                                    std::function<std::string(double)> format, std::function<void()> onEnd) {
    // Held weakly, so a tween still running does not keep a discarded text alive.
    std::weak_ptr<Text> weak = text;
    auto update = [weak, from, to, ms, style, format](double t) {
        auto shown = weak.lock();
        if (!shown) return;
        // A duration of 0 counts as finished instead of dividing by zero.
        const double p = ms > 0 ? std::clamp(t / ms, 0.0, 1.0) : 1;
        const double f = changeStrength(p);
        // The figure follows p in a straight line, from 100 to 200 it reads 150 at half time,
        // while colour and size follow the strength.
        shown->setText(format(from + p * (to - from)));
        shown->setTextColor(blend(kWhite, style.color, f));
        shown->setScale(1 + f * style.swell);
    };
    auto end = [weak, to, format, onEnd = std::move(onEnd)] {
        if (auto shown = weak.lock()) {
            // The strength is still 0.01 at p = 1, so the plain colour and size are set outright
            // here. onEnd runs even if the text is gone.
            shown->setText(format(to));
            shown->setTextColor(kWhite);
            shown->setScale(1);
        }
        if (onEnd) onEnd();
    };
    return tweens.value(0, ms, std::move(update), {.time = ms, .onComplete = std::move(end)});
}

void fitWidth(Text& text, double room) {
    const double w = text.width();
    // Narrows but does not widen: a text 200 wide in a room of 150 gets the x scale 0.75, one that
    // fits gets 1. This relies on width() not counting the scale, and it also undoes what a swell
    // left in either direction.
    text.setXScale(w > room && w > 0 ? room / w : 1);
    text.setYScale(1);
}

AnimatedCount::AnimatedCount(platform::Tweens& tweens, std::shared_ptr<Text> text,
                             std::function<std::string(double)> format, std::function<void()> place)
    : tweens_(tweens), text_(std::move(text)), format_(std::move(format)), place_(std::move(place)) {}

bool AnimatedCount::set(double count) {
    if (count == currentValue) return false;
    // A positive figure counts on to the next; from 0 or below the new one appears at once.
    if (currentValue > 0) {
        // A change during an animation starts from the last target, not from the figure on screen:
        // on the way from 100 to 200, a new 300 at half time jumps from 150 to 200 and climbs on.
        // Cancelling leaves the text swollen, hence the reset scale.
        animHandle.cancel();
        text_->setScale(1);
        const ChangeStyle style = count > currentValue ? kRiseStyle : kFallStyle;
        animHandle = animateChange(tweens_, text_, currentValue, count, kChangeMs, style, format_, place_);
    } else {
        text_->setText(format_(count));
        text_->setTextColor(kWhite);
    }
    currentValue = count;
    // While an animation runs, place_ comes as its end callback instead, since the swell would
    // overwrite a fit made now.
    if (!animHandle.active() && place_) place_();
    return true;
}

// ---- elements ----

void HeaderElement::makeButton(lib::GameGlobal& gg, std::shared_ptr<platform::Group> content,
                               std::function<void()> tap) {
    button = lib::newButtonEx(
        gg, std::move(content),
        {.onViewEvent = lib::ButtonViewEvent::NoEffect, .onDisabled = lib::ButtonDisabledEvent::LowerAlha},
        [tap = std::move(tap)](lib::ButtonEx&) {
            if (tap) tap();
        });
}

RankBox::RankBox(lib::GameGlobal& gg, std::function<void()> tap) : gg_(gg) {
    auto& d = gg.engine.display();
    auto content = d.newGroup();
    // The bar and the glow: 16 narrower and 8 lower than the frame, 4 below its centre, from the left edge.
    // Round-ended like the frame, so that a short bar follows the frame's end and does not stick out of it as
    // a square; it grows in length, which keeps its ends round.
    auto makeBar = [&](Color color) {
        auto r = d.newRoundedRect(content.get(), 8, 8, kBarWidth, kBarHeight, kBarHeight / 2);
        r->setFillColor(color);
        r->setReferencePoint(ReferencePoint::CenterLeft);
        return r;
    };
    // Insertion order is drawing order: glow, bar, half-transparent frame, text. Glow and bar stay
    // hidden until SetBonusPoint and SetRatio show them.
    glow = makeBar(kGlowColor);
    glow->setBlendMode(platform::BlendMode::Add);
    glow->setAlpha(0.5);
    glow->setVisible(false);
    bar = makeBar(kBarColor);
    bar->setVisible(false);
    auto frame =
        lib::newGraphicButton(gg, kWidth, kHeight, "data/ui/UI_template/player_name_box.png", 256, 50, 32);
    frame->setAlpha(0.5);
    content->insert(frame);
    text = d.newEmbossedText(
        content.get(), {.text = "", .font = platform::kSystemFontBold, .fontSize = 24, .color = kWhite});
    text->setReferencePoint(ReferencePoint::CenterLeft);
    text->setPosition(8, kHeight / 2);
    makeButton(gg, std::move(content), std::move(tap));
}

void RankBox::SetRank(std::int64_t level) {
    if (level == currentLevel) return;
    currentLevel = level;
    localizeNow();
}

void RankBox::localizeNow() {
    // A negative level counts as not known and writes nothing.
    if (currentLevel < 0) return;
    text->setText(gg_.Localizer.localize("Level") + " " + std::to_string(currentLevel));
    text->setTextColor(kWhite);
}

void RankBox::stop() {
    // Both tweens capture this, so they have to end before the box does.
    grow_.cancel();
    pulse_.cancel();
}

void RankBox::drawRatio(double ratio) {
    bar->setSize(kBarWidth * ratio, kBarHeight);
}

void RankBox::SetRatio(double ratio) {
    // Hiding leaves currentRatio as it was: after 0.4, 0 and then 0.6 the bar grows from 0.4.
    if (ratio <= 0) {
        bar->setVisible(false);
        return;
    }
    ratio = std::min(ratio, 1.0);
    bar->setVisible(true);
    // The first ratio is drawn without growth, as there is nothing to grow from.
    if (!currentRatio) {
        drawRatio(ratio);
    } else if (ratio > *currentRatio) {
        const double from = *currentRatio;
        grow_ = gg_.engine.tweens().value(0, kGrowMs,
                                          [this, from, ratio](double t) {
                                              const double p = std::clamp(t / kGrowMs, 0.0, 1.0);
                                              // s starts at 0.5, peaks at 1 halfway and returns to
                                              // 0.5, while the growth colour comes in with p.
                                              // Halfway the bar's own colour is gone and the other
                                              // stands at half strength; at the end the weights
                                              // are 0.5 and 1, and channel cuts the sum off at
                                              // 255.
                                              const double s = 0.5 + 0.5 * std::sin(std::numbers::pi * p);
                                              drawRatio(from + p * (ratio - from));
                                              bar->setFillColor(
                                                  {channel((1 - s) * kBarColor.r + p * kGrowColor.r),
                                                   channel((1 - s) * kBarColor.g + p * kGrowColor.g),
                                                   channel((1 - s) * kBarColor.b + p * kGrowColor.b), 255});
                                          },
                                          {.time = kGrowMs, .onComplete = [this, ratio] {
                                               // Sets the exact length and brings back the plain
                                               // colour, which the last mix is not.
                                               drawRatio(ratio);
                                               bar->setFillColor(kBarColor);
                                           }});
    } else if (ratio < *currentRatio) {
        // After a level-up: no growth backwards.
        grow_.cancel();
        // Cancelling skips the growth's end callback, so the colour has to be put back here.
        bar->setFillColor(kBarColor);
        drawRatio(ratio);
    }
    // Holds the target, not the drawn length, so further calls with the same ratio during the
    // growth start nothing new.
    currentRatio = ratio;
}

void RankBox::SetBonusPoint(std::int64_t count) {
    if (count == currentBonusPoint) return;
    currentBonusPoint = count;
    if (count == 0) {
        pulse_.cancel();
        glow->setVisible(false);
        glow->setAlpha(0.5);
        return;
    }
    glow->setVisible(true);
    // A pulse under way goes on, so a count going from 2 to 3 does not make the glow jump.
    if (pulse_.active()) return;
    // Between 0.2 and 0.8 every 1,152 ms, for a day.
    constexpr double kDayMs = 86'400'000;
    // The sine makes 75,000 full turns over the tween, and 86,400,000 / 75,000 gives the 1,152 ms.
    // One long tween needs no callback to renew itself.
    pulse_ = gg_.engine.tweens().value(
        0, kDayMs,
        [this](double t) { glow->setAlpha(0.5 + 0.3 * std::sin(150'000 * std::numbers::pi * t / kDayMs)); },
        {.time = kDayMs});
}

FPIStat::FPIStat(lib::GameGlobal& gg, double width, std::function<void()> tap) : gg_(gg) {
    auto& d = gg.engine.display();
    auto content = d.newGroup();
    touchArea(d, *content, width, RankBox::kHeight);
    // The number starts where the icon ends, at 0 without an icon, and what is left of the width
    // is its room.
    value_org_x = putIcon(d, *content, gg.UiInfo.icon("FPI"), 0, 4, 42);
    room_ = std::max(0.0, width - value_org_x);
    valueText = d.newEmbossedText(content.get(), {.text = "", .fontSize = 40, .color = kWhite});
    valueText->setReferencePoint(ReferencePoint::CenterLeft);
    // 4 + 21 is the middle of the icon, which is 42 high and starts at y 4.
    valueText->setPosition(value_org_x, 4 + 21);
    makeButton(gg, std::move(content), std::move(tap));
}

void FPIStat::place() {
    valueText->setPosition(value_org_x, valueText->y());
    fitWidth(*valueText, room_);
}

void FPIStat::Set(double value, std::optional<double>) {
    // Cut to a whole number before the comparison, so that 12.3 turning into 12.8 starts no
    // animation.
    value = std::floor(value);
    if (value == currentValue) return;
    animHandle.cancel();
    valueText->setScale(1);
    auto format = [this](double v) { return lib::FormatNumberWithComma(gg_.Localizer, std::floor(v)); };
    valueText->setText(format(value));
    place();
    // Every change counts up, a fall too, and the first value from 0.
    animHandle = animateChange(gg_.engine.tweens(), valueText, std::max(0.0, currentValue), value,
                               AnimatedCount::kChangeMs, kRiseStyle, format, [this] { place(); });
    currentValue = value;
    group()->setX(org_x);
}

StatRow::StatRow(lib::GameGlobal& gg, const std::string& icon, std::string key, double width)
    : labelKey(std::move(key)), gg_(gg), content_(gg.engine.display().newGroup()), width_(width) {
    // Lays down what the lower row's elements have in common. The derived constructors add their
    // own texts to content_ and call finish last.
    auto& d = gg.engine.display();
    touchArea(d, *content_, width, kHeight);
    iconW_ = putIcon(d, *content_, gg.UiInfo.icon(icon), 0, 0, kHeight);
    line = d.newText(content_.get(), {.text = "", .fontSize = 16, .color = kWhite});
    line->setReferencePoint(ReferencePoint::BottomCenter);
    line->setPosition(roomCentre(), kHeight);
}

void StatRow::setLine(const std::string& text, Color color) {
    // The Set methods may come here on every frame, so an equal text is not set again; colour and
    // fit are.
    if (line->text() != text) line->setText(text);
    line->setTextColor(color);
    fitWidth(*line, room());
}

std::string formatCountdown(std::int64_t seconds) {
    // A countdown past its end stands at 0:00. 65 seconds give 1:05, and hours appear from 3600
    // on.
    seconds = std::max<std::int64_t>(0, seconds);
    const auto h = seconds / 3600, m = seconds % 3600 / 60, s = seconds % 60;
    char buf[48];
    if (h > 0)
        std::snprintf(buf, sizeof buf, "%lld:%lld:%02lld", static_cast<long long>(h),
                      static_cast<long long>(m), static_cast<long long>(s));
    else
        std::snprintf(buf, sizeof buf, "%lld:%02lld", static_cast<long long>(m), static_cast<long long>(s));
    return buf;
}

GaugeStat::GaugeStat(lib::GameGlobal& gg, const std::string& icon, std::string key, double width,
                     std::function<void()> tap)
    : StatRow(gg, icon, std::move(key), width) {
    auto& d = gg.engine.display();
    auto make = [&](const char* text, ReferencePoint ref) {
        auto t =
            d.newText(content_.get(),
                      {.text = text, .font = platform::kSystemFontBold, .fontSize = 26, .color = kWhite});
        t->setReferencePoint(ref);
        return t;
    };
    valueText = make("", ReferencePoint::TopRight);
    slash = make("/", ReferencePoint::TopCenter);
    maxText = make("", ReferencePoint::TopLeft);
    place();
    finish(std::move(tap));
}

void GaugeStat::place() {
    // The value ends where the slash begins and the maximum starts where it ends, so both grow
    // outwards as digits are added and need no new placing.
    const double c = roomCentre(), half = slash->width() / 2;
    slash->setPosition(c, 0);
    valueText->setPosition(c - half, 0);
    maxText->setPosition(c + half, 0);
}

void GaugeStat::Set(double value, double maximum, double secondsShown, double secondsToFull) {
    // Rounded up, so that the last fraction of a second still reads 0:01 and not 0:00.
    const auto shown = static_cast<std::int64_t>(std::ceil(secondsShown));
    // Comes before the early return below, because the countdown runs on while the value stays the
    // same.
    if (secondsToFull > 0)
        setLine(formatCountdown(shown));
    else
        setLine(gg_.Localizer.localize(labelKey));
    // A value above the maximum is shown as the maximum: 12 of 10 reads 10/10.
    value = std::min(value, maximum);
    if (value == currentValue && maximum == currentMax) return;
    // Below 0, currentValue means that nothing has been shown yet, so the first value is written
    // without animation.
    if (currentValue >= 0 && value != currentValue) {
        // Earlier animations are not cancelled but run out; as they last equally long, the newest
        // ends last and leaves its figure. Finished handles are dropped here so that the list does
        // not keep growing.
        std::erase_if(anims_, [](const platform::TweenHandle& h) { return !h.active(); });
        anims_.push_back(animateChange(gg_.engine.tweens(), valueText, currentValue, value, kChangeMs,
                                       value > currentValue ? kRiseStyle : kFallStyle, wholeNumber));
    } else if (currentValue < 0) {
        valueText->setText(wholeNumber(value));
    }
    currentValue = value;
    currentMax = maximum;
    maxText->setText(wholeNumber(maximum));
}

// count takes valueText, so the class must declare valueText first: members are built in the order
// of declaration, not in that of this list.
CountStat::CountStat(lib::GameGlobal& gg, const std::string& icon, std::string key, double width)
    : StatRow(gg, icon, std::move(key), width),
      valueText(gg.engine.display().newText(
          content_.get(), {.text = "", .font = platform::kSystemFontBold, .fontSize = 24, .color = kWhite})),
      count(
          gg.engine.tweens(), valueText,
          [this](double v) { return lib::FormatNumberWithCommaForMoney(gg_.Localizer, v); },
          [this] { place(); }) {
    valueText->setReferencePoint(ReferencePoint::TopCenter);
    place();
}

void CountStat::place() {
    valueText->setPosition(roomCentre(), 0);
    fitWidth(*valueText, room());
}

MoneyStat::MoneyStat(lib::GameGlobal& gg, const std::string& icon, double width, std::function<void()> tap)
    : CountStat(gg, icon, "Dollar", width) {
    finish(std::move(tap));
}

void MoneyStat::Set(double dollars, double delta, double secondsToPayOut) {
    const auto seconds = static_cast<std::int64_t>(std::ceil(secondsToPayOut));
    auto& loc = gg_.Localizer;
    // Marks a loss to come: 74.2 seconds and a delta of -500 give a minus sign, the amount 500 and
    // 1:15 in red, with the line pulsing. At 0 seconds the label returns and the pulse ends.
    pulseWanted_ = seconds > 0 && delta < 0;
    // Remembered for localizeNow, which must not put the label over a running countdown.
    showingLabel_ = seconds <= 0;
    if (seconds > 0) {
        const std::string amount = lib::FormatNumberWithCommaForMoney(loc, std::abs(delta));
        setLine((delta < 0 ? "-" : "+") + amount + "  " + formatCountdown(seconds),
                delta < 0 ? kRed : kWhite);
    } else {
        setLine(loc.localize(labelKey));
    }
    // A running pulse is left to finish its round; starting it on each call would hold the line at
    // the first step.
    if (pulseWanted_ && !tween.active()) pulse();
    if (!pulseWanted_) {
        // The tween stops at whatever alpha it had reached, so full alpha is restored by hand.
        tween.cancel();
        line->setAlpha(1);
    }
    count.set(dollars);
}

void MoneyStat::stop() {
    // Cleared first, so that a pulse ending now is not renewed.
    pulseWanted_ = false;
    tween.cancel();
    count.animHandle.cancel();
}

void MoneyStat::pulse() {
    // One turn of the sine, begun and ended at alpha 0.75 and swinging between 0.5 and 1, so the
    // next joins on without a jump. The end callback renews it for as long as pulseWanted_ holds.
    tween = gg_.engine.tweens().value(
        0, kPulseMs,
        [this](double t) { line->setAlpha(0.75 + 0.25 * std::sin(2 * std::numbers::pi * t / kPulseMs)); },
        {.time = kPulseMs, .onComplete = [this] {
             if (pulseWanted_)
                 pulse();
             else
                 line->setAlpha(1);
         }});
}

void MoneyStat::localizeNow() {
    if (showingLabel_) setLine(gg_.Localizer.localize(labelKey));
}

CounterStat::CounterStat(lib::GameGlobal& gg, const std::string& icon, std::string key, double width,
                         std::function<void()> tap)
    : CountStat(gg, icon, std::move(key), width) {
    localizeNow();
    finish(std::move(tap));
}

void CounterStat::Set(double value) {
    // Handing the line its own text keeps the words and fits them again; an unchanged count skips
    // this.
    if (count.set(value)) setLine(line->text());
}

void CounterStat::localizeNow() {
    setLine(gg_.Localizer.localize(labelKey));
}

// ---- the rage gauge ----

HeaderRageGauge::HeaderRageGauge(lib::GameGlobal& gg, std::function<double()> meter)
    : group(gg.engine.display().newGroup()), meter_(std::move(meter)), gauge_(meter_ ? meter_() : 0) {
    auto& d = gg.engine.display();
    frame_ = d.newRoundedRect(group.get(), 0, 0, kWidth, kHeight, 16);
    frame_->setFillColor({58, 42, 42, 255});
    frame_->setStrokeColor({18, 8, 8, 255});
    frame_->setStrokeWidth(4);
    d.newRect(group.get(), 32, 18, 383, 25)->setFillColor({0, 0, 0, 255});
    fill_ = d.newRect(group.get(), 32, 18, 383, 25);
    fill_->setFillColor({224, 40, 24, 255});
    // Makes the scaling in Update start from the left end, so the fill shrinks towards it.
    fill_->setReferencePoint(ReferencePoint::CenterLeft);
    // The gauge already starts at the meter's value, so a step of no time is enough to draw it.
    Update(0);
}

bool HeaderRageGauge::Update(double dtMs) {
    const bool settled = gauge_.Update(dtMs, meter_ ? meter_() : 0);
    const double shown = gauge_.cachedRage();
    fill_->setVisible(shown > 0);
    // The value serves as the share of the trough that is filled: 0.5 covers 191.5 of its 383.
    fill_->setXScale(shown);
    // The flames: a brighter edge that flickers with the frame while full.
    const int frame = gauge_.frame();
    // Frame 3, for instance, gives the green part 120 + 60 = 180; up to frame 1 the edge keeps its
    // dark colour.
    frame_->setStrokeColor(frame > 1 ? Color{255, static_cast<double>(120 + 20 * frame), 32, 255}
                                     : Color{18, 8, 8, 255});
    return settled;
}

// ---- the header ----

std::shared_ptr<PlayerStats> PlayerStats::New(lib::GameGlobal& gg, HeaderActions actions,
                                              std::function<double()> rage) {
    // Built in a second step, because weak_from_this works only once a shared pointer owns the
    // header.
    auto header = std::make_shared<PlayerStats>(gg, std::move(actions));
    header->build(std::move(rage));
    return header;
}

PlayerStats::PlayerStats(lib::GameGlobal& gg, HeaderActions actions)
    : gg_(gg), actions_(std::move(actions)) {}

PlayerStats::~PlayerStats() {
    if (group) group->removeSelf();
}

void PlayerStats::build(std::function<double()> rage) {
    auto& d = gg_.engine.display();
    const double screenW = d.actualContentWidth(), left = d.screenOriginX();
    group = d.newGroup();
    dispBG = d.newImageRect(group.get(), "data/ui/UI_template/top_blue_bar.png", screenW, kFrameHeight);
    if (dispBG) {
        dispBG->setPosition(d.contentCenterX(), kFrameHeight / 2);
        dispBG->addTouchListener([](const platform::TouchEvent&) { return true; });
    }

    // The header owns the buttons and they own their handlers, so a strong pointer here would keep
    // the header alive for good.
    std::weak_ptr<PlayerStats> weak = weak_from_this();
    RANK = std::make_unique<RankBox>(gg_, [weak] {
        auto self = weak.lock();
        if (!self || !self->gg_.Tutorial) return;
        // Measured at the tap and copied into the callback. The callback locks the header again,
        // so it does not depend on the header still being there when the tutorial runs it.
        const auto box = self->RANK->group()->contentBounds();
        self->gg_.Tutorial->is("BonusPointAllocationUnlocked", [weak, centre = box.center()] {
            auto self = weak.lock();
            if (!self) return;
            self->gg_.toolkit.sounds().Play("menu");
            if (self->actions_.openSkillPointDialog) self->actions_.openSkillPointDialog(centre);
        });
    });
    group->insert(RANK->group());
    RANK->group()->setPosition(8, 4);

    const double rageScale = 0.5;
    RAGEBAR = std::make_unique<HeaderRageGauge>(gg_, std::move(rage));
    group->insert(RAGEBAR->group);
    RAGEBAR->group->setScale(rageScale);
    // Puts the gauge's right end at the screen's edge and its middle level with that of the rank
    // box.
    RAGEBAR->group->setPosition(left + screenW - HeaderRageGauge::kWidth * rageScale,
                                4 + RankBox::kHeight / 2 - HeaderRageGauge::kHeight * rageScale / 2);

    // What the margins, the rank box and the half-size gauge leave of the upper row.
    const double fpiWidth = screenW - 16 - RankBox::kWidth - HeaderRageGauge::kWidth * rageScale;
    FPI = std::make_unique<FPIStat>(gg_, fpiWidth, [weak] {
        if (auto self = weak.lock()) self->help("FPI Description", *self->FPI, false);
    });
    group->insert(FPI->group());
    // FPIStat::Set moves the group back to org_x on a change, so it has to hold the same x as the
    // position given here.
    FPI->org_x = 8 + RankBox::kWidth;
    FPI->group()->setPosition(FPI->org_x, 4);

    // Four equal columns between margins of 10: a screen 660 wide gives 160 each, starting 10,
    // 170, 330 and 490 from the left edge.
    const double rowY = 4 + RankBox::kHeight + 4, colW = (screenW - 20) / 4;
    ENERGYSTATS = std::make_unique<GaugeStat>(gg_, "Energy", "Energy", colW, [weak] {
        if (auto self = weak.lock()) self->help("Energy Description", *self->ENERGYSTATS, true);
    });
    BATTLEPOINTSTATS = std::make_unique<GaugeStat>(gg_, "BattlePoint", "Spirit", colW, [weak] {
        if (auto self = weak.lock()) self->help("BattleSpirit Description", *self->BATTLEPOINTSTATS, false);
    });
    MONEYSTATS = std::make_unique<MoneyStat>(gg_, "Money", colW, [weak] {
        if (auto self = weak.lock()) self->help("Dollar Description", *self->MONEYSTATS, false);
    });
    GOLDSTATS = std::make_unique<CounterStat>(gg_, "Gold", "Gold", colW, [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->gg_.toolkit.sounds().Play("menu");
        if (self->actions_.openGoldShop) self->actions_.openGoldShop();
    });
    const std::array<HeaderElement*, 4> row{ENERGYSTATS.get(), BATTLEPOINTSTATS.get(), MONEYSTATS.get(),
                                            GOLDSTATS.get()};
    for (std::size_t i = 0; i < row.size(); ++i) {
        group->insert(row[i]->group());
        row[i]->group()->setPosition(left + 10 + static_cast<double>(i) * colW, rowY);
    }
}

void PlayerStats::help(const std::string& key, const HeaderElement& element, bool fromMiddle) {
    gg_.toolkit.sounds().Play("menu");
    // Measured at the tap, so the dialog is given the element's present lower edge, at its middle
    // or its left end.
    const auto box = element.group()->contentBounds();
    lib::tutorialdialog::open(gg_, gg_.Localizer.localize(key), {},
                              {.cx = fromMiddle ? box.center().x : box.xMin, .cy = box.yMax});
}

HeaderElement* PlayerStats::element(const std::string& name) {
    if (name == "RANK") return RANK.get();
    if (name == "FPI") return FPI.get();
    if (name == "ENERGYSTATS") return ENERGYSTATS.get();
    if (name == "BATTLEPOINTSTATS") return BATTLEPOINTSTATS.get();
    if (name == "MONEYSTATS") return MONEYSTATS.get();
    if (name == "GOLDSTATS") return GOLDSTATS.get();
    // Covers the rage gauge, which has no button, and unknown names; disableButtons and
    // enableButtons skip both.
    return nullptr;
}

bool PlayerStats::isVisible() const {
    // group is still set after removeSelf, so the flag has to be asked as well.
    return !removed_ && group->isVisible();
}

void PlayerStats::setVisible(bool visible) {
    if (!removed_) group->setVisible(visible);
}

void PlayerStats::toFront() {
    if (!removed_) group->toFront();
}

void PlayerStats::setY(double y) {
    y_ = y;
    group->setY(y);
}

void PlayerStats::disableButtons(const std::vector<std::string>& names) {
    for (const auto& name : names)
        if (auto* e = element(name)) e->disableShop();
}

void PlayerStats::enableButtons(const std::vector<std::string>& names) {
    for (const auto& name : names)
        if (auto* e = element(name)) e->enableShop();
}

void PlayerStats::localize() {
    // The energy and spirit gauges are left out because each Set writes their line anew, and FPI
    // shows a number without a label.
    RANK->localizeNow();
    MONEYSTATS->localizeNow();
    GOLDSTATS->localizeNow();
}

void PlayerStats::putArrowOnRank() {
    if (removed_) return;
    // Brought above its neighbours in the group, so that none of them covers the box the arrow
    // points to.
    RANK->group()->toFront();
    if (gg_.Tutorial) RANK->arrow = gg_.Tutorial->putArrow(*RANK->group());
}

void PlayerStats::removeSelf() {
    if (removed_) return;
    // From here on a second call does nothing, and setVisible and toFront leave the removed group
    // alone.
    removed_ = true;
    group->removeSelf();
    // The rank's day-long pulse and the money line's self-renewing one would otherwise go on
    // working on a removed header.
    RANK->stop();
    MONEYSTATS->stop();
}

} // namespace pane
