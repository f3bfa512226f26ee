/*
 * Draws one catalogue row and keeps it current. enable() builds the contents with prices, duration
 * and gains hidden; Update() then rewrites changed figures and, when the row turns locked or
 * unlocked, calls layOut() to choose the frame and what is visible. disable() throws the contents
 * away but keeps the outer group, which the list holds, so the row can be filled again later. The
 * remembered level and unlocked state decide whether a layout is needed, so they are cleared
 * together with the contents.
 */
#include "training/trainingtableviewitem.h"

#include "lib/ui.h"
#include "lib/util.h"

#include <cstdio>

namespace training {

using platform::ReferencePoint;

namespace {
// The right edge shared by the price block and the unlock text, so both grow to the left.
constexpr double kRight = 620;
constexpr double kDetailY = 92;
} // namespace

// 3725 seconds give 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, so "1:02:05", or "01:02:05"
// with padHours. Hours do not wrap into days: 90000 gives "25:00:00". Negative input counts as 0.
std::string durationText(std::int64_t seconds, bool padHours) {
    seconds = std::max<std::int64_t>(0, seconds);
    char text[40];
    std::snprintf(text, sizeof text, padHours ? "%02lld:%02lld:%02lld" : "%lld:%02lld:%02lld",
                  static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

std::string unlockText(lib::Localizer& L, std::int64_t level) {
    // The level follows its word without a space, unlike the two phrases before it.
    return L.localize("Unlock at") + " " + L.localize("Level") + std::to_string(level);
}

std::shared_ptr<TrainingTableViewItem> TrainingTableViewItem::New(lib::GameGlobal& gg,
                                                                  const CatalogueItem& item,
                                                                  std::int64_t level,
                                                                  const TrainingList& entries) {
    auto row = std::make_shared<TrainingTableViewItem>(gg, item.id);
    auto& d = gg.engine.display();
    row->group = d.newGroup();
    // over is a sibling of the contents, not a part of them, so it survives disable() and stays in
    // front when build() sends the contents to the back.
    row->over = d.newGroup(row->group.get());
    row->over->setVisible(false);
    row->enable(entries);
    row->Update(level, entries);
    return row;
}

void TrainingTableViewItem::enable(const TrainingList& entries) {
    enabled = true;
    // Enabling a filled row again changes nothing, so activate() can call this on rows that were
    // never disabled.
    if (contents) return;
    const auto entry = entries.find(id);
    build(entry == entries.end() ? game::TrainingOffer{} : entry->second);
}

void TrainingTableViewItem::disable() {
    enabled = false;
    if (contents) contents->removeSelf();
    contents = nullptr;
    // These parts leave the screen with contents; the pointers are cleared because layOut() and
    // redraw() take a null to mean that the part does not exist.
    background_ = gains_ = cost_ = nullptr;
    name_ = lockText_ = free_ = nullptr;
    dollar_ = gold_ = duration_ = {};
    // Iterates over a copy, because removeSelf() changes the children being walked.
    for (auto& c : std::vector(over->children()))
        c->removeSelf();
    // With both empty, the next Update() after enable() sees a change and lays the row out again.
    level.reset();
    unlocked.reset();
}

void TrainingTableViewItem::build(const game::TrainingOffer& entry) {
    auto& d = gg_.engine.display();
    auto& L = gg_.Localizer;
    contents = d.newGroup(group.get());
    contents->toBack();
    name_ = d.newText(contents.get(),
                      {.text = L.localize(id), .font = platform::kSystemFontBold, .fontSize = 30});
    lib::placeBox(*name_, ReferencePoint::TopCenter, d.contentCenterX(), 14);
    auto line = [&](Amount& a, const char* icon, std::optional<std::int64_t> value, bool money) {
        // An absent or zero amount gets no line at all; layOut() reads the null line as nothing to
        // show.
        if (!value || *value == 0) return;
        a.line = d.newGroup(contents.get());
        // The clock is given as a path, which serves as the fallback when no icon goes by that
        // name.
        if (auto i = d.newImageRect(a.line.get(), gg_.UiInfo.icon(icon).value_or(icon), 30, 30))
            lib::placeBox(*i, ReferencePoint::CenterLeft, 0, 0);
        a.text = d.newText(a.line.get(), {.text = "", .fontSize = 24});
        // Any number other than the value makes redraw() write the text: for 500, shown starts at
        // 499 and so differs.
        a.shown = *value - 1;
        redraw(a, value, money);
    };
    line(dollar_, "Money", entry.price.dollar, true);
    line(gold_, "Gold", entry.price.gold, true);
    line(duration_, "data/ui/clock.png", entry.durationSec, false);
    gains_ = d.newGroup(contents.get());
    int n = 0;
    for (const auto stat : game::PhysicalData) {
        const auto gain = entry.training.find(std::string(stat));
        if (gain == entry.training.end() || gain->second <= 0) continue;
        auto g = d.newGroup(gains_.get());
        if (auto i = d.newImageRect(g.get(), gg_.UiInfo.icon(std::string(stat)).value_or(""), 30, 30))
            lib::placeBox(*i, ReferencePoint::CenterLeft, 0, 0);
        auto t = d.newText(g.get(), {.text = "+" + std::to_string(gain->second), .fontSize = 24});
        lib::placeBox(*t, ReferencePoint::CenterLeft, 36, 0);
        // Fills two columns row by row: the first gain is at (20, 78), the second at (150, 78),
        // the third at (20, 112).
        g->setPosition(20 + (n % 2) * 130, kDetailY - 14 + (n / 2) * 34);
        ++n;
    }
    if (n == 0) {
        gains_->removeSelf();
        gains_ = nullptr;
    }
    // Hidden until layOut() knows that the row is unlocked.
    for (auto* part : {&dollar_.line, &gold_.line, &duration_.line, &gains_})
        if (*part) (*part)->setVisible(false);
}

void TrainingTableViewItem::redraw(Amount& a, std::optional<std::int64_t> value, bool money) {
    // Called on every frame, so an unchanged amount returns before any text is touched.
    if (!a.text || !value || *value == a.shown) return;
    a.shown = *value;
    a.text->setText(money ? lib::FormatNumberWithCommaForMoney(gg_.Localizer, static_cast<double>(*value))
                          : durationText(*value));
    lib::placeBox(*a.text, ReferencePoint::CenterLeft, 36, 0);
}

void TrainingTableViewItem::Update(std::int64_t newLevel, const TrainingList& entries) {
    const auto it = entries.find(id);
    if (!contents || it == entries.end()) return;
    const auto& entry = it->second;
    redraw(dollar_, entry.price.dollar, true);
    redraw(gold_, entry.price.gold, true);
    redraw(duration_, entry.durationSec, false);
    // level is empty after a build, so the first call always gets here. Later a new level causes a
    // layout only when it crosses the unlock level: with an unlock at 6, going from 5 to 6 does,
    // from 6 to 7 does not.
    if (level != newLevel) {
        level = newLevel;
        const bool open = entry.unlockLevel <= newLevel;
        if (unlocked != open) {
            unlocked = open;
            layOut(entry);
        }
    }
    const bool highlight = enabled && unlocked.value_or(false);
    // The highlight is added or removed only when its presence is wrong, not redrawn on each call.
    if (highlight != hasHighlight()) {
        for (auto& c : std::vector(over->children()))
            c->removeSelf();
        if (highlight) {
            auto& d = gg_.engine.display();
            auto rect = d.newRect(over.get(), d.screenOriginX(), 0, d.actualContentWidth(), kHeight);
            rect->setFillColor({255, 255, 255, 90});
        }
    }
}

void TrainingTableViewItem::layOut(const game::TrainingOffer& entry) {
    auto& d = gg_.engine.display();
    auto& L = gg_.Localizer;
    if (background_) background_->removeSelf();
    const bool open = unlocked.value_or(false);
    background_ = lib::newGraphicFrame(gg_, d.actualContentWidth(), kHeight - 4,
                                       open ? "data/ui/color_box/UI_dialogue_box_blue.png"
                                            : "data/ui/color_box/UI_dialogue_box_white.png",
                                       128, 128, 32, 32);
    // Inserted at index 0 to lie behind the texts. Its height of kHeight - 4 at y 2 leaves a gap
    // of 2 above and below.
    contents->insert(0, background_);
    background_->setPosition(d.screenOriginX(), 2);
    // Dark on the white frame of a locked row.
    name_->setTextColor(open ? platform::Color{255, 255, 255, 255} : platform::Color{40, 40, 40, 255});
    if (!open) {
        if (gains_) gains_->setVisible(false);
        if (!lockText_) {
            lockText_ = d.newText(
                contents.get(),
                {.text = unlockText(L, entry.unlockLevel), .fontSize = 26, .color = {40, 40, 40, 255}});
        }
        lib::placeBox(*lockText_, ReferencePoint::CenterRight, kRight, kDetailY);
        return;
    }
    if (lockText_) lockText_->removeSelf();
    lockText_ = nullptr;
    // Built on the first unlocked layout only, since the amount lines move out of contents into
    // this group.
    if (!cost_) {
        cost_ = d.newGroup(contents.get());
        double x = 0;
        for (auto* a : {&dollar_, &gold_})
            if (a->line) {
                cost_->insert(a->line);
                lib::placeBox(*a->line, ReferencePoint::CenterLeft, x, 18);
                // Gold starts 16 to the right of the dollar line's end, or at 0 when there is no
                // dollar line.
                x = lib::shownBox(*a->line).xMax + 16;
            }
        // x is still 0 only if neither price has a line, which makes the training free.
        if (x == 0) {
            free_ = d.newText(cost_.get(), {.text = L.localize("Free"), .fontSize = 24});
            lib::placeBox(*free_, ReferencePoint::CenterLeft, 0, 18);
        }
        if (duration_.line) {
            cost_->insert(duration_.line);
            lib::placeBox(*duration_.line, ReferencePoint::CenterLeft, 0, -16);
        }
    }
    for (auto* a : {&dollar_, &gold_, &duration_})
        if (a->line) a->line->setVisible(true);
    lib::placeBox(*cost_, ReferencePoint::CenterRight, kRight, kDetailY);
    if (gains_) gains_->setVisible(true);
}

} // namespace training
