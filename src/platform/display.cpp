/*
 * Keeps the tree of objects on the screen: groups hold their children from back to front, and the
 * Display makes objects, maps between screen and content, and finds what lies under a touch.
 * Points go up the tree through each object's local transform and down through its inverse. Groups
 * share ownership of their children, which point back with a raw parent_, so insert(), detach()
 * and the group's destructor keep both sides in step. Removal is final: a removed object takes no
 * listeners and cannot be inserted again.
 */
#include "platform/display.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace platform {

// ---- DisplayObject ----

DisplayObject::DisplayObject(Kind kind, Display* display) : kind_(kind), display_(display) {}

DisplayObject::~DisplayObject() = default;

void DisplayObject::setPosition(double x, double y) {
    x_ = x;
    y_ = y;
}

void DisplayObject::setXScale(double s) {
    xScale_ = s;
}
void DisplayObject::setYScale(double s) {
    yScale_ = s;
}
void DisplayObject::setScale(double sx, double sy) {
    xScale_ = sx;
    yScale_ = sy;
}

// Caches the sine and cosine that localTransform() uses, so a change of the angle must pass
// through here. The angle is kept as given: 360 is not folded to 0, and HitWalker then takes its
// general path.
void DisplayObject::setRotation(double degrees) {
    rotation_ = degrees;
    const double rad = degrees * std::numbers::pi / 180.0;
    cos_ = std::cos(rad);
    sin_ = std::sin(rad);
}

void DisplayObject::setAlpha(double a) {
    alpha_ = std::clamp(a, 0.0, 1.0);
}

// The reference points are numbered row by row from the top left: value 5 gives column 5 % 3 = 2
// and row 5 / 3 = 1, the middle of the right edge. Reordering ReferencePoint would break this and
// the same sums in HitWalker.
Point DisplayObject::pointOf(const Bounds& b, ReferencePoint ref) {
    const int col = static_cast<int>(ref) % 3, row = static_cast<int>(ref) / 3;
    const double xs[3] = {b.xMin, (b.xMin + b.xMax) / 2, b.xMax};
    const double ys[3] = {b.yMin, (b.yMin + b.yMax) / 2, b.yMax};
    return {xs[col], ys[row]};
}

// An object anchored at the origin keeps a fixed anchor; others take it from their present box, so
// a resize grows them about the reference point.
Point DisplayObject::anchor() const {
    return originAnchored_ ? fixedAnchor_ : pointOf(localBox(), ref_);
}

// Changes the anchor without moving the picture: the position becomes the place where the new
// anchor already lies in the parent. An unturned box from -50 to 50 at x = 200 and scale 2,
// changed from its centre to its left edge, gets x = 200 + 2 * -50 = 100.
void DisplayObject::setReferencePoint(ReferencePoint ref) {
    const Point newAnchor = pointOf(localBox(), ref);
    const Point moved = localTransform().apply(newAnchor);
    ref_ = ref;
    fixedAnchor_ = newAnchor;
    x_ = moved.x;
    y_ = moved.y;
}

Affine DisplayObject::localTransform() const {
    // A fixed anchor needs no box, which spares a group the walk over its children.
    if (originAnchored_) return localTransform(Bounds{});
    return localTransform(localBox());
}

Affine DisplayObject::localTransform(const Bounds& box) const {
    // T(x, y) * R * S * T(-anchor)
    const Point a = originAnchored_ ? fixedAnchor_ : pointOf(box, ref_);
    // The linear part is rotation times scale, and the translation is chosen so that the anchor
    // lands on (x_, y_). Unturned at scale 2, with x_ = 200 and anchor -50, it is 200 - 2 * -50 =
    // 300, which sends -50 to 200.
    const double ma = cos_ * xScale_, mb = sin_ * xScale_, mc = -sin_ * yScale_, md = cos_ * yScale_;
    return {ma, mb, mc, md, x_ - (ma * a.x + mc * a.y), y_ - (mb * a.x + md * a.y)};
}

// Each parent's map is multiplied on the left, since it applies after the maps of what it holds.
Affine DisplayObject::contentTransform() const {
    Affine m = localTransform();
    for (const Group* p = parent_; p; p = p->parent_)
        m = p->localTransform() * m;
    return m;
}

Bounds DisplayObject::contentBounds() const {
    return contentTransform().mapBounds(localBox());
}

// A zero scale anywhere up the chain flattens the object, so no single local point fits and the
// answer is none.
std::optional<Point> DisplayObject::contentToLocal(Point p) const {
    const Affine m = contentTransform();
    if (!m.invertible()) return std::nullopt;
    return m.inverse().apply(p);
}

double DisplayObject::effectiveAlpha() const {
    double a = alpha_;
    for (const Group* p = parent_; p; p = p->parent_)
        a *= p->alpha_;
    return a;
}

// removed_ is tested on the object alone, because markRemoved() spreads it to everything inside a
// removed group. Alpha plays no part here.
bool DisplayObject::isVisibleOnStage() const {
    for (const DisplayObject* o = this; o; o = o->parent_)
        if (!o->visible_) return false;
    return !removed_;
}

// A picture without info leaves the earlier mask in place. Success replaces the whole Mask, so its
// position and scale must be set afterwards; without a mask those setters do nothing.
bool DisplayObject::setMask(const std::string& path, BaseDirectory base) {
    if (!display_) return false;
    const auto info = display_->images().info(path, base);
    if (!info) return false;
    mask_ = std::make_unique<Mask>(Mask{path, base, info->width, info->height});
    masked_ = true;
    return true;
}

void DisplayObject::setMaskPosition(double x, double y) {
    if (!mask_) return;
    mask_->x = x;
    mask_->y = y;
}

void DisplayObject::setMaskScale(double sx, double sy) {
    if (!mask_) return;
    mask_->xScale = sx;
    mask_->yScale = sy;
}

// Leaves the parent first, then marks the whole subtree, and runs the callbacks last, when each
// object they may look at is already marked. A second call does nothing.
void DisplayObject::removeSelf() {
    if (removed_) return;
    auto keep = shared_from_this(); // the parent may hold the last reference
    if (parent_) parent_->detach(*this);
    RemovalCalls calls;
    markRemoved(&calls);
    for (auto& fn : calls)
        fn();
}

DisplayObject::Ties& DisplayObject::ties() {
    if (!ties_) ties_ = std::make_unique<Ties>();
    return *ties_;
}

void DisplayObject::attach(std::shared_ptr<void> companion) {
    if (!removed_) ties().attachments.push_back(std::move(companion));
}

// Ties a registration to the object's life: markRemoved() sets its cancelled flag, and binding to
// an object already removed sets it at once.
void DisplayObject::bindHandle(std::weak_ptr<HandleState> handle) {
    if (removed_) {
        if (auto h = handle.lock()) h->cancelled = true;
        return;
    }
    // Registrations that ended are dropped now and then, so an object tweened for hours stays small.
    Ties& t = ties();
    // With 10 handles left by the last sweep the next one comes at 2 * 10 + 8 = 28 entries, so its
    // cost is spread over the entries added since.
    if (t.boundHandles.size() >= 2 * t.boundHandlesKept + 8) {
        std::erase_if(t.boundHandles, [](const auto& w) { return w.expired(); });
        t.boundHandlesKept = t.boundHandles.size();
    }
    t.boundHandles.push_back(std::move(handle));
}

void DisplayObject::onRemoved(std::function<void()> fn) {
    if (!removed_ && fn) ties().onRemoved.push_back(std::move(fn));
}

// Children are marked before the group's own callbacks are gathered, so theirs run first. removed_
// is set before anything else, which makes a call that comes back here through a companion return
// at once. Without a list, as from the display's destructor, the callbacks are dropped and do not
// run.
void DisplayObject::markRemoved(RemovalCalls* calls) {
    if (removed_) return;
    removed_ = true;
    if (kind_ == Kind::Group) {
        // A companion that goes with a child may remove a sibling, which changes the list.
        const auto children = static_cast<Group*>(this)->children();
        for (const auto& c : children)
            c->markRemoved(calls);
    }
    if (ties_ && calls)
        std::move(ties_->onRemoved.begin(), ties_->onRemoved.end(), std::back_inserter(*calls));
    if (ties_) ties_->onRemoved.clear();
    touchListeners_.clear();
    // This counts down along the parent chain. removeSelf() has already cut the chain above the
    // removed root, where detach() took off the subtree's whole total, so nothing is subtracted
    // twice.
    if (liveListeners_ > 0) {
        liveListeners_ = 0;
        addSubtreeListeners(-1);
    }
    // Others may still hold the object after the display is gone, so methods that use the display
    // must test for null first.
    display_ = nullptr;
    if (!ties_) return;
    for (const auto& weak : ties_->boundHandles)
        if (auto h = weak.lock()) h->cancelled = true;
    ties_->boundHandles.clear();
    // Companions may remove more objects when they go; the object stays alive through the caller's reference.
    auto companions = std::move(ties_->attachments);
    ties_->attachments.clear();
    companions.clear();
}

void DisplayObject::toFront() {
    if (!parent_ || removed_) return;
    auto keep = shared_from_this();
    parent_->insert(keep);
}

void DisplayObject::toBack() {
    if (!parent_ || removed_) return;
    auto keep = shared_from_this();
    parent_->insert(0, keep);
}

// subtreeListeners_ counts objects that listen, not listeners, so only the first live one adds to
// the chain. A removed object takes no listener and answers 0.
int DisplayObject::addTouchListener(TouchListener fn) {
    if (removed_) return 0;
    const int id = nextListenerId_++;
    touchListeners_.emplace_back(id, std::move(fn));
    if (++liveListeners_ == 1) addSubtreeListeners(1);
    return id;
}

// A removed listener leaves an empty entry behind, dropped once they are many and no touch is being
// dispatched, so that removing many costs the same per listener. Ids grow, so the list stays sorted by id.
void DisplayObject::removeTouchListener(int id) {
    auto it = std::lower_bound(touchListeners_.begin(), touchListeners_.end(), id,
                               [](const auto& l, int want) { return l.first < want; });
    // An entry that is already empty must not count down again, or the object would seem to have
    // no listeners while one remains.
    if (it == touchListeners_.end() || it->first != id || !it->second) return;
    it->second = nullptr;
    if (--liveListeners_ == 0) addSubtreeListeners(-1);
    compactListeners();
}

// With 3 live listeners the empty entries are dropped once the list has 14. Nothing is erased
// during a dispatch, because dispatchTouch() walks the list by index.
void DisplayObject::compactListeners() {
    if (dispatching_ > 0 || touchListeners_.size() < 2 * static_cast<std::size_t>(liveListeners_) + 8) return;
    std::erase_if(touchListeners_, [](const auto& l) { return !l.second; });
}

void DisplayObject::addSubtreeListeners(int delta) {
    for (DisplayObject* o = this; o; o = o->parent_)
        o->subtreeListeners_ += delta;
}

bool DisplayObject::dispatchTouch(TouchEvent event) {
    if (removed_) return false;
    auto keep = shared_from_this();
    event.target = this;
    // A listener may add or remove listeners: those present at the start that are still there run.
    bool handled = false;
    // A depth and not a flag: a listener may dispatch to the same object again, and the end of the
    // inner call must not let entries be erased under the outer loop.
    ++dispatching_;
    const std::size_t n = touchListeners_.size();
    // The first listener that returns true ends the loop. The size is read again each time because
    // the list is cleared when a listener removes the object.
    for (std::size_t i = 0; i < n && i < touchListeners_.size() && !handled && !removed_; ++i) {
        if (!touchListeners_[i].second) continue;
        TouchListener fn = touchListeners_[i].second; // the listener may remove itself while it runs
        handled = fn(event);
    }
    --dispatching_;
    compactListeners();
    return handled;
}

// ---- Group ----

Group::Group(Display* display) : DisplayObject(Kind::Group, display) {
    // The box of a group changes as children come and go; anchored by it, the group would shift
    // with each of them.
    anchorAtOrigin();
}

// Children may live on through other references, and their raw parent_ would then point at
// nothing. The list can hold holes, hence the test.
Group::~Group() {
    for (const auto& c : children_)
        if (c) c->parent_ = nullptr;
}

void Group::insert(const std::shared_ptr<DisplayObject>& child) {
    insert(numChildren(), child);
}

void Group::insert(std::size_t index, const std::shared_ptr<DisplayObject>& child) {
    if (!child || child->removed_ || child.get() == this) return;
    for (const Group* p = this; p; p = p->parent_)
        if (p == child.get()) return; // a group cannot go inside itself
    if (removed_) {
        // It would stay where it is, over the next screen, or float outside the display for good.
        child->removeSelf();
        return;
    }
    auto keep = child;
    if (child->parent_) child->parent_->detach(*child);
    // Counted after the detach: moving the first of three children to index 3 leaves two, so the
    // index is cut to 2 and the child is appended.
    const std::size_t count = numChildren();
    index = isStage() ? stageIndex(index, *child, count) : std::min(index, count);
    if (index == count) {
        // Removals leave holes (see detach); appending past many of them closes them first.
        if (holes_ > count + 16) compact();
        child->slot_ = children_.size();
        children_.push_back(keep);
    } else {
        // The index counts live children, so the holes must close before it can serve as a
        // position in children_. The children from there on then shift by one and need new slots.
        compact();
        children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), keep);
        for (std::size_t i = index; i < children_.size(); ++i)
            children_[i]->slot_ = i;
    }
    child->parent_ = this;
    // Mirrors the subtraction in detach(), so the totals of both old and new ancestors stay right
    // when a subtree moves.
    if (child->subtreeListeners_) addSubtreeListeners(child->subtreeListeners_);
}

bool Group::isStage() const {
    return display() && &display()->stage() == this;
}

std::size_t Group::stageIndex(std::size_t index, const DisplayObject& child, std::size_t count) const {
    // The scene layer stays at the bottom: scenes cover, and take the touches of, whatever lies below them.
    if (&child == &display()->sceneLayer()) return 0;
    // On the stage, toBack() asks for 0 and gets 1, just above the scene layer.
    return std::min(std::max<std::size_t>(index, 1), count);
}

// A child leaves a hole where it stood, closed when the list is next read in full, so that removing the
// children one by one, or bringing each to the front, costs the same per child however many there are. The
// last child goes at once, and holes at the front are skipped without closing them.
void Group::detach(DisplayObject& child) {
    if (child.parent_ != this) return;
    if (child.subtreeListeners_) addSubtreeListeners(-child.subtreeListeners_);
    child.parent_ = nullptr;
    // The list may hold the last reference to the child, so removeSelf() and insert() keep one of
    // their own across this call.
    const std::size_t slot = child.slot_;
    // Removing A from A, B, C leaves one leading hole, and removing C just pops its slot. Removing
    // B then pops its slot and the hole behind it, so holes_ falls to 0 and leadingHoles_ is cut
    // from 1 to 0.
    if (slot + 1 == children_.size()) {
        children_.pop_back();
        for (; !children_.empty() && !children_.back(); --holes_)
            children_.pop_back();
        leadingHoles_ = std::min(leadingHoles_, children_.size());
        return;
    }
    children_[slot].reset();
    ++holes_;
    // Counts the unbroken run of holes at the front. When it equals holes_ there are none further
    // on, and child() and indexOf() can use an offset instead of closing them.
    for (; leadingHoles_ < children_.size() && !children_[leadingHoles_];)
        ++leadingHoles_;
}

// Keeps the order and renumbers the slots. It is const so that readers can call it, yet it moves
// elements: positions taken from children_ earlier no longer hold.
void Group::compact() const {
    if (holes_ == 0) return;
    std::erase_if(children_, [](const auto& c) { return !c; });
    for (std::size_t i = 0; i < children_.size(); ++i)
        children_[i]->slot_ = i;
    holes_ = leadingHoles_ = 0;
}

// An index past the end throws std::out_of_range through at().
const std::shared_ptr<DisplayObject>& Group::child(std::size_t i) const {
    if (holes_ != leadingHoles_) compact();
    return children_.at(leadingHoles_ + i);
}

// The reference shows the live list, so a loop whose body may insert or remove children needs a
// copy, as markRemoved() takes.
const std::vector<std::shared_ptr<DisplayObject>>& Group::children() const {
    compact();
    return children_;
}

std::optional<std::size_t> Group::indexOf(const DisplayObject& child) const {
    if (child.parent_ != this) return std::nullopt;
    if (holes_ != leadingHoles_) compact();
    // Slot 5 behind 2 leading holes is child 3.
    return child.slot_ - leadingHoles_;
}

// Joins the children's boxes in the group's coordinates, hidden children included. The union
// starts from the first child and not from an empty Bounds, which would pull the origin in.
Bounds Group::localBox() const {
    std::optional<Bounds> box;
    for (const auto& c : children()) {
        const Bounds b = c->localTransform().mapBounds(c->localBox());
        box = box ? box->united(b) : b;
    }
    return box.value_or(Bounds{});
}

// Asks each child for its bounds in content instead of mapping the group's joined box, which for a
// turned group would come out looser. An empty group answers the point where its origin lies.
Bounds Group::contentBounds() const {
    if (numChildren() == 0) return Bounds::around(contentTransform().apply({0, 0}));
    std::optional<Bounds> box;
    for (const auto& c : children()) {
        const Bounds b = c->contentBounds();
        box = box ? box->united(b) : b;
    }
    return *box;
}

// ---- Image ----

Image::Image(Display* display, std::string path, BaseDirectory base, ImageInfo natural)
    : DisplayObject(Kind::Image, display), path_(std::move(path)), base_(base), natural_(natural),
      w_(natural.width), h_(natural.height) {}

void Image::setRegion(std::optional<Region> region) {
    region_ = region;
    touched();
}

void Image::setSize(double w, double h) {
    w_ = std::max(0.0, w);
    h_ = std::max(0.0, h);
    touched();
}

// ---- Text ----

Text::Text(Display* display, const TextOptions& o, bool embossed)
    : DisplayObject(Kind::Text, display), text_(o.text), font_{o.font, o.fontSize}, color_(o.color),
      align_(o.align), embossed_(embossed), wrapWidth_(std::max(0.0, o.width)),
      boxHeight_(std::max(0.0, o.height)) {
    relayout();
    setPosition(o.x, o.y);
}

// A removed text has no display to measure with and keeps its last layout.
void Text::relayout() {
    if (display()) layout_ = layoutText(display()->fonts(), text_, font_, wrapWidth_);
    touched();
}

void Text::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    relayout();
}

void Text::setFont(std::string name) {
    font_.name = std::move(name);
    relayout();
}

void Text::setFontSize(double size) {
    font_.size = size;
    relayout();
}

// A wrap width or box height above 0 wins over the measured layout, so the box holds still while
// the text changes. It is centred on the origin: width 200 with a layout 40 high spans -100 to 100
// and -20 to 20.
Bounds Text::localBox() const {
    const double w = wrapWidth_ > 0 ? wrapWidth_ : layout_.width;
    const double h = boxHeight_ > 0 ? boxHeight_ : layout_.height;
    return {-w / 2, -h / 2, w / 2, h / 2};
}

// ---- Shapes ----

Rect::Rect(Display* display, double w, double h, double cornerRadius, Kind kind)
    : Shape(kind, display), w_(std::max(0.0, w)), h_(std::max(0.0, h)), radius_(std::max(0.0, cornerRadius)) {
}

void Rect::setSize(double w, double h) {
    w_ = std::max(0.0, w);
    h_ = std::max(0.0, h);
    touched();
}

void Circle::setRadius(double r) {
    radius_ = std::max(0.0, r);
    touched();
}

Line::Line(Display* display, std::vector<Point> points)
    : Shape(Kind::Line, display), points_(std::move(points)) {
    // Anchored by its box, the line would shift whenever append() widened it.
    anchorAtOrigin();
    setStrokeWidth(1);
}

void Line::append(Point p) {
    points_.push_back(p);
    touched();
}

// Covers the points alone, without the stroke's width, and starts from the first one so that the
// origin is not drawn in.
Bounds Line::localBox() const {
    if (points_.empty()) return {};
    Bounds b = Bounds::around(points_.front());
    for (const Point& p : points_)
        b = b.united(Bounds::around(p));
    return b;
}

// Stores the vertices relative to the centre of their box, so only their shape matters and not
// where they were given. (0, 0), (10, 0), (10, 20) have the centre (5, 10) and become (-5, -10),
// (5, -10), (5, 10).
Polygon::Polygon(Display* display, const std::vector<Point>& vertices) : Shape(Kind::Polygon, display) {
    Bounds b = vertices.empty() ? Bounds{} : Bounds::around(vertices.front());
    for (const Point& p : vertices)
        b = b.united(Bounds::around(p));
    const Point c = b.center();
    for (const Point& p : vertices)
        vertices_.push_back({p.x - c.x, p.y - c.y});
    box_ = {b.xMin - c.x, b.yMin - c.y, b.xMax - c.x, b.yMax - c.y};
}

// ---- Display ----

Display::Display(FontProvider& fonts, ImageSource& images) : fonts_(fonts), images_(images) {
    // Both groups must be set before the insert, because stageIndex() compares against the stage
    // and the scene layer.
    stage_ = std::make_shared<Group>(this);
    stage_->setName("stage");
    sceneLayer_ = std::make_shared<Group>(this);
    sceneLayer_->setName("sceneLayer");
    stage_->insert(sceneLayer_);
    setScreenSize(static_cast<int>(kContentWidth), static_cast<int>(kContentHeight));
}

// Objects held elsewhere may outlive the display: marking the tree clears their display_ and
// cancels their handles, without running the removal callbacks.
Display::~Display() {
    stage_->markRemoved(nullptr);
}

void Display::setScreenSize(int pixelWidth, int pixelHeight) {
    // At least one pixel each way keeps the scale above 0 for the divisions that follow.
    pixelWidth_ = std::max(1, pixelWidth);
    pixelHeight_ = std::max(1, pixelHeight);
    // The smaller ratio lets the whole content fit, and the rest is split into equal bands,
    // measured in content units. Content of 100 by 200 on a screen of 300 by 400 would give scale
    // 2, bandX_ = (150 - 100) / 2 = 25 and bandY_ = 0.
    scale_ = std::min(pixelWidth_ / kContentWidth, pixelHeight_ / kContentHeight);
    bandX_ = (pixelWidth_ / scale_ - kContentWidth) / 2;
    bandY_ = (pixelHeight_ / scale_ - kContentHeight) / 2;
}

// A touch in a band gives a point outside the content: with scale 2 and a band of 25, screen x 0
// becomes -25.
Point Display::screenToContent(Point px) const {
    return {px.x / scale_ - bandX_, px.y / scale_ - bandY_};
}

Point Display::contentToScreen(Point c) const {
    return {(c.x + bandX_) * scale_, (c.y + bandY_) * scale_};
}

// No parent means the stage. A removed parent makes insert() remove the new object too, so the
// caller still gets a valid pointer, but to an object that is on no display.
template <class T>
std::shared_ptr<T> Display::adopt(Group* parent, std::shared_ptr<T> obj) {
    (parent ? parent : stage_.get())->insert(obj);
    return obj;
}

std::shared_ptr<Group> Display::newGroup(Group* parent) {
    return adopt(parent, std::make_shared<Group>(this));
}

// Null when the image source has no info for the path; newImageRect() and newImageRegion() pass
// that null on.
std::shared_ptr<Image> Display::newImage(Group* parent, const std::string& path, BaseDirectory base) {
    const auto info = images_.info(path, base);
    if (!info) return nullptr;
    return adopt(parent, std::make_shared<Image>(this, path, base, *info));
}

std::shared_ptr<Image> Display::newImageRect(Group* parent, const std::string& path, double w, double h,
                                             BaseDirectory base) {
    auto img = newImage(parent, path, base);
    if (img) img->setSize(w, h);
    return img;
}

std::shared_ptr<Image> Display::newImageRegion(Group* parent, const std::string& path, Image::Region region,
                                               double displayW, double displayH, BaseDirectory base) {
    auto img = newImageRect(parent, path, displayW, displayH, base);
    if (img) img->setRegion(region);
    return img;
}

std::shared_ptr<Text> Display::newText(Group* parent, const TextOptions& options) {
    return adopt(parent, std::make_shared<Text>(this, options, false));
}

std::shared_ptr<Text> Display::newEmbossedText(Group* parent, const TextOptions& options) {
    return adopt(parent, std::make_shared<Text>(this, options, true));
}

// Places the centre from the rectangle's own width, since a negative w has become 0 by then and
// the argument would misplace the left edge. With left 10 and w 100, x is 60.
std::shared_ptr<Rect> Display::newRect(Group* parent, double left, double top, double w, double h) {
    auto r = adopt(parent, std::make_shared<Rect>(this, w, h));
    r->setPosition(left + r->width() / 2, top + r->height() / 2);
    return r;
}

std::shared_ptr<Rect> Display::newRoundedRect(Group* parent, double left, double top, double w, double h,
                                              double radius) {
    auto r = adopt(parent, std::make_shared<Rect>(this, w, h, radius, DisplayObject::Kind::RoundedRect));
    r->setPosition(left + r->width() / 2, top + r->height() / 2);
    return r;
}

std::shared_ptr<Circle> Display::newCircle(Group* parent, double cx, double cy, double radius) {
    auto c = adopt(parent, std::make_shared<Circle>(this, radius));
    c->setPosition(cx, cy);
    return c;
}

// The start becomes the line's origin: from (10, 20) to (30, 25) gives the points (0, 0) and (20,
// 5) at position (10, 20).
std::shared_ptr<Line> Display::newLine(Group* parent, Point from, Point to) {
    auto l = adopt(parent,
                   std::make_shared<Line>(this, std::vector<Point>{{0, 0}, {to.x - from.x, to.y - from.y}}));
    l->setPosition(from.x, from.y);
    return l;
}

std::shared_ptr<Polygon> Display::newPolygon(Group* parent, double x, double y,
                                             const std::vector<Point>& vertices) {
    auto p = adopt(parent, std::make_shared<Polygon>(this, vertices));
    p->setPosition(x, y);
    return p;
}

namespace {

// Walks the tree once for one point and collects the listening objects that are hit, front before
// back and inner before outer. The collected pointers own nothing.
struct HitWalker {
    Point content;
    std::vector<DisplayObject*>& out;

    // The walk is bound by the wait for each object's memory: the objects a few siblings ahead are asked for
    // early, their first lines and, for a leaf, the lines after the common part where its box lies.
    static constexpr std::size_t kAhead = 4;
    // Some of these addresses may lie past the end of a small object; a prefetch is only a hint
    // and does not fault.
    static void prefetch(const DisplayObject* o) {
        const char* p = reinterpret_cast<const char*>(o);
        __builtin_prefetch(p);
        __builtin_prefetch(p + 64);
        __builtin_prefetch(p + 128);
        __builtin_prefetch(p + sizeof(DisplayObject) + 128);
        __builtin_prefetch(p + sizeof(DisplayObject) + 192);
        __builtin_prefetch(p + sizeof(DisplayObject) + 256);
    }

    // The point in the object's own coordinates: the inverse of its local map applied to the parent's point.
    static std::optional<Point> toLocal(const Affine& m, Point p) {
        // With scale 2 both ways and tx = 10, a parent x of 30 gives (2 * 20) / 4 = 10.
        const double det = m.determinant();
        if (std::abs(det) <= 1e-12) return std::nullopt; // a zero scale
        const double x = p.x - m.tx, y = p.y - m.ty;
        return Point{(m.d * x - m.c * y) / det, (m.a * y - m.b * x) / det};
    }

    // The box of a leaf, without a virtual call: its values stay in registers.
    static Bounds boxOf(const DisplayObject& o) {
        switch (o.kind()) {
        case DisplayObject::Kind::Image: return static_cast<const Image&>(o).localBox();
        case DisplayObject::Kind::Rect:
        case DisplayObject::Kind::RoundedRect: return static_cast<const Rect&>(o).localBox();
        case DisplayObject::Kind::Circle: return static_cast<const Circle&>(o).localBox();
        case DisplayObject::Kind::Polygon: return static_cast<const Polygon&>(o).localBox();
        case DisplayObject::Kind::Text: return static_cast<const Text&>(o).localBox();
        default: return o.localBox();
        }
    }

    // The same as toLocal(localTransform(box)) for a leaf that is not turned, placed by its box's reference
    // point: the same arithmetic, without the map.
    static std::optional<Point> leafToLocal(const DisplayObject& o, const Bounds& box, Point p) {
        // A line is anchored at its origin and not by its box, so it takes the full map even when
        // unturned.
        if (o.rotation() != 0 || o.kind() == DisplayObject::Kind::Line)
            return toLocal(o.localTransform(box), p);
        const int col = static_cast<int>(o.referencePoint()) % 3,
                  row = static_cast<int>(o.referencePoint()) / 3;
        const double ax = col == 0 ? box.xMin : col == 1 ? (box.xMin + box.xMax) / 2 : box.xMax;
        const double ay = row == 0 ? box.yMin : row == 1 ? (box.yMin + box.yMax) / 2 : box.yMax;
        const double xs = o.xScale(), ys = o.yScale();
        const double det = xs * ys;
        if (std::abs(det) <= 1e-12) return std::nullopt;
        const double x = p.x - (o.x() - xs * ax), y = p.y - (o.y() - ys * ay);
        // Dividing by the product, as toLocal() does, and not by each scale keeps the rounding the
        // same in both.
        return Point{(ys * x) / det, (xs * y) / det};
    }

    // Whether the point of the parent lies in the box of a leaf that is not turned, without dividing by
    // the scales (leafToLocal's map, with the box scaled in its place): most of a touch's work is here.
    static bool uprightContains(const DisplayObject& o, const Bounds& box, Point p) {
        const int col = static_cast<int>(o.referencePoint()) % 3,
                  row = static_cast<int>(o.referencePoint()) / 3;
        const double ax = col == 0 ? box.xMin : col == 1 ? (box.xMin + box.xMax) / 2 : box.xMax;
        const double ay = row == 0 ? box.yMin : row == 1 ? (box.yMin + box.yMax) / 2 : box.yMax;
        const double xs = o.xScale(), ys = o.yScale();
        if (std::abs(xs * ys) <= 1e-12) return false;
        // The point is taken relative to where the object's local origin falls. For a box from -50
        // to 50 centred at x = 200 with scale 2, a point at 280 gives 80, which lies between -100
        // and 100.
        const double x = p.x - (o.x() - xs * ax), y = p.y - (o.y() - ys * ay);
        const auto within = [](double v, double s, double lo, double hi) {
            // A negative scale swaps the ends: with s = -2 a box from 0 to 10 covers -20 to 0.
            return s > 0 ? v >= s * lo && v <= s * hi : v >= s * hi && v <= s * lo;
        };
        return within(x, xs, box.xMin, box.xMax) && within(y, ys, box.yMin, box.yMax);
    }

    // Answers whether the object or something inside it lies under the point. `parentPoint` is the point in
    // the parent's coordinates; `needHit` tells whether an ancestor listens and so needs to know.
    bool visit(const DisplayObject& obj, Point parentPoint, bool needHit) {
        if (!obj.isVisible() || obj.alpha() <= 0) return false;
        const bool listens = obj.hasTouchListeners();
        // A subtree without listeners is skipped unless an ancestor listens, since a hit on a
        // silent child is also a hit on the group around it.
        if (!needHit && obj.touchListenersInSubtree() == 0) return false;
        if (obj.kind() == DisplayObject::Kind::Group) {
            // A group has no box of its own to place it by.
            const auto local = toLocal(obj.localTransform(), parentPoint);
            // Outside the mask's box the whole group is missed, along with the listeners inside
            // it.
            if (!local || (obj.hasMask() && !obj.mask()->localBox().contains(*local))) return false;
            bool hit = false;
            const auto& kids = static_cast<const Group&>(obj).children();
            const std::size_t n = kids.size();
            for (std::size_t k = 0; k < n && k < kAhead; ++k)
                prefetch(kids[n - 1 - k].get());
            for (std::size_t k = n; k-- > 0;) {
                if (k >= kAhead) prefetch(kids[k - kAhead].get());
                // visit() must stand left of the ||: the other way round, the first hit would end
                // the visits and lose the listeners that lie further back.
                hit = visit(*kids[k], *local, needHit || listens) || hit;
            }
            // Added after its children, so a group follows what it holds in the result.
            if (hit && listens) out.push_back(const_cast<DisplayObject*>(&obj));
            return hit;
        }
        // A leaf's box serves its map and its hit alike.
        const Bounds box = boxOf(obj);
        if (!obj.hasMask() && obj.rotation() == 0 && obj.kind() != DisplayObject::Kind::Line) {
            const bool hit = uprightContains(obj, box, parentPoint);
            if (hit && listens) out.push_back(const_cast<DisplayObject*>(&obj));
            return hit;
        }
        const auto local = leafToLocal(obj, box, parentPoint);
        if (!local || (obj.hasMask() && !obj.mask()->localBox().contains(*local))) return false;
        const bool hit = box.contains(*local);
        if (hit && listens) out.push_back(const_cast<DisplayObject*>(&obj));
        return hit;
    }
};

std::size_t countObjects(const DisplayObject& obj) {
    std::size_t n = 1;
    if (obj.kind() == DisplayObject::Kind::Group)
        for (const auto& c : static_cast<const Group&>(obj).children())
            n += countObjects(*c);
    return n;
}

} // namespace

void Display::hitTest(Point content, std::vector<DisplayObject*>& out) const {
    out.clear();
    HitWalker walker{content, out};
    // The stage has no parent, so the content point serves as its parent's point, and with no
    // ancestor to ask for a hit needHit starts as false.
    walker.visit(*stage_, content, false);
}

// Hidden objects count too, and so do the stage and the scene layer, which makes a new display
// answer 2.
std::size_t Display::objectCount() const {
    return countObjects(*stage_);
}

} // namespace platform
