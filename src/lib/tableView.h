#pragma once

// Touch lists. Every scrolling list of the game is a ListView made by one of two modules that share this
// interface and one gesture engine:
//
// - lib/tableView, the screen list: it lies in screen space between a top and a bottom margin; its rows
//   scroll with the finger, coast with momentum, stretch at half speed beyond their limits and snap back.
//   Rows off the screen are hidden (culled) before every frame is drawn, so they are neither drawn nor hit.
// - lib/tableView2 (tableView2.h), the clipped list: the same touch model, but the caller places the list in
//   a window of height `bottom` and masks it; rows outside the window are hidden (culled) on every tick of a
//   drag, of momentum and of a snap-back, so a long list draws only the rows in view. Its rows also forward
//   their touches to the content's `subtouch`, so a row can hold several tappable parts.
//
// Both build a long list in slices: a list of up to kRowsAtOnce rows is made whole at once, a longer one
// makes the rows of its first two screens (or windows) at once and then kRowsPerFrame rows a frame, each
// placed under the last, so that no frame stalls on a thousand rows. A screen list whose rows can be made
// again (`remake`) keeps the content of the rows near the screen only, so that a thousand rows hold about
// what a few screens of them hold.
//
// Each module keeps one active list. A touch on any row of a module's lists, and the momentum, always move
// that module's active list. A dialog that builds a list over a screen that has one pushes the active list
// before and pops it when it closes; screens with tabs activate the list of the tab shown.
//
//   auto list = lib::tableView2::newList(gg, {.data = rows, .callback = makeRow, .onRelease = onTap,
//                                             .bottom = 500});
//   window->insert(list->group); // the caller's masked group

#include "lib/console.h"
#include "platform/display.h"
#include "platform/handle.h"
#include "platform/tweens.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Platform;
}

namespace lib {

class GameGlobal;
class ListView;
class ListModule;

// Called on a tap on a row with the touch and the row's data item; the answer is the touch handler's.
using RowRelease = std::function<bool(const platform::TouchEvent& event, const nlohmann::json& item)>;

// What the row callback makes for one data item.
struct RowContent {
    std::shared_ptr<platform::DisplayObject> object;
    // Replaces the list's release callback for this row.
    RowRelease onRelease;
    // Shown while the row is pressed (the highlight); the caller makes it hidden.
    std::shared_ptr<platform::DisplayObject> over;
    // Hidden while the row is pressed (`default`).
    std::shared_ptr<platform::DisplayObject> defaultObject;
    // Clipped list only: receives every touch event of the row after the list has handled it.
    std::function<void(const platform::TouchEvent&)> subtouch;
};

using RowMaker = std::function<std::optional<RowContent>(const nlohmann::json& item, ListView& list)>;

struct ListOptions {
    // The items, an array; anything else gives an empty list.
    nlohmann::json data = nlohmann::json::array();
    // Makes the row content of an item, or nothing to leave the item out.
    RowMaker callback;
    RowRelease onRelease;
    // Screen list only: the resting position of the list's top edge; 20 when absent.
    std::optional<double> top;
    // Screen list: the margin up from the bottom of the screen, 48 when absent. Clipped list: the height of
    // the visible window, the content height when absent.
    std::optional<double> bottom;
    // Screen list only: the callback makes the same row for the same item every time and keeps nothing of
    // it, so a row more than two screens away gives its content up and has it made again within one.
    bool remake = false;
};

// One row: a group holding the row content as its first child and, while a notice is shown, the notice icon.
class ListItem {
public:
    static constexpr double kMoveMs = 200;

    std::shared_ptr<platform::Group> group;
    RowContent content;
    int id = 0; // the item's position in the data, from 1; items that made no row leave gaps
    nlohmann::json data;
    RowRelease onRelease;       // the content's own, else the list's
    double top = 0, bottom = 0; // screen list only: the list's margins
    std::weak_ptr<ListView> listView;
    bool enabled = true; // takes part in the layout and in touches
    platform::TweenHandle tween;
    std::optional<std::string> currentNotice;
    std::shared_ptr<platform::Group> notice;
    double realY = 0, realHeight = 0; // clipped list only: the layout position and the height at build
    platform::Bounds box;             // screen list only: the content's box in the row's coordinates
    double builtHeight = 0;           // the content's height when it was made, kept while it is given up

    // Tweens the row to y in 200 ms; a disabled row is hidden first.
    void setNewY(double y);
    // An enabled row becomes disabled, hidden and untouchable, its tween cancelled; answers whether it was
    // enabled.
    bool hide();
    // A disabled row becomes enabled and touchable again (and visible in the screen list; the clipped list
    // leaves that to its culling); answers whether it was disabled.
    bool show();
    // Shows the notice badge of the kind at the row's top-right corner: "LIMITEDTIME" or "UNLOCKED"; another
    // kind or none removes the badge. The kind shown already changes nothing.
    void putNotice(const std::optional<std::string>& kind);

    // The row's height for the layout: its content's, or the one it had while the content is given up.
    double contentHeight() const;
    // Whether the row holds its content (a remade list's rows far from the screen do not).
    bool holdsContent() const { return content.object != nullptr; }

private:
    friend class ListView;
    GameGlobal* gg_ = nullptr;
};

// A touch list; its group's children are the rows, in reverse data order.
class ListView : public std::enable_shared_from_this<ListView> {
public:
    enum class Kind { Screen, Clipped };
    static constexpr double kSnapMs = 400;
    // A list of up to this many rows is made whole at once.
    static constexpr int kRowsAtOnce = 30;
    // Every later frame's slice.
    static constexpr int kRowsPerFrame = 8;

    ListView(GameGlobal& gg, ListModule& module, Kind kind);
    virtual ~ListView();
    ListView(const ListView&) = delete;
    ListView& operator=(const ListView&) = delete;

    std::shared_ptr<platform::Group> group;
    double top = 0;              // screen list only
    double bottom = 0;           // screen list: the bottom margin; clipped list: the window's height
    double totalHeight = 0;      // clipped list only: the rows' heights as built; hiding rows keeps it
    platform::TweenHandle tween; // the running snap-back

    Kind kind() const { return kind_; }
    // The rows in data order; a long list gains its later rows over the frames after it was made.
    const std::vector<std::shared_ptr<ListItem>>& rows() const { return rows_; }
    // Every item has had its row made (or was left out).
    bool built() const { return !source_; }
    // Child i from 1, in reverse data order: when each of n items has a row, the k-th item is child n + 1 -
    // k. None outside.
    ListItem* child(int i) const;
    // hide and show of child i; false when there is no such child.
    bool hideItem(int i);
    bool showItem(int i);
    // Lays the enabled rows out again, one under the other, tweened when animated, and lets the momentum
    // bring the list back within its limits.
    void updatePositions(bool animated);
    // Stops the module's gesture and momentum, hides and removes every row and clears the module's active
    // list, whichever list was active.
    void cleanUp();
    // Cleans the list up, takes it off the screen and lets it go; nothing for none.
    static void drop(std::shared_ptr<ListView>& list);
    // Makes this list the module's active list.
    void activate();
    // Leaves the module without an active list, whichever list was active.
    void deactivate();

    // The engine's view of the list's geometry.
    // Whether a drag now moves at half the finger's speed.
    virtual bool beyondDragLimits() const = 0;
    // The limit the list snaps back to, when it lies beyond one.
    virtual std::optional<double> snapTarget() const = 0;
    // Runs while a drag or a snap-back is under way.
    virtual void moveCat() {}

    // Builds the rows, the first slice at once; the module's newList calls it.
    void build(const ListOptions& options);

protected:
    virtual void placeBuilt(ListItem& row, double y) = 0;
    virtual void finishBuild() = 0;
    // After a later slice's rows were placed.
    virtual void afterSlice() {}
    // The height the first slice fills.
    virtual double sliceHeight() const = 0;
    // Puts an enabled row at its place in the layout (enabled) or parks a disabled one (at 0).
    virtual void layOut(ListItem& row, double y, bool enabled, bool animated) = 0;
    virtual void afterLayout(bool animated) = 0;
    friend class ListItem;
    virtual void showRow(ListItem& row) = 0;
    // The callback of a list whose rows are made again, or none.
    const RowMaker& remaker() const { return remake_; }

    GameGlobal& gg_;
    ListModule& module_;

private:
    // Makes rows from the source until `enough` answers true or the items run out.
    void buildRows(const std::function<bool(int made)>& enough);
    void buildSlice();

    Kind kind_;
    RowMaker remake_;
    std::vector<std::shared_ptr<ListItem>> rows_;
    // The items still to make rows of, while a long list is being built.
    struct Source {
        ListOptions options;
        std::size_t next = 0; // the next item, from 0
        double y = 0;         // where its row goes
    };
    std::shared_ptr<Source> source_;
    platform::Subscription slices_;
};

// The state of one list module, shared by all its lists: the active list and its stack, the gesture and the
// momentum, and the four per-frame listeners that drive them.
class ListModule {
public:
    static constexpr double kTapTravel = 10;   // more than this is a drag
    static constexpr double kHighlightMs = 66; // a press shows its highlight after this
    static constexpr double kStopSpeed = 0.01; // px/ms
    static constexpr double kFriction = 0.9;   // per tick

    ListModule(platform::Platform& platform, const Console& console);
    ListModule(const ListModule&) = delete;
    ListModule& operator=(const ListModule&) = delete;

    // The active list (`currentTarget`), or none.
    std::shared_ptr<ListView> currentTarget() const { return current_.lock(); }
    void setCurrentTarget(const std::shared_ptr<ListView>& list) { current_ = list; }
    // Builds a list whose margins are set, keeps it alive with its group and makes it the active list: the
    // modules' newList.
    std::shared_ptr<ListView> adopt(std::shared_ptr<ListView> list, const ListOptions& options);
    // Pushes the active list, when there is one.
    void push();
    // Makes the most recently pushed list active again; with nothing pushed no list is active afterwards.
    void pop();

    // The rows' touch handler.
    bool onRowTouch(ListItem& row, const platform::TouchEvent& e);
    // Starts the momentum tick, unless it runs.
    void startScroll();
    // Stops all four listeners.
    void stop();
    // Runs the active list's culling pass, when it exists and is on the display.
    void moveCat();

    double velocity() const { return velocity_; } // px/ms
    bool scrolling() const { return scrollList_.active(); }
    bool dragging() const { return trackVelocity_.active(); }
    const Console& console() const { return console_; }

private:
    std::shared_ptr<ListView> liveTarget() const;
    void began(ListItem& row, const platform::TouchEvent& e);
    void moved(ListItem& row, ListView& list, const platform::TouchEvent& e);
    bool ended(ListItem& row, const platform::TouchEvent& e);
    bool isTap(const ListItem& row, const platform::TouchEvent& e) const;
    void scrollTick(double now);
    void sampleVelocity(double now);
    void highlightTick(double now);
    void snap(ListView& list, double limit);
    void startMoveCat();
    void takeBackHighlight();

    platform::Platform& platform_;
    const Console& console_;
    std::weak_ptr<ListView> current_;
    std::vector<std::weak_ptr<ListView>> stack_;
    double velocity_ = 0;
    double lastTime_ = 0; // of the last momentum tick
    struct Sample {
        double time, y;
    };
    std::optional<Sample> sample_;
    std::weak_ptr<platform::DisplayObject> highlightDefault_, highlightOver_;
    double pressTime_ = 0;
    double startPos_ = 0, prevPos_ = 0, delta_ = 0;
    // Once a touch has gone further than a tap may, it stays a drag even if it comes back.
    bool dragged_ = false;
    platform::Subscription moveCat_, scrollList_, showHighlight_, trackVelocity_;
};

namespace tableView {

// A screen list from the options; it becomes the module's active list. Its group is on top of the display
// until the caller moves it.
std::shared_ptr<ListView> newList(GameGlobal& gg, const ListOptions& options);
void push_currentTarget(GameGlobal& gg);
void pop_currentTarget(GameGlobal& gg);
std::shared_ptr<ListView> currentTarget(GameGlobal& gg);
// A screen's list when the screen is left: cleaned up, off the display and forgotten; none does nothing.
void dropList(std::shared_ptr<ListView>& list);

} // namespace tableView

} // namespace lib
