/*
 * Builds the icon group for a blow and runs its glow. The charge sets the glow's opacity until the
 * flash starts; from then on two tweens own the glow, and they move only when update() is called.
 */
#include "battle/skillicon.h"

#include "lib/gameglobal.h"
#include "lib/ui.h"
#include "platform/display.h"

#include <cmath>

namespace battle {

SkillIcon::SkillIcon(lib::GameGlobal& gg, const std::string& skill, std::optional<double> value, bool player)
    : player_(player) {
    auto& d = gg.engine.display();
    group = d.newGroup();
    const auto path = gg.UiInfo.icon(skill);
    auto image = path ? d.newImage(group.get(), *path) : nullptr;
    if (image && image->width() > 0) {
        // Scales by width alone: an image 200 wide gets 0.5. The glow is the same image tinted red
        // and takes the same scale, so it covers the icon exactly.
        image->setScale(kSize / image->width());
        image->setPosition(0, 0);
        icon = image;
        glow = d.newImage(group.get(), *path);
        glow->setScale(image->xScale());
        glow->setPosition(0, 0);
        glow->setFillColor({255, 0, 0, 255});
        glow->setAlpha(0.01);
    } else {
        if (image) image->removeSelf();
        auto square = d.newRect(group.get(), -kSize / 2, -kSize / 2, kSize, kSize);
        square->setFillColor({0, 0, 0, 255});
        icon = square;
        // Without an icon the value is dropped too, so the black square has no number.
        value.reset();
    }
    if (!value) return;
    // The value is rounded down, so 12.7 shows as 12.
    number =
        d.newEmbossedText(group.get(), {.text = std::to_string(static_cast<long long>(std::floor(*value))),
                                        .font = platform::kSystemFontBold,
                                        .fontSize = 64,
                                        .color = {255, 160, 160, 255}});
    const double w = icon->contentWidth();
    lib::placeBox(*number,
                  player ? platform::ReferencePoint::BottomLeft : platform::ReferencePoint::BottomRight,
                  (player ? 0.4 : -0.4) * w, 0.6 * w);
}

void SkillIcon::setAlpha(double alpha) {
    if (glow && !flashed_) glow->setAlpha(alpha);
}

// flashed_ is set first, so later setAlpha calls cannot disturb the fade. Each tween takes a start
// and a change: a scale of 0.5 changes by 3 * 0.5 and ends at 2.
void SkillIcon::fadeOut() {
    if (!canFadeOut()) return;
    flashed_ = true;
    auto g = glow;
    g->setAlpha(1);
    const double from = g->xScale();
    flash_.add(FrameTween::to({{1, -1, [g](double a) { g->setAlpha(a); }}},
                              {.time = 200, .transition = {}, .onComplete = {}}));
    flash_.add(FrameTween::to({{from, 3 * from, [g](double s) { g->setScale(s); }}},
                              {.time = 400, .transition = {}, .onComplete = {}}));
}

// The tweens are cancelled before the glow goes, so none of them writes to it afterwards.
void SkillIcon::offFader() {
    flash_.cancelAll();
    if (glow) glow->removeSelf();
    glow.reset();
}

void SkillIcon::update(double dtMs) {
    flash_.update(dtMs);
}

// Relies on the ReferencePoint values running row by row, three to a row. For a right-hand corner
// col is 2: an icon box from -50 to 50 placed at x = 400 puts the group at 400 - (-50 + 100) =
// 350.
void SkillIcon::place(platform::ReferencePoint corner, double x, double y) {
    const platform::Bounds box = lib::shownBox(*icon);
    const int col = static_cast<int>(corner) % 3, row = static_cast<int>(corner) / 3;
    group->setPosition(x - (box.xMin + box.width() * col / 2), y - (box.yMin + box.height() * row / 2));
}

} // namespace battle
