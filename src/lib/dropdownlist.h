#pragma once

// A box that shows the chosen text and, when pressed, opens a list of all texts below its right edge. The
// open list lies above everything on the display, yet it belongs to its box: it closes when the box is
// removed or hidden (with its screen, for instance) and when a scene change begins.
//
//   auto filter = lib::dropdownlist::New(gg, 260, {"All", "Battles", "Friends"}, onChange);
//   view.insert(filter->group);

#include "platform/display.h"
#include "platform/handle.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lib {

class GameGlobal;

class DropDownList : public std::enable_shared_from_this<DropDownList> {
public:
    static constexpr double kRowHeight = 40;
    static constexpr double kFontSize = 30;
    static constexpr platform::Color kWhite{255, 255, 255, 255};
    static constexpr platform::Color kBlack{0, 0, 0, 255};
    static constexpr platform::Color kMarked{0, 0, 200, 255};

    using ChangeFn = std::function<void(const std::string& text)>;

    DropDownList(GameGlobal& gg, double width, std::vector<std::string> texts, ChangeFn onChange);
    DropDownList(const DropDownList&) = delete;
    DropDownList& operator=(const DropDownList&) = delete;

    std::shared_ptr<platform::Group> group;
    // White, `width` by 40, its left edge at the origin, centred on it vertically.
    std::shared_ptr<platform::Rect> base;
    std::vector<std::string> texts;
    int currentIndex = 0; // the chosen text, from 1; 0 while there is none
    // Right-aligned at the right edge of base.
    std::shared_ptr<platform::Text> currentText;

    // The open list, or none.
    const std::shared_ptr<platform::Group>& list() const { return open_->list; }
    // The entry of the open list marked under the finger, from 1; 0 while none is.
    int listIndex() const { return open_->marked; }
    // Shows texts[i] (from 1), closes the open list and tells onChange. Outside the texts nothing happens.
    void selected(int i);
    // The chosen text, none when there are no texts.
    std::optional<std::string> getSelection() const;
    // Removes the open list, if any.
    void closeSelf();

private:
    // Shared with the box's removal callback, which may run after the box's object has gone.
    struct Open {
        std::shared_ptr<platform::Group> list;
        std::vector<std::shared_ptr<platform::Rect>> rows;
        int marked = 0;
        double width = 0;
    };
    bool onBoxTouch(const platform::TouchEvent& e);
    bool onListTouch(const platform::TouchEvent& e);
    void open();
    // The entry of the open list under the point, from 1; 0 when none.
    int entryAt(const platform::TouchEvent& e) const;
    void mark(int i);
    // Whether the box still stands where its list was opened.
    bool ownerShown() const;

    GameGlobal& gg_;
    double width_;
    ChangeFn onChange_;
    bool pressed_ = false;
    std::shared_ptr<Open> open_ = std::make_shared<Open>();
    platform::Subscription watch_;
};

namespace dropdownlist {

// The box on top of the display (the caller moves its group where it belongs). The first text is chosen at
// once, so onChange hears it before any touch.
std::shared_ptr<DropDownList> New(GameGlobal& gg, double width, std::vector<std::string> texts,
                                  DropDownList::ChangeFn onChange);

} // namespace dropdownlist

} // namespace lib
