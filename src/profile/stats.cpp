/*
 * Shows the physical values as rows of icon, bar, name and number that share one scale. New lays
 * the rows out with empty numbers, and Update fills them from a values record, so a new box needs
 * an Update before it shows anything useful. The bars and number texts are kept by stat name, and
 * both methods walk the same list of names, which keeps the lookups in step. The window function
 * wraps such a box and returns both parts.
 */
#include "profile/stats.h"

#include "game/jsonfields.h"
#include "game/statnames.h"

#include <cmath>
#include <string>

namespace profile {

using nlohmann::json;
using platform::ReferencePoint;
namespace jf = game::jsonfields;

namespace {

constexpr double kRowsX = 20, kRowsY = 25, kRowGap = 4, kNumberRight = 220, kNameWidth = 150;

} // namespace

// A limit equal to a step stays on it: 200 gives 200, 201 gives 400 and 6000 gives 6000. With no
// limits at all the box uses 200.
double statsScale(double largestLimit) {
    for (double step : {200.0, 400.0, 800.0, 1500.0, 2500.0, 5000.0})
        if (step >= largestLimit) return step;
    return largestLimit;
}

std::shared_ptr<StatsBox> StatsBox::New(lib::GameGlobal& gg, json gymView) {
    auto& d = gg.engine.display();
    auto box = std::make_shared<StatsBox>();
    box->group = d.newGroup();
    box->group->attach(box);
    box->gym = std::move(gymView);
    if (auto frame = d.newImage(box->group.get(), kFrame)) {
        frame->setReferencePoint(ReferencePoint::TopLeft);
        frame->setPosition(0, 0);
    }
    double y = kRowsY;
    for (const auto name : game::PhysicalData) {
        const std::string stat(name);
        // The bar is placed by its top edge, the icon, name and number by the middle of the row.
        // The first row has its top at 25 and its middle at 37.5; the next top is 25 + 25 + 4 =
        // 54.
        const double mid = y + kBarHeight / 2;
        if (auto icon = d.newImage(box->group.get(), gg.UiInfo.icon(stat).value_or(""))) {
            icon->setScale(kBarHeight / std::max(1.0, icon->width()));
            icon->setPosition(kRowsX + kBarHeight / 2, mid);
        }
        auto bar = ValueBar::New(gg, stat, kBarWidth, kBarHeight);
        box->group->insert(bar->group);
        bar->group->setPosition(kRowsX + kBarHeight, y);
        box->bars[stat] = bar;
        auto label =
            d.newEmbossedText(box->group.get(), {.text = gg.Localizer.localize(stat), .fontSize = 20});
        if (label->width() > kNameWidth) label->setXScale(kNameWidth / label->width());
        lib::placeBox(*label, ReferencePoint::CenterLeft, kRowsX + kBarHeight + 4, mid);
        auto number = d.newEmbossedText(box->group.get(), {.text = "", .fontSize = 20});
        lib::placeBox(*number, ReferencePoint::CenterRight, kRowsX + kNumberRight, mid);
        // -1 differs from any value of zero or more, so the first Update writes the number even
        // when it is 0.
        box->textNumber[stat] = {number, -1};
        y += kBarHeight + kRowGap;
    }
    return box;
}

// Works in two passes, since the common scale depends on the largest limit of all the rows and
// must be known before the first bar is drawn.
void StatsBox::Update(const json& values) {
    double largest = 0;
    for (const auto name : game::PhysicalData)
        largest = std::max(largest, BarInputs::of(values, std::string(name)).limit);
    double scale = statsScale(largest);
    const json* gymMax = jf::find(gym, "max");
    for (const auto name : game::PhysicalData) {
        const std::string stat(name);
        // Without a colour maximum for the stat, 1 is passed.
        bars[stat]->update(values, scale, gymMax ? jf::numberOr(*gymMax, stat, 1) : 1);
        // Read after the bar's update, so the number follows the value the bar now holds.
        const double value = bars[stat]->current;
        auto& number = textNumber[stat];
        // The text is rewritten when the whole part changes: going from 41.2 to 41.9 leaves it
        // alone.
        if (const double shown = std::floor(value); shown != number.shown) {
            number.shown = shown;
            number.text->setText(std::to_string(jf::floorToInt(value)));
            // A new text can have another width, so its right edge is put back in the number
            // column.
            lib::placeBox(*number.text, ReferencePoint::CenterRight, kRowsX + kNumberRight, number.text->y());
        }
        // A value above the scale widens it for the bars below.
        scale = std::max(scale, value);
    }
}

// The caller needs the returned box as well as the window, because later values go in through the
// box's Update.
StatsWindow newStatsWindow(lib::GameGlobal& gg, json gymView, std::function<void()> onPressed) {
    auto box = StatsBox::New(gg, std::move(gymView));
    auto window = newTitledWindow(gg, box->group, "STATS", {20, 40, 110, 190},
                                  [onPressed = std::move(onPressed)](lib::CollapsibleWindow&) {
                                      if (onPressed) onPressed();
                                  });
    return {window, box};
}

} // namespace profile
