/*
 * Builds a framed list of four drink rows, wraps it in one button and refreshes the counts with a
 * repeating timer. The factory constructs the list, calls build() to create the display objects,
 * and then attaches the list to the group that build() produced. From then on update() passes each
 * row's field name to the count function and gives the result to the row's AnimatedCount, which
 * uses formatDrinkCount for its text.
 */
#include "pane/drinkinventory.h"

#include "lib/gameglobal.h"
#include "lib/ui.h"

#include <algorithm>
#include <cmath>

namespace pane {

using platform::ReferencePoint;

namespace {

constexpr const char* kFrame = "data/ui/color_box/drink_stock_list.png";
constexpr double kTouchWidth = 100;
constexpr double kFrameMargin = 20; // on each side: the frame is 40 wider and 40 higher than the rows

} // namespace

// The limit is tested before rounding down, so 999.6 gives "x999" and 1000 gives "x999+". A
// negative count gives "x0".
std::string formatDrinkCount(double count) {
    if (count >= 1000) return "x999+";
    return "x" + std::to_string(static_cast<std::int64_t>(std::floor(std::max(0.0, count))));
}

DrinkInventory::DrinkInventory(lib::GameGlobal& gg, std::function<std::int64_t(const std::string&)> count)
    : rows{{{"STAMINADRINK", "staminaDrink", "EnergyDrink"},
            {"SPIRITDRINK", "spiritDrink", "SpiritDrink"},
            {"HPDRINK", "HPDrink", "HPDrink"},
            {"RAGEDRINK", "RageDrink", "RageDrink"}}},
      gg_(gg), count_(std::move(count)) {}

DrinkInventory::~DrinkInventory() {
    updater.cancel();
}

// Needs an object already owned by a shared_ptr, since the timer set up at the end relies on
// weak_from_this().
void DrinkInventory::build(std::function<void()> onTap) {
    auto& d = gg_.engine.display();
    auto content = d.newGroup();
    auto rowsGroup = d.newGroup(content.get());
    double widest = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Row& row = rows[i];
        row.group = d.newGroup(rowsGroup.get());
        row.group->setPosition(0, static_cast<double>(i) * (kRowHeight + kRowGap));
        // Gives the row a touch area at least 100 wide, even where the icon is missing or the text
        // is short.
        d.newRect(row.group.get(), 0, 0, kTouchWidth, kRowHeight)->setFillColor(lib::kTouchBlockerColor);
        double iconW = 0;
        if (auto path = gg_.UiInfo.icon(row.icon))
            if (auto icon = d.newImage(row.group.get(), *path); icon && icon->height() > 0) {
                // Scales the icon to the row height: one 60 wide and 80 high gets scale 0.5 and
                // takes 30, so the text starts at 40. Without an icon the text starts at 10.
                icon->setScale(kRowHeight / icon->height());
                lib::placeBox(*icon, ReferencePoint::TopLeft, 0, 0);
                iconW = icon->width() * icon->xScale();
            }
        // The first text is "x999+", the longest the formatter gives, so the width measured below
        // leaves room for later counts.
        row.text =
            d.newText(row.group.get(),
                      {.text = formatDrinkCount(1000), .font = platform::kSystemFontBold, .fontSize = 38});
        row.text->setReferencePoint(ReferencePoint::CenterLeft);
        row.text->setPosition(iconW + 10, kRowHeight / 2);
        widest = std::max(widest, row.group->contentWidth());
        row.count = std::make_unique<AnimatedCount>(gg_.engine.tweens(), row.text, formatDrinkCount, nullptr);
    }
    // Four rows of 40 and three gaps of 5 make 175, and the margins bring the frame to 215.
    const double rowsH = rows.size() * kRowHeight + (rows.size() - 1) * kRowGap;
    auto frame = lib::newGraphicFrame(gg_, widest + 2 * kFrameMargin, rowsH + 2 * kFrameMargin, kFrame, 154,
                                      304, 40, 40);
    // Index 0 puts the frame behind the rows, which were created first.
    content->insert(0, frame);
    rowsGroup->setPosition(kFrameMargin, kFrameMargin);
    button = lib::newButtonEx(gg_, std::move(content), {.onViewEvent = lib::ButtonViewEvent::NoEffect},
                              [onTap = std::move(onTap)](lib::ButtonEx&) {
                                  if (onTap) onTap();
                              });
    group = button->group;
    // Fills in the real counts now; the timer's first call comes a second later.
    update();
    // The timer holds a weak reference, so it does not itself keep the list alive.
    std::weak_ptr<DrinkInventory> weak = weak_from_this();
    updater = gg_.engine.timers().performWithDelay(
        kUpdateMs,
        [weak] {
            if (auto self = weak.lock()) self->update();
        },
        0);
}

void DrinkInventory::update() {
    for (auto& row : rows)
        row.count->set(static_cast<double>(count_ ? count_(row.field) : 0));
}

void DrinkInventory::closeSelf() {
    updater.cancel();
}

// An unknown name yields the first row, so a caller can't tell it from a match.
const DrinkInventory::Row& DrinkInventory::row(const std::string& name) const {
    for (const auto& r : rows)
        if (name == r.name) return r;
    return rows.front();
}

std::shared_ptr<DrinkInventory> newDrinkInventory(lib::GameGlobal& gg,
                                                  std::function<std::int64_t(const std::string&)> count,
                                                  std::function<void()> onTap) {
    auto list = std::make_shared<DrinkInventory>(gg, std::move(count));
    // Must come before the attach below, because group is null until build() has run.
    list->build(std::move(onTap));
    // The list lives as long as its group.
    list->group->attach(list);
    return list;
}

std::function<std::int64_t(const std::string&)> drinkCountOf(game::Game& game) {
    return [&game](const std::string& field) -> std::int64_t {
        const auto count = game.Player_GetPlayerStats(field);
        return count.is_number() ? count.get<std::int64_t>() : 0;
    };
}

} // namespace pane
