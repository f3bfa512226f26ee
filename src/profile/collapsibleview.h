#pragma once

// A fighter view in a collapsible window whose tab reads a localised title: holding the view collapses it
// into the tab, a tap on the tab opens it again, and a short tap on the open view goes to the caller.

#include "lib/gameglobal.h"
#include "lib/ui.h"

#include <functional>
#include <memory>
#include <string>

namespace profile {

// The window around the content; its tab is the title (size 32) on a plate 40 high and 32 wider than it.
std::shared_ptr<lib::CollapsibleWindow>
newTitledWindow(lib::GameGlobal& gg, std::shared_ptr<platform::DisplayObject> content,
                const std::string& titleKey, platform::Color plate,
                std::function<void(lib::CollapsibleWindow&)> onPressed);

// The view and its window; updates reach the view only while the window is open, so a collapsed view keeps
// its drawing until it is opened and updated again.
template <class View>
struct CollapsibleView {
    std::shared_ptr<lib::CollapsibleWindow> window;
    std::shared_ptr<View> graph;

    template <class Values>
    void Update(const Values& values) {
        if (!window->IsCollapsed()) graph->Update(values);
    }
};

} // namespace profile
