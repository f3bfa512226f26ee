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
    return content.object ? content.object->height() * std::abs(content.object->yScale()) : 0;
}

void ListItem::setNewY(double y) {
    if (!enabled) group->setVisible(false);
    tween = gg_->engine.tweens().to(group, {.y = y}, {.time = kMoveMs});
}

bool ListItem::hide() {
    if (!enabled) return false;
    enabled = false;
    group->setVisible(false);
    tween.cancel();
    return true;
}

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
    if (!o.data.is_array() || !o.callback) {
        finishBuild();
        return;
    }
    auto self = shared_from_this();
    double y = 0;
    int id = 0;
    for (const auto& item : o.data) {
        ++id;
        auto content = o.callback(item, *this);
        if (!content || !content->object) continue;
        auto row = std::make_shared<ListItem>();
        row->gg_ = &gg_;
        row->group = gg_.engine.display().newGroup();
        row->group->insert(content->object);
        row->onRelease = content->onRelease ? content->onRelease : o.onRelease;
        row->content = std::move(*content);
        row->id = id;
        row->data = item;
        row->top = top;
        row->bottom = bottom;
        row->listView = self;
        row->group->addTouchListener(
            [w = std::weak_ptr<ListItem>(row), &module = module_](const TouchEvent& e) {
                auto r = w.lock();
                return r && module.onRowTouch(*r, e);
            });
        group->insert(0, row->group);
        placeBuilt(*row, y);
        y += row->contentHeight();
        rows_.push_back(std::move(row));
    }
    finishBuild();
}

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

void ListView::updatePositions(bool animated) {
    double y = 0;
    for (const auto& row : rows_) {
        layOut(*row, row->enabled ? y : 0, row->enabled, animated);
        if (row->enabled) y += row->contentHeight();
    }
    afterLayout(animated);
    module_.startScroll();
}

void ListView::drop(std::shared_ptr<ListView>& list) {
    if (!list) return;
    list->cleanUp();
    list->group->removeSelf();
    list = nullptr;
}

void ListView::cleanUp() {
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
    auto list = liveTarget();
    if (!list) return false;
    auto keep = row.group; // a release callback may drop the row
    if (e.phase == TouchPhase::Began) {
        if (!row.enabled) return false;
        began(row, e);
        return true;
    }
    if (platform_.input().focus(e.id) != row.group.get()) return true;
    if (e.phase == TouchPhase::Moved) {
        moved(row, *list, e);
        return true;
    }
    return ended(row, e);
}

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
    dragged_ = dragged_ || far;
    delta_ = e.y - prevPos_;
    prevPos_ = e.y;
    list.group->setY(list.group->y() + (list.beyondDragLimits() ? delta_ / 2 : delta_));
    forwardSubtouch(row, e);
}

bool ListModule::isTap(const ListItem& row, const TouchEvent& e) const {
    return row.enabled && !dragged_ && touchInside(*row.group, e) && std::abs(e.y - startPos_) < kTapTravel;
}

bool ListModule::ended(ListItem& row, const TouchEvent& e) {
    moveCat_.cancel();
    trackVelocity_.cancel();
    startScroll();
    lastTime_ = e.time;
    bool handled = true;
    if (isTap(row, e)) {
        velocity_ = 0;
        handled = row.onRelease && row.onRelease(e, row.data);
        forwardSubtouch(row, e);
    }
    platform_.input().clearFocus(e.id);
    takeBackHighlight();
    return handled;
}

void ListModule::takeBackHighlight() {
    showHighlight_.cancel();
    setVisible(highlightDefault_, true);
    setVisible(highlightOver_, false);
    highlightDefault_.reset();
    highlightOver_.reset();
}

void ListModule::highlightTick(double now) {
    if (now - pressTime_ <= kHighlightMs) return;
    setVisible(highlightDefault_, false);
    setVisible(highlightOver_, true);
    showHighlight_.cancel();
}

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

void ListModule::snap(ListView& list, double limit) {
    velocity_ = 0;
    scrollList_.cancel();
    startMoveCat();
    // Once the list rests, one more pass culls it where it stopped and the listener is no longer needed.
    list.tween = platform_.tweens().to(
        list.group, {.y = limit},
        {.time = ListView::kSnapMs, .easing = platform::easing::outQuad, .onComplete = [this] {
             moveCat();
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
    ScreenList(GameGlobal& gg, ListModule& module) : ListView(gg, module, Kind::Screen) {}

    bool beyondDragLimits() const override {
        const double y = group->y();
        return y > top || y < platform::Display::kContentHeight - group->height() - bottom;
    }

    // The lower limit counts the letterbox band below the content area and never lies above the top.
    std::optional<double> snapTarget() const override {
        const double y = group->y();
        const double lower = std::min(top, platform::Display::kContentHeight +
                                               gg_.engine.display().bandHeight() - bottom - group->height());
        if (y > top) return top;
        if (y < lower) return lower;
        return std::nullopt;
    }

protected:
    void placeBuilt(ListItem& row, double y) override { row.group->setPosition(0, y); }
    void finishBuild() override { group->setY(top); }
    void layOut(ListItem& row, double y, bool enabled, bool animated) override {
        if (enabled && animated)
            row.setNewY(y);
        else
            row.group->setY(y);
    }
    void afterLayout(bool) override {}
    void showRow(ListItem& row) override { row.group->setVisible(true); }
};

} // namespace

namespace tableView {

std::shared_ptr<ListView> newList(GameGlobal& gg, const ListOptions& options) {
    auto& module = gg.toolkit.tableView;
    auto list = std::make_shared<ScreenList>(gg, module);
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
