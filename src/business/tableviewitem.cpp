/*
 * Draws one business as a row whose content depends on whether it is locked, not yet owned or
 * running. build makes the frame and picture, and update, run on every frame, compares the game's
 * current data with what is shown and rebuilds only what differs. A change of state replaces the
 * whole of stateContent_ through buildState and placeState, while updateRunning exchanges single
 * parts of a running row. Start and Invest are passed to the owner's handler, but Kick is carried
 * out here, with a reward that floats away on its own.
 */
#include "business/tableviewitem.h"

#include "lib/util.h"
#include "platform/platform.h"

#include <algorithm>
#include <random>

namespace business {

namespace {

using nlohmann::json;
using platform::ReferencePoint;

// Tall enough for the name, the picture and, under it, the requirement or the Start button.
constexpr double kRowHeight = 280;
// Positions count from the middle of the row, so this is -140 + 41 = -99.
constexpr double kNameY = -kRowHeight / 2 + 41;
// Between the name, the picture and a state's content that sits under the picture.
constexpr double kRowGap = 6;
constexpr platform::Color kRowWhite{255, 255, 255, 255};

} // namespace

RowState RowStateOf(const game::BusinessInfo& info) {
    // The lock is tested first and wins over any owned units. A missing flag counts as not locked.
    if (info.locked.value_or(false)) return RowState::Locked;
    return info.own == 0 ? RowState::Unlocked : RowState::Running;
}

// ---- the efficiency bar ----

EfficiencyBar::EfficiencyBar(lib::GameGlobal& gg, platform::Group& parent, double width, double height)
    : gg_(gg) {
    auto& d = gg.engine.display();
    group = d.newGroup(&parent);
    auto grey = d.newRect(group.get(), 0, 0, width, height);
    grey->setFillColor({90, 90, 90, 255});
    green = d.newRect(group.get(), 0, 0, width, height);
    green->setFillColor({60, 200, 70, 255});
    // The reference point is the left edge, so changing the x scale shortens or lengthens the bar
    // at its right end only.
    green->setReferencePoint(ReferencePoint::CenterLeft);
    green->setPosition(0, height / 2);
    auto frame = d.newRect(group.get(), 0, 0, width, height);
    frame->setFillColor({0, 0, 0, 0});
    frame->setStrokeColor({255, 255, 255, 255});
    frame->setStrokeWidth(2);
}

// Values above kMaximum count as full, so 120 gives a ratio of 1. A new bar starts full and
// visible with ratio_ 1: a first Set(40, false) therefore glides down from 1 to 0.4, while a first
// Set(100, false) changes nothing.
void EfficiencyBar::Set(double value, bool immediate) {
    value = std::min(value, kMaximum);
    // A glide still running is cut short and the bar put at that glide's end, so the next one
    // starts from the value last asked for. The floor of 0.001 keeps the scale from reaching zero.
    if (glide_.active()) {
        glide_.cancel();
        green->setXScale(std::max(glideEnd_, 0.001));
    }
    if (value <= 0) {
        green->setVisible(false);
        ratio_ = 0;
        return;
    }
    const double target = value / kMaximum;
    const bool wasHidden = !green->isVisible();
    green->setVisible(true);
    // A hidden bar still has its old scale, so it is shrunk first and grows from the left: 50
    // after 0 glides from 0.001 to 0.5.
    if (wasHidden) green->setXScale(0.001);
    const bool changed = target != ratio_ || wasHidden;
    ratio_ = target;
    // With an unchanged target the scale is written directly, which also settles a glide that was
    // just cancelled.
    if (immediate || !changed) {
        green->setXScale(target);
        return;
    }
    glideEnd_ = target;
    glide_ = gg_.engine.tweens().to(
        green, {.xScale = target},
        {.time = kGlideMs, .onComplete = [this, target] { green->setXScale(target); }});
}

// ---- the row ----

std::shared_ptr<TableViewItem> TableViewItem::New(lib::GameGlobal& gg, game::Game& game, const json& entry,
                                                  InvestHandler onInvest) {
    // The constructor makes no display objects. build has to come first, because update draws into
    // the group it creates.
    auto row = std::make_shared<TableViewItem>(gg, game, entry, std::move(onInvest));
    row->build();
    row->update();
    return row;
}

TableViewItem::TableViewItem(lib::GameGlobal& gg, game::Game& game, json entry, InvestHandler onInvest)
    : gg_(gg), game_(game), entry_(std::move(entry)), onInvest_(std::move(onInvest)) {}

std::string TableViewItem::id() const {
    return entry_.value("id", std::string());
}

void TableViewItem::build() {
    auto& d = gg_.engine.display();
    group = d.newGroup();
    const double width = d.contentWidth();
    auto frame = lib::newGraphicFrame(gg_, width, kRowHeight, "data/ui/color_box/UI_dialogue_box_white.png",
                                      128, 128, 32, 32, platform::Color{200, 210, 220, 255});
    group->insert(frame);
    frame->setPosition(-width / 2, -kRowHeight / 2);
    picture_ = d.newImage(group.get(), "data/image/business/" + entry_.value("picture file", std::string()));
    if (picture_) picture_->setPosition(0, 0);
}

void TableViewItem::update() {
    auto& d = gg_.engine.display();
    // The name is made once and belongs to the row's group, not to stateContent_, so it survives
    // changes of state. The dark copy is drawn first and offset by 2, which makes it a shadow
    // behind the white text.
    if (!named_) {
        named_ = true;
        const auto name = gg_.Localizer.localize(entry_.value("name", std::string()));
        d.newText(group.get(), {.text = name,
                                .x = 2,
                                .y = kNameY + 2,
                                .font = platform::kSystemFontBold,
                                .fontSize = 40,
                                .color = {0, 0, 0, 200}});
        name_ = d.newText(group.get(),
                          {.text = name, .y = kNameY, .font = platform::kSystemFontBold, .fontSize = 40});
    }
    const auto info = game_.Player_GetBusinessInfo(id());
    // A business the game does not report keeps whatever the row shows now.
    if (!info) return;
    const RowState now = RowStateOf(*info);
    // state is empty at first, so the first update with data builds the content whatever the state
    // is. placeState needs the finished content, because it measures it.
    if (state != now) {
        buildState(now, *info);
        placeState(now);
        state = now;
    }
    if (now == RowState::Running) updateRunning(*info);
    // The fill colour darkens the picture, more strongly while no unit is owned.
    const double shade = info->own == 0 ? 90 : 170;
    if (picture_) picture_->setFillColor({shade, shade, shade, 255});
}

// The requirement and the Start button stand under the picture, which shrinks to the room left between them
// and the name, so that neither is drawn over it.
void TableViewItem::placeState(RowState s) {
    // The scale is reset before the early return, so a row that becomes running gets its picture
    // back at full size.
    if (picture_) picture_->setScale(1, 1);
    if (s == RowState::Running || !stateContent_ || stateContent_->numChildren() == 0) return;
    const auto content = lib::shownBox(*stateContent_);
    // Moves the content so that its bottom edge is 12 above the row's: with y = 20 and a yMax of
    // 50 the new y is 20 + 140 - 12 - 50 = 98, and the bottom edge lands at 128.
    stateContent_->setY(stateContent_->y() + kRowHeight / 2 - 2 * kRowGap - content.yMax);
    if (!picture_) return;
    const double top = name_ ? lib::shownBox(*name_).yMax + kRowGap : -kRowHeight / 2 + kRowGap;
    const double bottom = lib::shownBox(*stateContent_).yMin - kRowGap;
    const auto natural = picture_->naturalSize();
    // The picture is fitted to the free height but not enlarged: a height of 300 between -70 and
    // 50 gives 120 / 300 = 0.4, centred at -10. Without any room the scale is 0, and the minimum
    // height of 1 avoids a division by zero.
    const double scale = std::clamp((bottom - top) / std::max(1, natural.height), 0.0, 1.0);
    picture_->setScale(scale, scale);
    picture_->setPosition(0, (top + bottom) / 2);
}

void TableViewItem::buildState(RowState s, const game::BusinessInfo& info) {
    auto& d = gg_.engine.display();
    // The old group leaves the display with all it holds, and the pointers into it are dropped so
    // that later code cannot change parts that are no longer shown.
    if (stateContent_) stateContent_->removeSelf();
    bar.reset();
    start.reset();
    invest.reset();
    kick.reset();
    incomeBox_.reset();
    ownCount_.reset();
    // The remembered values belong to the removed content. If they were kept, an unchanged income
    // or unit count would look up to date and never be drawn into the new group.
    shownIncome_.reset();
    shownOwn_.reset();
    shownEfficiency_.reset();
    stateContent_ = d.newGroup(group.get());
    stateContent_->setY(20);
    auto& L = gg_.Localizer;
    switch (s) {
    case RowState::Locked: {
        auto title = lib::newTextWithUnderbar(gg_, stateContent_.get(), L.localize("Required"), 28);
        lib::placeBox(*title, ReferencePoint::BottomCenter, 0, -6);
        auto line = d.newGroup(stateContent_.get());
        d.newText(line.get(), {.text = L.localize("Apprentice"), .fontSize = 28});
        d.newImageRect(line.get(), "data/ui/char.png", 40, 40);
        d.newText(line.get(), {.text = ": " + std::to_string(info.unlock) + "+", .fontSize = 28});
        // Sets the pieces side by side with gaps of 4. x ends up as the total width, and half of
        // it shifts the line to the middle.
        double x = 0;
        for (const auto& piece : line->children()) {
            lib::placeBox(*piece, ReferencePoint::CenterLeft, x, 0);
            x = lib::shownBox(*piece).xMax + 4;
        }
        line->setPosition(-x / 2, 26);
        break;
    }
    case RowState::Unlocked:
        // Start and Invest call the same handler with the same entry. The handler has to find out
        // for itself which of the two is meant.
        start = lib::newGameButton(gg_, L.localize("Start"), [this](lib::GameButton&) {
            if (onInvest_) onInvest_(entry_);
        });
        stateContent_->insert(start->group);
        start->group->setName("business.start." + id());
        break;
    // Only the fixed parts are made here. The income box and unit count come from updateRunning,
    // which update calls right after this in the same pass.
    case RowState::Running: {
        const double width = d.contentWidth();
        bar = std::make_shared<EfficiencyBar>(gg_, *stateContent_, width / 3, 30);
        bar->group->setPosition(20, -40);
        d.newText(bar->group.get(), {.text = L.localize("Efficiency"),
                                     .x = width / 6,
                                     .y = 15,
                                     .font = platform::kSystemFontBold,
                                     .fontSize = 20});
        invest = lib::newGameButton(gg_, L.localize("Invest"),
                                    [this](lib::GameButton&) {
                                        gg_.audio.Play("decide");
                                        if (onInvest_) onInvest_(entry_);
                                    },
                                    {.width = 150});
        stateContent_->insert(invest->group);
        invest->group->setPosition(-90, 40);
        invest->group->setName("business.invest." + id());
        kick = lib::newGameButton(gg_, L.localize("Kick"),
                                  [this](lib::GameButton&) {
                                      gg_.audio.Play("decide");
                                      runKick();
                                  },
                                  {.width = 190,
                                   .cost = lib::CostList{{gg_.UiInfo.icon("Energy").value_or(""),
                                                          static_cast<double>(info.kick)}}});
        stateContent_->insert(kick->group);
        kick->group->setPosition(110, 40);
        kick->group->setName("business.kick." + id());
        break;
    }
    }
}

// Runs on every frame, so each part is touched only when its value differs from the remembered
// one. An empty optional differs from every number, which makes the first pass after buildState
// fill in everything.
void TableViewItem::updateRunning(const game::BusinessInfo& info) {
    auto& d = gg_.engine.display();
    auto& L = gg_.Localizer;
    if (shownIncome_ != info.income) {
        shownIncome_ = info.income;
        if (incomeBox_) incomeBox_->removeSelf();
        incomeBox_ = d.newGroup(stateContent_.get());
        auto box = d.newRoundedRect(incomeBox_.get(), 0, 0, 240, 40, 8);
        box->setFillColor({0, 0, 0, 160});
        auto icon = d.newImageRect(incomeBox_.get(), gg_.UiInfo.icon("Money").value_or(""), 32, 32);
        icon->setPosition(24, 20);
        auto text =
            d.newText(incomeBox_.get(),
                      {.text = "+" + lib::FormatNumberWithCommaForMoney(L, static_cast<double>(info.income)) +
                               "/" + L.localize("Hour"),
                       .fontSize = 24});
        lib::placeBox(*text, ReferencePoint::CenterLeft, 46, 20);
        incomeBox_->setPosition(-260, -45);
    }
    if (shownEfficiency_ != info.efficiency) {
        shownEfficiency_ = info.efficiency;
        if (bar) bar->Set(info.efficiency, false);
        // Kicking is possible only below full efficiency: 99 enables the button, 100 disables it.
        if (kick) info.efficiency >= EfficiencyBar::kMaximum ? kick->disable() : kick->enable();
    }
    if (shownOwn_ != info.own) {
        shownOwn_ = info.own;
        if (ownCount_) ownCount_->removeSelf();
        ownCount_ = d.newGroup(stateContent_.get());
        auto text = d.newText(ownCount_.get(), {.text = L.localize("owns") + ":" + std::to_string(info.own),
                                                .font = platform::kSystemFontBold,
                                                .fontSize = 24,
                                                .color = kRowWhite});
        // stateContent_ stands at y = 20 in this state, so -140 - 10 here means -130 in the row,
        // 10 below its top edge.
        lib::placeBox(*text, ReferencePoint::TopRight, d.contentWidth() / 2 - 20, -kRowHeight / 2 - 10);
        // Invest disappears once the maximum is owned, for example 5 of 5. Checking it only when
        // the count changes is enough for the button buildState has just made, as shownOwn_ is
        // empty then.
        if (invest) invest->group->setVisible(info.own < info.max);
    }
}

// No answer means nothing happens. When stamina is short, the shop gets a callback that runs the
// kick again from the start, guarded because the row may be gone by then.
void TableViewItem::runKick() {
    const auto answer = game_.Player_KickBusiness(id());
    if (!answer) return;
    const auto result = answer->value("result", std::string());
    if (result == "ok") {
        gg_.audio.Play("jump");
        // A missing reward or dollar field counts as 0, and the kick then succeeds without a
        // pop-up.
        const auto dollars = answer->value("reward", json::object()).value("dollar", std::int64_t{0});
        if (dollars > 0) rewardPopUp(dollars);
    } else if (result == "not enough stamina" && gg_.shop) {
        gg_.shop->Open_StaminaDrinkBar(lifetime_.guard([this] { runKick(); }));
    }
}

void TableViewItem::rewardPopUp(std::int64_t dollars) {
    auto& d = gg_.engine.display();
    // Made outside the row's group, so rebuilding or removing the row does not take it along.
    auto pop = d.newGroup(nullptr);
    d.newImageRect(pop.get(), gg_.UiInfo.icon("Money").value_or(""), 36, 36);
    auto text = d.newText(pop.get(), {.text = "+" + lib::FormatNumberWithCommaForMoney(
                                                        gg_.Localizer, static_cast<double>(dollars)),
                                      .font = platform::kSystemFontBold,
                                      .fontSize = 30});
    lib::placeBox(*text, ReferencePoint::CenterLeft, 22, 0);
    const auto from = kick ? lib::shownBox(*kick->group) : platform::Bounds{};
    const double startX = from.xMax + 30, startY = (from.yMin + from.yMax) / 2;
    pop->setPosition(startX, startY);
    // Random speed, turning point, drift and delay keep the pop-ups of quick successive kicks from
    // covering one another.
    const double s = static_cast<double>(lib::RandInt(gg_.random, 6, 10));
    const double f = std::uniform_real_distribution<double>(1.6, 2.1)(gg_.random);
    const double drift = static_cast<double>(lib::RandInt(gg_.random, -200, 120));
    const double delay = static_cast<double>(lib::RandInt(gg_.random, 0, 300));
    // It outlives the screen: the tween owns it and removes it at the end.
    gg_.engine.tweens()
        .value(0, 1,
               [pop, startX, s, f, drift](double p) {
                   // x is computed from the start, so it drifts evenly to startX + drift.
                   pop->setX(startX + p * drift);
                   // y is moved on from its last value at each call. With s = 8 and f = 2 a step
                   // is 16 up at p = 0, none at p = 0.5 and 16 down at p = 1, so the pop-up rises,
                   // slows and falls, turning at p = 1 / f.
                   pop->setY(pop->y() - 2 * (s - s * f * p));
               },
               {.time = 1000, .delay = delay, .onComplete = [pop] { pop->removeSelf(); }})
        .release();
}

} // namespace business
