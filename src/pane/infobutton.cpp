/*
 * Makes a help image that runs an action when a press on it is released. New() rejects actions
 * with nothing to show or call, then creates the group and a HelpButton that the touch listener
 * keeps alive. The listener forwards touches to onTouch(), which calls run() for a completed
 * press.
 */
#include "pane/infobutton.h"

#include "lib/gameglobal.h"
#include "lib/tutorialdialog.h"

namespace pane::infobutton {

namespace {

using platform::TouchEvent;
using platform::TouchPhase;

class HelpButton {
public:
    HelpButton(lib::GameGlobal& gg, lib::InfoAction action) : gg_(gg), action_(std::move(action)) {}

    bool onTouch(platform::DisplayObject& button, const TouchEvent& e) {
        auto& input = gg_.engine.input();
        switch (e.phase) {
        case TouchPhase::Began:
            // Later events of this touch come here even outside the image, so the slide off and
            // the release are both seen.
            input.setFocus(button.shared_from_this(), e.id);
            focused_ = true;
            break;
        case TouchPhase::Moved:
            // Sliding back on does not set it again; a new press is needed.
            if (!button.contentBounds().contains({e.x, e.y})) focused_ = false;
            break;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled:
            if (input.focus(e.id) == &button) input.clearFocus(e.id);
            // The exchange clears the flag on a cancel too, so a release without its own press
            // does nothing.
            if (std::exchange(focused_, false) && e.phase == TouchPhase::Ended) run();
            break;
        }
        return true;
    }

private:
    void run() {
        gg_.toolkit.sounds().Play("menu");
        if (const auto* fn = std::get_if<std::function<void()>>(&action_)) {
            if (*fn) (*fn)();
        } else {
            lib::tutorialdialog::open(gg_, gg_.Localizer.localize(std::get<std::string>(action_)));
        }
    }

    lib::GameGlobal& gg_;
    lib::InfoAction action_;
    bool focused_ = false;
};

} // namespace

std::shared_ptr<platform::Group> New(lib::GameGlobal& gg, const lib::InfoAction& keyOrFunction) {
    if (const auto* key = std::get_if<std::string>(&keyOrFunction);
        key && gg.Localizer.localize(*key).empty())
        return nullptr;
    // An empty function would leave a button without effect, so none is made.
    if (const auto* fn = std::get_if<std::function<void()>>(&keyOrFunction); fn && !*fn) return nullptr;
    auto& d = gg.engine.display();
    auto group = d.newGroup();
    d.newImageRect(group.get(), "data/ui/help.png", 50, 50);
    auto state = std::make_shared<HelpButton>(gg, keyOrFunction);
    // The group owns this listener, so it captures a raw pointer; a shared one would make the
    // group keep itself alive.
    group->addTouchListener([state, g = group.get()](const TouchEvent& e) { return state->onTouch(*g, e); });
    return group;
}

} // namespace pane::infobutton
