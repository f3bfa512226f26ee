/*
 * Supplies the parts the side screens share: dimmed background, title bar, footer and text lookup.
 * A screen calls titleBar while it is created and lays out its content from the bottom edge it
 * returns.
 */
#include "setting/sidescreen.h"

#include "lib/gameglobal.h"
#include "pane/shortcutmenu.h"
#include "platform/platform.h"

namespace setting {

void SideScreen::background(const std::string& shortName) {
    const auto path = gg.assets.background(shortName);
    if (!path) return;
    if (auto bg = lib::newFullScreenBGImage(gg, &view(), *path)) bg->setFillColor({128, 128, 128, 255});
}

double SideScreen::titleBar(const std::string& titleKey, const std::optional<std::string>& helpKey) {
    std::optional<lib::InfoAction> help;
    if (helpKey) help = lib::InfoAction{*helpKey};
    title_ = lib::newTitleLabel(gg, localize(titleKey), help);
    view().insert(title_->group);
    title_->group->setY(pane::headerBottom(gg));
    // Read after setY, because the bounds move with the group; earlier they would give the edge of
    // the unplaced title.
    return title_->group->contentBounds().yMax;
}

void SideScreen::makeFooter(std::optional<std::string> backScene) {
    pane::NewFooter_1(gg, *this, std::move(backScene));
}

void SideScreen::enableFooter(bool on) {
    // A screen that has made no footer may still call this.
    if (!footer) return;
    on ? footer->enableButtons(kFooterButtons) : footer->disableButtons(kFooterButtons);
}

std::string SideScreen::localize(const std::string& key) {
    return gg.Localizer.localize(key);
}

} // namespace setting
