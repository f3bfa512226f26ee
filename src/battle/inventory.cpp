/*
 * Builds a strip with two icon and number slots and keeps the numbers in step with a stock lookup
 * supplied by the owner. Nothing here listens for changes: after the first reading in the
 * constructor, the counts move only when update is called.
 */
#include "battle/inventory.h"

#include "lib/gameglobal.h"
#include "platform/display.h"

namespace battle {

namespace {

constexpr double kHeight = 30;

// The text sits at a fixed offset from x, so a missing icon leaves a gap but the count still shows
// in its usual place.
std::shared_ptr<platform::Text> drinkSlot(lib::GameGlobal& gg, platform::Group& parent, const char* icon,
                                          double x) {
    auto& d = gg.engine.display();
    if (auto path = gg.UiInfo.icon(icon))
        if (auto image = d.newImage(&parent, *path); image && image->height() > 0) {
            // Fits the icon to the strip's height, a 60 pixel image getting 0.5; the height check
            // above keeps this from dividing by 0.
            image->setScale(kHeight / image->height());
            image->setReferencePoint(platform::ReferencePoint::TopLeft);
            image->setPosition(x, 0);
        }
    auto text = d.newText(&parent, {.text = "", .fontSize = kHeight});
    text->setReferencePoint(platform::ReferencePoint::CenterLeft);
    text->setPosition(x + 30, kHeight / 2);
    return text;
}

// shown starts at -1 in the class, so a first count of 0 is still written as "x0".
void show(platform::Text& text, std::int64_t& shown, std::int64_t count) {
    if (count == shown) return;
    shown = count;
    text.setText("x" + std::to_string(count));
}

} // namespace

Inventory::Inventory(lib::GameGlobal& gg, std::function<std::int64_t(const std::string&)> count)
    : count_(std::move(count)) {
    auto& d = gg.engine.display();
    group = d.newGroup();
    auto strip = d.newRect(group.get(), -10, 0, 220, kHeight);
    strip->setFillColor({0, 0, 0, 255});
    strip->setAlpha(0.5);
    rageText_ = drinkSlot(gg, *group, "RageDrink", 0);
    hpText_ = drinkSlot(gg, *group, "HPDrink", 100);
    // Must come after both slots are made, since update writes to their texts.
    update();
}

void Inventory::update() {
    show(*rageText_, rageDrinkCount, count_("RageDrink"));
    show(*hpText_, hpDrinkCount, count_("HPDrink"));
}

} // namespace battle
