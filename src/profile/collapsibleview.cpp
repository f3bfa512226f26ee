/*
 * Wraps a view in a collapsible window, building the tab from a localised title and passing
 * presses on to the caller.
 */
#include "profile/collapsibleview.h"

namespace profile {

std::shared_ptr<lib::CollapsibleWindow>
newTitledWindow(lib::GameGlobal& gg, std::shared_ptr<platform::DisplayObject> content,
                const std::string& titleKey, platform::Color plate,
                std::function<void(lib::CollapsibleWindow&)> onPressed) {
    auto& d = gg.engine.display();
    auto tab = d.newGroup();
    auto title = d.newText(nullptr, {.text = gg.Localizer.localize(titleKey), .fontSize = 32});
    // A title 100 wide gives a plate of 132 with the title's middle at 66.
    const double w = title->width() + 32, h = 40;
    d.newRect(tab.get(), 0, 0, w, h)->setFillColor(plate);
    tab->insert(title);
    title->setPosition(w / 2, h / 2);
    return lib::newCollapsibleWindow(
        gg, std::move(content), tab, {.alphaWhenCollapsed = 0.7, .bEnableTouchToCollapse = true},
        [onPressed = std::move(onPressed)](lib::CollapsibleWindow& window, const std::string& phase) {
            // Other phases are ignored, and an empty onPressed is allowed.
            if (phase == "onPressed" && onPressed) onPressed(window);
        });
}

} // namespace profile
