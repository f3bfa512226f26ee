/*
 * Builds vertical lists of rows and moves them by touch. `newList` hands a list to
 * `ListModule::adopt`, which builds it through the caller's row callback and makes it the current
 * target; a long list gets its remaining rows frame by frame. A row's touch goes to `onRowTouch`,
 * which drags the current target. On release the sampled velocity drives `scrollTick` until
 * friction stops it or the list passes a limit and is snapped back. The list kind supplies limits,
 * layout and culling.
 */
#include "lib/tableView.h"

#include "lib/gameglobal.h"
#include "lib/ui.h"
#include "platform/platform.h"

#include <cmath>

namespace lib {

using platform::DisplayObject;
using platform::Group;
using platform::TouchEvent;
using platform::TouchPhase;

namespace {

// The clipped list hands every touch of a row on to the row's own parts.
void forwardSubtouch(const ListItem& row, const TouchEvent& e) {
    auto list = row.listView.lock();
    if (list && list->kind() == ListView::Kind::Clipped && row.content.subtouch) row.content.subtouch(e);
}

void setVisible(const std::weak_ptr<DisplayObject>& obj, bool visible) {
    if (auto o = obj.lock()) o->setVisible(visible);
}

} // namespace

// ---- ListItem ----

double ListItem::contentHeight() const {
    // A negative scale mirrors the content but still takes up room, hence the absolute value.
    // `builtHeight` stands in while the content is dropped, so the layout doesn't collapse.
    return content.object ? content.object->height() * std::abs(content.object->yScale()) : builtHeight;
}

void ListItem::setNewY(double y) {
    if (!enabled) group->setVisible(false);
    tween = gg_->engine.tweens().to(group, {.y = y}, {.time = kMoveMs});
}

// Returns whether the state changed. The rows below keep their places until `updatePositions`
// closes the gap.
bool ListItem::hide() {
    if (!enabled) return false;
    enabled = false;
    group->setVisible(false);
    tween.cancel();
    return true;
}

// The list decides when the row becomes visible, because an enabled row may lie off screen.
bool ListItem::show() {
    if (enabled) return false;
    enabled = true;
    if (auto list = listView.lock()) list->showRow(*this);
    return true;
}

void ListItem::putNotice(const std::optional<std::string>& kind) {
    if (kind == currentNotice) return;
    if (notice) notice->removeSelf();
    notice.reset();
    currentNotice = kind;
    if (!kind) return;
    // Measured before the badge is inserted, so that the badge does not widen the box whose corner
    // it is placed on.
    const auto box = group->localBox();
    notice = newNoticeBadge(*gg_, *kind);
    if (!notice) return;
    group->insert(notice);
    notice->setReferencePoint(platform::ReferencePoint::TopRight);
    notice->setPosition(box.xMax, box.yMin);
}

// ---- ListView ----

ListView::ListView(GameGlobal& gg, ListModule& module, Kind kind)
    : group(gg.engine.display().newGroup()), gg_(gg), module_(module), kind_(kind) {}

ListView::~ListView() = default;

void ListView::build(const ListOptions& o) {
    // Without usable data or a callback the list stays empty, but it is still put in its place.
    if (!o.data.is_array() || !o.callback) {
        finishBuild();
        return;
    }
    if (o.remake) remake_ = o.callback;
    source_ = std::make_shared<Source>(Source{.options = o});
    // A short list is made whole; a long one fills two screens (or windows) now and the rest later.
    const bool whole = o.data.size() <= static_cast<std::size_t>(kRowsAtOnce);
    const double fill = 2 * sliceHeight();
    // Asked before a row is made, so the row that crosses the fill height is still built. With
    // `whole` set the answer stays false and the data runs to its end.
    buildRows([&](int) { return !whole && source_ && source_->y >= fill; });
    finishBuild();
    // `buildRows` has cleared `source_` if it got through all the data, and then no frame listener
    // is needed.
    if (source_) slices_ = gg_.engine.onEnterFrame([this](double) { buildSlice(); });
}

void ListView::buildSlice() {
    if (!source_ || group->removed()) {
        source_.reset();
        slices_.cancel();
        return;
    }
    buildRows([](int made) { return made >= kRowsPerFrame; });
    afterSlice();
}

void ListView::buildRows(const std::function<bool(int made)>& enough) {
    // Keeps the list alive while row callbacks run. It needs a list already owned by a shared
    // pointer, so building cannot happen in a constructor.
    auto self = shared_from_this();
    // A row callback may clean the list up, which ends the build; the source lives on until the loop sees it.
    const auto src = source_;
    int made = 0;
    while (src && src == source_ && src->next < src->options.data.size() && !enough(made)) {
        // Advanced before the callback, which makes ids start at 1 and lets a refused item use up
        // its id: if the second of three items gives no content, the rows have ids 1 and 3.
        const nlohmann::json& item = src->options.data[src->next++];
        const int id = static_cast<int>(src->next);
        auto content = src->options.callback(item, *this);
        if (!content || !content->object || src != source_) continue;
        auto row = std::make_shared<ListItem>();
        row->gg_ = &gg_;
        row->group = gg_.engine.display().newGroup();
        row->group->insert(content->object);
        // Read before `content` is moved from. A handler of the row's own takes precedence over
        // the list's.
        row->onRelease = content->onRelease ? content->onRelease : src->options.onRelease;
        row->content = std::move(*content);
        row->builtHeight = row->contentHeight();
        row->id = id;
        row->data = item;
        row->top = top;
        row->bottom = bottom;
        row->listView = self;
        // The listener belongs to the group and the group to the row, so a strong pointer here
        // would keep both alive in a cycle.
        row->group->addTouchListener(
            [w = std::weak_ptr<ListItem>(row), &module = module_](const TouchEvent& e) {
                auto r = w.lock();
                return r && module.onRowTouch(*r, e);
            });
        // Each new row goes in before the earlier ones, so the group's child order is the reverse
        // of `rows_`.
        group->insert(0, row->group);
        placeBuilt(*row, src->y);
        src->y += row->contentHeight();
        rows_.push_back(std::move(row));
        ++made;
    }
    if (src && src == source_ && src->next >= src->options.data.size()) {
        source_.reset();
        slices_.cancel();
    }
}

// Counts from 1 starting at the last row, as the group's children do: of five rows, `child(1)` is
// `rows_[4]` and `child(5)` is `rows_[0]`. While rows are still being built, the same index moves
// on to newer rows.
ListItem* ListView::child(int i) const {
    const int n = static_cast<int>(rows_.size());
    if (i < 1 || i > n) return nullptr;
    return rows_[static_cast<std::size_t>(n - i)].get();
}

bool ListView::hideItem(int i) {
    auto* row = child(i);
    return row && row->hide();
}

bool ListView::showItem(int i) {
    auto* row = child(i);
    return row && row->show();
}

// Stacks the enabled rows and parks the disabled ones at 0, where they don't stretch the list's
// measured height. With heights 50, 60 and 70 and the second row disabled, the third goes to 50
// and rows still to come start at 120.
void ListView::updatePositions(bool animated) {
    double y = 0;
    for (const auto& row : rows_) {
        layOut(*row, row->enabled ? y : 0, row->enabled, animated);
        if (row->enabled) y += row->contentHeight();
    }
    if (source_) source_->y = y; // the rows still to come go under the enabled ones
    afterLayout(animated);
    // Without velocity this gives a single scroll tick, enough to snap the list back if its new
    // height left it outside its limits.
    module_.startScroll();
}

void ListView::drop(std::shared_ptr<ListView>& list) {
    if (!list) return;
    list->cleanUp();
    list->group->removeSelf();
    list = nullptr;
}

void ListView::cleanUp() {
    // Clearing the source first also ends a build whose row callback led here.
    source_.reset();
    slices_.cancel();
    module_.stop();
    for (const auto& row : rows_) {
        row->hide();
        row->group->removeSelf();
    }
    rows_.clear();
    module_.console().print("tableView cleanUp");
    module_.setCurrentTarget(nullptr);
}

void ListView::activate() {
    module_.setCurrentTarget(shared_from_this());
}

void ListView::deactivate() {
    module_.setCurrentTarget(nullptr);
}

// ---- the gesture engine ----

ListModule::ListModule(platform::Platform& platform, const Console& console)
    : platform_(platform), console_(console) {}

std::shared_ptr<ListView> ListModule::adopt(std::shared_ptr<ListView> list, const ListOptions& options) {
    list->group->attach(list);
    list->build(options);
    // Set after the build, so that a list created inside a row callback does not stay the current
    // target.
    current_ = list;
    return list;
}

void ListModule::push() {
    if (auto list = current_.lock()) stack_.push_back(list);
}

void ListModule::pop() {
    if (stack_.empty()) {
        current_.reset();
        return;
    }
    current_ = stack_.back();
    stack_.pop_back();
}

std::shared_ptr<ListView> ListModule::liveTarget() const {
    auto list = current_.lock();
    return list && !list->group->removed() ? list : nullptr;
}

void ListModule::stop() {
    moveCat_.cancel();
    scrollList_.cancel();
    showHighlight_.cancel();
    trackVelocity_.cancel();
}

bool ListModule::onRowTouch(ListItem& row, const TouchEvent& e) {
    // Touches act on the current target even if the row belongs to another list.
    auto list = liveTarget();
    if (!list) return false;
    auto keep = row.group; // a release callback may drop the row
    if (e.phase == TouchPhase::Began) {
        if (!row.enabled) return false;
        began(row, e);
        return true;
    }
    // A finger whose focus is not on this row is swallowed without effect.
    if (platform_.input().focus(e.id) != row.group.get()) return true;
    if (e.phase == TouchPhase::Moved) {
        moved(row, *list, e);
        return true;
    }
    return ended(row, e);
}

// Puts the finger in charge: the snap tween and the scroll are stopped so the list can be caught
// in motion, and the last gesture's state is cleared. A leftover `sample_` would give a velocity
// measured across the pause between two touches.
void ListModule::began(ListItem& row, const TouchEvent& e) {
    auto& frames = platform_;
    frames.input().setFocus(row.group, e.id);
    startPos_ = prevPos_ = e.y;
    dragged_ = false;
    delta_ = 0;
    velocity_ = 0;
    sample_.reset();
    if (auto list = liveTarget()) list->tween.cancel();
    scrollList_.cancel();
    takeBackHighlight();
    startMoveCat();
    if (!trackVelocity_) trackVelocity_ = frames.onEnterFrame([this](double now) { sampleVelocity(now); });
    if (row.content.over) {
        highlightDefault_ = row.content.defaultObject;
        highlightOver_ = row.content.over;
        pressTime_ = e.time;
        showHighlight_ = frames.onEnterFrame([this](double now) { highlightTick(now); });
    }
    forwardSubtouch(row, e);
}

void ListModule::moved(ListItem& row, ListView& list, const TouchEvent& e) {
    const bool far = std::abs(e.y - startPos_) > kTapTravel;
    if (!touchInside(*row.group, e) || far) takeBackHighlight();
    // Sticks for the rest of the gesture, so dragging away and back to the start is no tap.
    dragged_ = dragged_ || far;
    delta_ = e.y - prevPos_;
    prevPos_ = e.y;
    // Beyond the limits the list follows at half speed: 20 units of finger travel move it by 10.
    list.group->setY(list.group->y() + (list.beyondDragLimits() ? delta_ / 2 : delta_));
    forwardSubtouch(row, e);
}

bool ListModule::isTap(const ListItem& row, const TouchEvent& e) const {
    return row.enabled && !dragged_ && touchInside(*row.group, e) && std::abs(e.y - startPos_) < kTapTravel;
}

bool ListModule::ended(ListItem& row, const TouchEvent& e) {
    moveCat_.cancel();
    trackVelocity_.cancel();
    // The last sampled velocity carries on from here. This runs for a tap too, since a list caught
    // halfway back to its limit still has to snap.
    startScroll();
    // Overrides the time `startScroll` has just taken, so the first tick covers the span since the
    // release event.
    lastTime_ = e.time;
    bool handled = true;
    if (isTap(row, e)) {
        velocity_ = 0;
        // False when there is no handler or it declines, which leaves the touch unhandled.
        handled = row.onRelease && row.onRelease(e, row.data);
        forwardSubtouch(row, e);
    }
    platform_.input().clearFocus(e.id);
    takeBackHighlight();
    return handled;
}

// Also called when nothing is highlighted; the weak pointers are then empty or expired and nothing
// happens.
void ListModule::takeBackHighlight() {
    showHighlight_.cancel();
    setVisible(highlightDefault_, true);
    setVisible(highlightOver_, false);
    highlightDefault_.reset();
    highlightOver_.reset();
}

void ListModule::highlightTick(double now) {
    // The delay keeps a row from flashing when the touch turns into a drag at once, because
    // `moved` cancels this listener.
    if (now - pressTime_ <= kHighlightMs) return;
    setVisible(highlightDefault_, false);
    setVisible(highlightOver_, true);
    showHighlight_.cancel();
}

// Velocity is in units per millisecond: from y 100 to 68 within 16 ms gives -2. A frame in which
// the list did not move keeps the previous value, so a frame without a touch event does not wipe
// out the speed.
void ListModule::sampleVelocity(double now) {
    auto list = current_.lock();
    if (!list) return;
    const double y = list->group->y();
    if (sample_) {
        const double elapsed = now - sample_->time;
        if (elapsed == 0)
            velocity_ = 0;
        else if (y != sample_->y)
            velocity_ = (y - sample_->y) / elapsed;
    }
    sample_ = Sample{now, y};
}

void ListModule::startScroll() {
    if (scrollList_) return;
    // A tick started by a re-layout counts from now, not from the last touch.
    lastTime_ = platform_.clock().nowMs();
    scrollList_ = platform_.onEnterFrame([this](double now) { scrollTick(now); });
}

void ListModule::scrollTick(double now) {
    const double elapsed = now - lastTime_;
    lastTime_ = now;
    bool stopAfter = false;
    // A slow list gets one last pass with velocity 0, which still rounds its position, culls and
    // checks the limits.
    if (std::abs(velocity_) < kStopSpeed) {
        velocity_ = 0;
        stopAfter = true;
    }
    velocity_ *= kFriction;
    if (auto list = liveTarget()) {
        auto& g = *list->group;
        g.setY(std::floor(g.y() + velocity_ * elapsed));
        list->moveCat();
        if (auto limit = list->snapTarget()) snap(*list, *limit);
    }
    if (stopAfter) scrollList_.cancel();
}

// The scroll is stopped so that it does not work against the tween. Its ticks also did the
// culling, so the `moveCat` listener has to take over.
void ListModule::snap(ListView& list, double limit) {
    velocity_ = 0;
    scrollList_.cancel();
    startMoveCat();
    // Once the list rests, one more pass culls it where it stopped and the listener is no longer needed.
    list.tween = platform_.tweens().to(
        list.group, {.y = limit},
        {.time = ListView::kSnapMs, .easing = platform::easing::outQuad, .onComplete = [this] {
             moveCat();
             // An active velocity tracker means a finger is down, and the drag still needs the
             // culling.
             if (!trackVelocity_) moveCat_.cancel();
         }});
}

void ListModule::startMoveCat() {
    if (!moveCat_) moveCat_ = platform_.onEnterFrame([this](double) { moveCat(); });
}

void ListModule::moveCat() {
    if (auto list = liveTarget()) list->moveCat();
}

// ---- the screen list ----

namespace {

class ScreenList final : public ListView {
public:
    ScreenList(GameGlobal& gg, ListModule& module) : ListView(gg, module, Kind::Screen) {
        // Runs even without a touch, because the list can also be moved or shown by the groups it
        // lies in.
        culling_ = gg.engine.onEnterFrame([this](double now) { cull(now); });
    }

    // If the content height were 1000, rows of 1500 with a bottom of 48 would give a lower drag
    // limit of -548. With a band of 40 the snap limit is -508, and a list of 300 rests at `top`.
    bool beyondDragLimits() const override {
        const double y = group->y();
        return y > top || y < platform::Display::kContentHeight - rowsHeight() - bottom;
    }

    // The lower limit counts the letterbox band below the content area and never lies above the top.
    std::optional<double> snapTarget() const override {
        const double y = group->y();
        const double lower = std::min(top, platform::Display::kContentHeight +
                                               gg_.engine.display().bandHeight() - bottom - rowsHeight());
        if (y > top) return top;
        if (y < lower) return lower;
        return std::nullopt;
    }

    void moveCat() override { cull(gg_.engine.clock().nowMs()); }

protected:
    void placeBuilt(ListItem& row, double y) override {
        const auto& content = *row.content.object;
        // The content's bounds in the row group's coordinates, kept so that culling can go on
        // after the content is dropped.
        row.box = content.localTransform().mapBounds(content.localBox());
        row.group->setPosition(0, y);
        recull_ = true;
    }
    void finishBuild() override {
        group->setY(top);
        moveCat();
    }
    void afterSlice() override { moveCat(); }
    double sliceHeight() const override { return gg_.engine.display().actualContentHeight(); }
    void layOut(ListItem& row, double y, bool enabled, bool animated) override {
        if (enabled && animated)
            row.setNewY(y);
        else
            row.group->setY(y);
    }
    void afterLayout(bool animated) override {
        recull_ = true;
        // Rows on their way to a new place are culled where they are on every frame until they arrive.
        if (animated) movingUntil_ = gg_.engine.clock().nowMs() + ListItem::kMoveMs + platform::kFrameMs;
    }
    void showRow(ListItem& row) override {
        row.group->setVisible(true);
        recull_ = true;
    }

private:
    // The group's height from the rows' boxes as built, without a walk through every object of every row.
    double rowsHeight() const {
        // Starts without a box, so that the origin is not counted in. Disabled rows do count, at
        // the place where they were last laid out.
        std::optional<platform::Bounds> all;
        for (const auto& row : rows()) {
            const platform::Bounds b = row->group->localTransform().mapBounds(row->box);
            all = all ? all->united(b) : b;
        }
        return all ? all->height() : 0;
    }

    // Only the enabled rows that reach into the screen are shown. The pass is skipped while neither the
    // list, the screen nor a row moved.
    void cull(double now) {
        // Leaves `recull_` as it is, so a pass asked for while the list is hidden is made once it
        // shows.
        if (group->removed() || !group->isVisibleOnStage()) return;
        const auto& d = gg_.engine.display();
        const platform::Affine m = group->contentTransform();
        const Window window{m, d.screenOriginY(), d.screenOriginY() + d.actualContentHeight()};
        if (!recull_ && now > movingUntil_ && window == lastWindow_) return;
        recull_ = false;
        lastWindow_ = window;
        for (const auto& row : rows()) {
            const platform::Bounds b = (m * row->group->localTransform()).mapBounds(row->box);
            // Comes before the check for enabled rows, since hidden ones have to give up their
            // content too.
            if (remaker()) holdContentNear(*row, b, window.top, window.bottom);
            if (!row->enabled) continue;
            row->group->setVisible(b.yMax > window.top && b.yMin < window.bottom);
        }
    }

    // Rows less than a screen away from the screen hold their content; those more than two screens away,
    // and hidden ones, give it up. The gap keeps a row that moves to and fro at the edge from being made
    // again on every frame.
    void holdContentNear(ListItem& row, const platform::Bounds& b, double top, double bottom) {
        // For a screen from 0 to 1000, a row is given content once it reaches between -1000 and
        // 2000 and loses it when wholly above -2000 or below 3000. In between it stays as it is.
        const double screen = bottom - top;
        const bool near = b.yMax > top - screen && b.yMin < bottom + screen;
        const bool far = b.yMax < top - 2 * screen || b.yMin > bottom + 2 * screen;
        if (row.enabled && near && !row.holdsContent())
            remakeContent(row);
        else if ((!row.enabled || far) && row.holdsContent())
            dropContent(row);
    }

    void dropContent(ListItem& row) {
        // Saved while the object still exists, since `contentHeight` reads it.
        row.builtHeight = row.contentHeight();
        row.content.object->removeSelf();
        row.content = {};
    }

    // Calls the row callback again with the same data, so it must be repeatable and must not clean
    // the list up while `cull` walks the rows. If it gives nothing, the row stays empty and a
    // later pass tries again.
    void remakeContent(ListItem& row) {
        auto content = remaker()(row.data, *this);
        if (!content || !content->object) return;
        // Put in first, so that a notice badge already in the group stays above it.
        row.group->insert(0, content->object);
        row.content = std::move(*content);
        const auto& object = *row.content.object;
        row.box = object.localTransform().mapBounds(object.localBox());
    }

    struct Window {
        platform::Affine m;
        double top = 0, bottom = 0;
        bool operator==(const Window& o) const {
            return m.a == o.m.a && m.b == o.m.b && m.c == o.m.c && m.d == o.m.d && m.tx == o.m.tx &&
                   m.ty == o.m.ty && top == o.top && bottom == o.bottom;
        }
    };
    Window lastWindow_;
    bool recull_ = true;
    double movingUntil_ = 0;
    platform::Subscription culling_;
};

} // namespace

namespace tableView {

std::shared_ptr<ListView> newList(GameGlobal& gg, const ListOptions& options) {
    auto& module = gg.toolkit.tableView;
    auto list = std::make_shared<ScreenList>(gg, module);
    // Both margins must be set before `adopt`, because the build copies them into the rows and
    // places the group at `top`.
    list->top = options.top.value_or(20);
    list->bottom = options.bottom.value_or(48);
    return module.adopt(list, options);
}

void dropList(std::shared_ptr<ListView>& list) {
    if (!list) return;
    list->cleanUp();
    list->group->removeSelf();
    list.reset();
}

// To be called before a second list is opened over the first, since `newList` replaces the current
// target; `pop_currentTarget` brings the first back.
void push_currentTarget(GameGlobal& gg) {
    gg.toolkit.tableView.push();
}

void pop_currentTarget(GameGlobal& gg) {
    gg.toolkit.tableView.pop();
}

std::shared_ptr<ListView> currentTarget(GameGlobal& gg) {
    return gg.toolkit.tableView.currentTarget();
}

} // namespace tableView

} // namespace lib
