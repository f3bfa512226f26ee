/*
 * Builds a title bar whose text shrinks to the room left beside a right-hand object, pulsing and
 * notice badges, and a bar of tabs in rows. A tab tap goes through the caller's handler, and
 * SetActiveItem() shows the choice by masking the other tabs. putNotice() hangs a badge on a tab,
 * while disable() and enable() add and remove a cover over the whole bar. Title label, pulse and
 * tab bar are attached to their display group, which keeps them alive.
 */
#include "lib/gameglobal.h"
#include "lib/ui.h"
#include "pane/infobutton.h"
#include "pane/limitedtimeoffericon.h"
#include "pane/unlockedicon.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace lib {

using platform::DisplayObject;
using platform::Group;
using platform::ReferencePoint;

namespace {

constexpr double kBarHeight = 80;
constexpr double kTitleSize = 36;

// Squeezed horizontally to the room when wider.
void squeeze(platform::Text& text, double room) {
    // Only narrows, and the height stays: text 500 wide in a room of 400 gets an x scale of 0.8.
    // The test for a width above 0 prevents a division by zero when the room has gone negative.
    if (text.width() > room && text.width() > 0) text.setXScale(room / text.width());
}

} // namespace

// ---- title bar ----

std::shared_ptr<TitleLabel> newTitleLabel(GameGlobal& gg, const std::string& title,
                                          std::optional<InfoAction> info,
                                          std::shared_ptr<DisplayObject> rightObject) {
    auto& d = gg.engine.display();
    const double mx = d.bandWidth();
    auto t = std::make_shared<TitleLabel>();
    t->group = d.newGroup();
    if (auto bar =
            d.newImageRect(t->group.get(), "data/ui/UI_template/top_blue_bar.png", 640 + 2 * mx, kBarHeight))
        placeBox(*bar, ReferencePoint::TopCenter, 0, -4);
    t->room = 400 + 2 * mx;
    // The object's right edge sits at the end of the room as it is before the reduction: mx 40
    // gives a room of 480, so the edge is at 240.
    auto putRight = [&](DisplayObject& obj) {
        t->group->insert(obj.shared_from_this());
        placeBox(obj, ReferencePoint::CenterRight, t->room / 2, 32);
        return shownBox(obj).width();
    };
    // When info is given, rightObject is ignored.
    if (info) {
        t->infoButton = pane::infobutton::New(gg, *info);
        if (t->infoButton) t->room -= 2 * putRight(*t->infoButton);
    } else if (rightObject) {
        t->rightObject = rightObject;
        // Taken twice because the title is centred and must keep the same distance on the left: an
        // object 48 wide leaves 480 - 96 - 16 = 368.
        t->room -= 2 * putRight(*rightObject) + 16;
    }
    const platform::TextOptions shadow{.text = title,
                                       .x = 4,
                                       .y = 36,
                                       .font = platform::kSystemFontBold,
                                       .fontSize = kTitleSize,
                                       .color = {0, 0, 0, 255}};
    t->shadow = d.newText(t->group.get(), shadow);
    t->text = d.newText(
        t->group.get(),
        {.text = title, .x = 0, .y = 32, .font = platform::kSystemFontBold, .fontSize = kTitleSize});
    for (auto* text : {t->shadow.get(), t->text.get()})
        squeeze(*text, t->room);
    t->group->addTouchListener([](const platform::TouchEvent&) { return true; });
    t->group->setReferencePoint(ReferencePoint::TopCenter);
    t->group->setPosition(320, 0);
    t->group->attach(t);
    return t;
}

// ---- badges ----

namespace {

// 1 at the start and end of each second, 1.2 halfway.
double pulseCurve(double t, double, double, double) {
    // Ignores its other three arguments, so the result is the scale itself. The 1000 has to match
    // the tween's time, or the size would jump at each restart.
    return 1.1 - 0.1 * std::cos(2 * std::numbers::pi * t / 1000);
}

// Repeats by starting a new tween from onComplete. Both references there are weak, so the pulse
// stops when the badge is gone; start() needs an owning shared_ptr, without which it would run
// only once.
struct Pulse : std::enable_shared_from_this<Pulse> {
    explicit Pulse(platform::Tweens& t) : tweens(t) {}
    void start(const std::shared_ptr<platform::Image>& image) {
        std::weak_ptr<Pulse> weak = weak_from_this();
        std::weak_ptr<platform::Image> target = image;
        tween = tweens.to(image, {.xScale = 1, .yScale = 1},
                          {.time = 1000, .easing = pulseCurve, .onComplete = [weak, target] {
                               auto self = weak.lock();
                               if (auto img = target.lock(); self && img) self->start(img);
                           }});
    }
    platform::Tweens& tweens;
    platform::TweenHandle tween;
};

} // namespace

std::shared_ptr<Group> newBadge(GameGlobal& gg, const std::string& path) {
    auto& d = gg.engine.display();
    auto group = d.newGroup();
    auto image = d.newImage(group.get(), path);
    // A missing image still gives an empty group, unlike newNoticeBadge(), which returns null for
    // an unknown kind.
    if (!image) return group;
    placeBox(*image, ReferencePoint::TopLeft, 0, 0); // the reference point stays the centre, for the pulse
    auto pulse = std::make_shared<Pulse>(gg.engine.tweens());
    pulse->start(image);
    group->attach(pulse);
    return group;
}

std::shared_ptr<Group> newNoticeBadge(GameGlobal& gg, const std::string& kind) {
    if (kind == "LIMITEDTIME") return pane::limitedtimeoffericon::New(gg);
    if (kind == "UNLOCKED") return pane::unlockedicon::New(gg);
    return nullptr;
}

// ---- tab bar ----

class TabBarMaker {
public:
    static std::shared_ptr<TabBar> make(GameGlobal& gg, std::vector<TabItem> items, int activeIndex,
                                        TabSelect onSelect, TabBarOptions options) {
        auto& d = gg.engine.display();
        auto bar = std::make_shared<TabBar>(gg);
        bar->group = d.newGroup();
        const int n = static_cast<int>(items.size());
        // At least 1 even for no items, since r divides the width and the index below.
        const int r = std::max(1, options.nItemsInRow.value_or(std::max(1, n)));
        const double mx = d.bandWidth(), w = (640 + 2 * mx) / r;
        double h = 0;
        for (const auto& item : items)
            if (item.object) h = std::max(h, shownBox(*item.object).height());
        h = std::max(h + 12, TabBar::kMinHeight);
        std::weak_ptr<TabBar> weak = bar;
        // One shared copy, so state kept inside the callback is common to all tabs.
        auto handler = std::make_shared<TabSelect>(std::move(onSelect));
        for (int i = 1; i <= n; ++i) {
            // With five items, three to a row, item 4 starts the second row: column 3 % 3 = 0, row
            // 3 / 3 = 1.
            const double left = w * ((i - 1) % r) - mx, top = h * ((i - 1) / r);
            bar->tabs.push_back(
                makeTab(gg, *bar, std::move(items[i - 1]), i, {left, top, left + w, top + h}));
            bar->tabs.back().button =
                newButtonEx(gg, bar->tabs.back().group, {.onViewEvent = ButtonViewEvent::NoEffect},
                            [weak, handler, i](ButtonEx& b) {
                                auto self = weak.lock();
                                if (!self) return;
                                // Only an explicit false from the handler selects the tab here;
                                // true or an empty result leaves sound and selection to the
                                // handler.
                                if (*handler && (*handler)(i, b) != std::optional<bool>(false)) return;
                                self->gg_.toolkit.sounds().Play("menu");
                                self->SetActiveItem(i);
                            });
            bar->group->insert(bar->tabs.back().button->group);
        }
        // Fills the rest of a last row that is not full: five items in rows of three leave a gap
        // one tab wide, starting at the third column.
        if (n % r != 0) {
            bar->filler =
                d.newImageRect(bar->group.get(), "data/ui/UI_template/blue_tab.png", w * (r - n % r), h);
            if (bar->filler) {
                placeBox(*bar->filler, ReferencePoint::TopLeft, w * (n % r) - mx, h * (n / r));
                bar->filler->setFillColor(TabBar::kFillerTint);
            }
        }
        bar->SetActiveItem(activeIndex);
        bar->group->attach(bar);
        return bar;
    }

private:
    static TabBar::Tab makeTab(GameGlobal& gg, TabBar&, TabItem item, int index, platform::Bounds cell) {
        auto& d = gg.engine.display();
        TabBar::Tab tab;
        tab._index = index;
        tab.group = d.newGroup();
        tab.box =
            d.newImageRect(tab.group.get(), "data/ui/UI_template/blue_tab.png", cell.width(), cell.height());
        if (tab.box) placeBox(*tab.box, ReferencePoint::TopLeft, cell.xMin, cell.yMin);
        tab.item = std::move(item.object);
        if (tab.item) {
            tab.group->insert(tab.item);
            placeBox(*tab.item, ReferencePoint::Center, cell.xMin + cell.width() / 2,
                     cell.yMin + cell.height() / 2 + 4);
        }
        // Added last, so it covers both box and item. A tab with bNoMask has none and looks the
        // same whether active or not.
        if (!item.bNoMask) {
            tab.mask = d.newRect(tab.group.get(), cell.xMin, cell.yMin, cell.width(), cell.height());
            tab.mask->setFillColor(TabBar::kMaskColor);
            tab.mask->setVisible(false);
        }
        return tab;
    }
};

std::shared_ptr<TabBar> newTabBar(GameGlobal& gg, std::vector<TabItem> items, int activeIndex,
                                  TabSelect onSelect, TabBarOptions options) {
    return TabBarMaker::make(gg, std::move(items), activeIndex, std::move(onSelect), options);
}

TabBar::Tab* TabBar::tab(int index) {
    if (index < 1 || index > static_cast<int>(tabs.size())) return nullptr;
    return &tabs[index - 1];
}

void TabBar::putNotice(int index, const std::string& kind, bool on) {
    Tab* t = tab(index);
    // Repeating the present notice does nothing, so the badge is not rebuilt. Switching off
    // removes whatever badge is there, whatever kind says.
    if (!t || (on && t->currentnotice == kind)) return;
    if (t->notice) std::exchange(t->notice, nullptr)->removeSelf();
    t->currentnotice.reset();
    if (!on) return;
    t->currentnotice = kind;
    t->notice = newNoticeBadge(gg_, kind);
    if (!t->notice) return;
    t->group->insert(t->notice);
    const auto box = t->box ? shownBox(*t->box) : shownBox(*t->group);
    // In the room right of the label, shrunk (to half at most) where the room is short, so that the label
    // stays readable.
    if (t->item) {
        const double room = box.xMax - shownBox(*t->item).xMax - 4;
        const auto badge = shownBox(*t->notice);
        // Room 46 for a badge 64 wide gives 0.71875; room 20 would give 0.3125 and stops at 0.5.
        if (badge.width() > 0 && room < badge.width())
            t->notice->setScale(std::max(0.5, room / badge.width()));
    }
    placeBox(*t->notice, ReferencePoint::TopRight, box.xMax, box.yMin);
}

void TabBar::SetActiveItem(int index) {
    // An index that fits no tab masks all that have a mask. The select handler is not called, so
    // it may call this itself.
    for (auto& t : tabs)
        if (t.mask) t.mask->setVisible(t._index != index);
}

DisplayObject* TabBar::GetItem(int index) {
    Tab* t = tab(index);
    return t ? t->item.get() : nullptr;
}

void TabBar::disable() {
    if (disableMask) return;
    // Over every tab, also those that stand in the letterbox band left of the content area.
    const auto box = group->localBox();
    disableMask = gg_.engine.display().newRect(group.get(), box.xMin, box.yMin, box.width(), box.height());
    disableMask->setFillColor(kTouchBlockerColor);
    disableMask->addTouchListener([](const platform::TouchEvent&) { return true; });
}

void TabBar::enable() {
    // Calls are not counted: one enable() ends any number of disable() calls.
    if (disableMask) std::exchange(disableMask, nullptr)->removeSelf();
}

} // namespace lib
