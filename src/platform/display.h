#pragma once

#include "platform/directories.h"
#include "platform/fontprovider.h"
#include "platform/geometry.h"
#include "platform/handle.h"
#include "platform/imagesource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Display;
class Group;

// The nine named reference points. x and y of an object are the position of its reference point in its
// parent; rotation and scale turn about it.
enum class ReferencePoint {
    TopLeft,
    TopCenter,
    TopRight,
    CenterLeft,
    Center,
    CenterRight,
    BottomLeft,
    BottomCenter,
    BottomRight
};

enum class BlendMode { Normal, Add, Multiply, Screen };

// A fill: one colour, or a vertical gradient from the top colour to the bottom colour.
struct Paint {
    enum class Kind { Solid, Gradient };
    Kind kind = Kind::Solid;
    Color color;
    Color top;
    Color bottom;

    static Paint solid(Color c) { return {Kind::Solid, c, c, c}; }
    static Paint gradient(Color top, Color bottom) { return {Kind::Gradient, top, top, bottom}; }
};

// An image mask: white shows, black hides, outside the image hides. Centred on the object's local origin plus
// (x, y), scaled by its own scales.
struct Mask {
    std::string path;
    BaseDirectory base = BaseDirectory::Resource;
    int width = 0;
    int height = 0;
    double x = 0;
    double y = 0;
    double xScale = 1;
    double yScale = 1;

    Bounds localBox() const {
        const double hw = width * std::abs(xScale) / 2, hh = height * std::abs(yScale) / 2;
        return {x - hw, y - hh, x + hw, y + hh};
    }
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

struct TouchEvent {
    TouchPhase phase = TouchPhase::Began;
    double x = 0; // content coordinates
    double y = 0;
    double xStart = 0;
    double yStart = 0;
    int id = 0;
    double time = 0;
    class DisplayObject* target = nullptr; // the object whose listener is called
};

// Answers true when it handled the touch; the first true swallows it.
using TouchListener = std::function<bool(const TouchEvent&)>;

class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
public:
    enum class Kind { Group, Image, Text, Rect, RoundedRect, Circle, Line, Polygon };

    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;
    virtual ~DisplayObject();

    Kind kind() const { return kind_; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    double x() const { return x_; }
    double y() const { return y_; }
    void setX(double x) { setPosition(x, y_); }
    void setY(double y) { setPosition(x_, y); }
    void setPosition(double x, double y);
    double xScale() const { return xScale_; }
    double yScale() const { return yScale_; }
    void setXScale(double s);
    void setYScale(double s);
    void setScale(double s) { setScale(s, s); }
    void setScale(double sx, double sy);
    double rotation() const { return rotation_; } // degrees, clockwise on screen
    void setRotation(double degrees);
    double alpha() const { return alpha_; }
    void setAlpha(double a);
    bool isVisible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    BlendMode blendMode() const { return blend_; }
    void setBlendMode(BlendMode b) { blend_ = b; }

    ReferencePoint referencePoint() const { return ref_; }
    // Moves the reference point without moving the object on screen (x and y change instead).
    void setReferencePoint(ReferencePoint ref);

    // Returns false (and leaves the mask unchanged) when the mask image cannot be loaded.
    bool setMask(const std::string& path, BaseDirectory base = BaseDirectory::Resource);
    void clearMask() {
        mask_.reset();
        masked_ = false;
    }
    const Mask* mask() const { return mask_.get(); } // none without a mask
    bool hasMask() const { return masked_; }
    void setMaskPosition(double x, double y);
    void setMaskScale(double sx, double sy);

    // The unscaled box in the object's own coordinates.
    virtual Bounds localBox() const = 0;
    // The local transform of an object whose box is `box` (its localBox()), for a caller that has it.
    Affine localTransform(const Bounds& box) const;
    double width() const { return localBox().width(); }
    double height() const { return localBox().height(); }
    double contentWidth() const { return contentBounds().width(); }
    double contentHeight() const { return contentBounds().height(); }
    // The local point that x and y place.
    Point anchor() const;
    Affine localTransform() const;   // own coordinates -> parent's
    Affine contentTransform() const; // own coordinates -> content area
    virtual Bounds contentBounds() const;
    Point localToContent(Point p) const { return contentTransform().apply(p); }
    // Absent when a zero scale on the way makes the map impossible to invert.
    std::optional<Point> contentToLocal(Point p) const;
    // The product of the alphas of the object and its ancestors.
    double effectiveAlpha() const;
    // Visible itself and under every ancestor.
    bool isVisibleOnStage() const;

    Group* parent() const { return parent_; }
    Display* display() const { return display_; }
    bool removed() const { return removed_; }
    // Takes the object out of the display for good. Idempotent; the parent is cleared, listeners and
    // attachments dropped, running tweens cancelled without completion. Writing to a removed object is
    // harmless.
    void removeSelf();
    void toFront();
    void toBack();

    int addTouchListener(TouchListener fn);
    void removeTouchListener(int id);
    bool hasTouchListeners() const { return liveListeners_ > 0; }
    // Number of objects in this subtree, itself included, with touch listeners.
    int touchListenersInSubtree() const { return subtreeListeners_; }
    // Calls the listeners in the order they were added; answers true when one of them answered true.
    bool dispatchTouch(TouchEvent event);

    // Keeps a companion object (a widget that owns this object) alive until the object is removed; a removed
    // object keeps none.
    void attach(std::shared_ptr<void> companion);
    // Cancels the registration (a tween of the object) the moment the object is removed.
    void bindHandle(std::weak_ptr<HandleState> handle);
    // Runs fn once when the object leaves the display for good, by itself or with an ancestor, after the
    // whole removal is done (so fn may change the tree); never while the display itself is torn down.
    void onRemoved(std::function<void()> fn);

    // Bumped on every change a renderer caches (text, size, image), so caches know when to rebuild.
    std::uint64_t version() const { return version_; }

protected:
    DisplayObject(Kind kind, Display* display);
    void touched() { ++version_; }
    void anchorAtOrigin() { originAnchored_ = true; }
    static Point pointOf(const Bounds& box, ReferencePoint ref);

private:
    friend class Group;
    friend class Display;
    using RemovalCalls = std::vector<std::function<void()>>;
    // Collects the removal callbacks of the subtree into `calls`; drops them when it is null.
    void markRemoved(RemovalCalls* calls);
    void addSubtreeListeners(int delta);
    void compactListeners();

    // What every frame's walk and hit test reads comes first, in the object's first two cache lines.
    Kind kind_;
    ReferencePoint ref_ = ReferencePoint::Center;
    BlendMode blend_ = BlendMode::Normal;
    int liveListeners_ = 0;
    int subtreeListeners_ = 0;
    bool visible_ = true;
    bool removed_ = false;
    // Groups and lines are placed by their origin until a reference point is set, which then stays where it
    // was set; the other kinds follow their box.
    bool originAnchored_ = false;
    bool masked_ = false; // mask_ holds a mask
    double x_ = 0, y_ = 0, xScale_ = 1, yScale_ = 1, alpha_ = 1;
    double cos_ = 1, sin_ = 0;
    Point fixedAnchor_{};
    Group* parent_ = nullptr;
    Display* display_;
    std::size_t slot_ = 0; // where the object stands in its parent's list
    double rotation_ = 0;
    // What few objects have is held apart, made when first needed, so that a screen of thousands of objects
    // stays small.
    std::unique_ptr<Mask> mask_;
    std::string name_;
    std::vector<std::pair<int, TouchListener>> touchListeners_; // by id; empty where one was removed
    int dispatching_ = 0;
    int nextListenerId_ = 1;
    struct Ties {
        std::vector<std::shared_ptr<void>> attachments;
        std::vector<std::weak_ptr<HandleState>> boundHandles;
        std::size_t boundHandlesKept = 0;
        RemovalCalls onRemoved;
    };
    Ties& ties();
    std::unique_ptr<Ties> ties_;
    std::uint64_t version_ = 0;
};

class Group final : public DisplayObject {
public:
    explicit Group(Display* display);
    ~Group() override;

    // Appends (on top) or inserts at a 0-based index, moving the object out of its present group. On the
    // stage, nothing goes below the scene layer; an object put into a removed group is removed.
    void insert(const std::shared_ptr<DisplayObject>& child);
    void insert(std::size_t index, const std::shared_ptr<DisplayObject>& child);
    std::size_t numChildren() const { return children_.size() - holes_; }
    const std::shared_ptr<DisplayObject>& child(std::size_t i) const;
    const std::vector<std::shared_ptr<DisplayObject>>& children() const;
    std::optional<std::size_t> indexOf(const DisplayObject& child) const;

    // Union of the children's boxes (hidden ones included) in the group's coordinates; an empty group is a
    // zero-size box at its origin.
    Bounds localBox() const override;
    Bounds contentBounds() const override;

private:
    friend class DisplayObject;
    void detach(DisplayObject& child);
    bool isStage() const;
    std::size_t stageIndex(std::size_t index, const DisplayObject& child, std::size_t count) const;
    void compact() const;

    // In drawing order, with holes (empty pointers) where children left since the last compact().
    mutable std::vector<std::shared_ptr<DisplayObject>> children_;
    mutable std::size_t holes_ = 0;
    mutable std::size_t leadingHoles_ = 0; // holes before the first child
};

class Image final : public DisplayObject {
public:
    struct Region {
        double u = 0, v = 0, w = 0, h = 0;
    };

    Image(Display* display, std::string path, BaseDirectory base, ImageInfo natural);

    const std::string& path() const { return path_; }
    BaseDirectory base() const { return base_; }
    ImageInfo naturalSize() const { return natural_; }
    // The part of the image file drawn; absent for the whole image.
    const std::optional<Region>& region() const { return region_; }
    void setRegion(std::optional<Region> region);
    void setSize(double w, double h);
    Color tint() const { return tint_; }
    void setFillColor(Color tint) { tint_ = tint; }
    Bounds localBox() const override { return {-w_ / 2, -h_ / 2, w_ / 2, h_ / 2}; }

private:
    std::string path_;
    BaseDirectory base_;
    ImageInfo natural_;
    std::optional<Region> region_;
    double w_, h_;
    Color tint_;
};

struct TextOptions {
    std::string text;
    double x = 0; // position of the reference point (the centre unless changed)
    double y = 0;
    double width = 0;  // wrap width; 0 keeps one line per "\n"
    double height = 0; // 0: as high as the lines
    std::string font = kSystemFont;
    double fontSize = 20;
    TextAlign align = TextAlign::Left;
    Color color{255, 255, 255, 255};
};

class Text final : public DisplayObject {
public:
    Text(Display* display, const TextOptions& options, bool embossed);

    const std::string& text() const { return text_; }
    void setText(std::string text);
    const FontSpec& font() const { return font_; }
    void setFont(std::string name);
    void setFontSize(double size);
    Color color() const { return color_; }
    void setTextColor(Color c) { color_ = c; }
    TextAlign align() const { return align_; }
    bool embossed() const { return embossed_; }
    struct EmbossColors {
        Color highlight{255, 255, 255, 255};
        Color shadow{0, 0, 0, 255};
    };
    const EmbossColors& embossColors() const { return emboss_; }
    void setEmbossColors(EmbossColors c) { emboss_ = c; }
    double wrapWidth() const { return wrapWidth_; }
    const TextLayout& layout() const { return layout_; }
    Bounds localBox() const override;

private:
    void relayout();

    std::string text_;
    FontSpec font_;
    Color color_;
    TextAlign align_;
    bool embossed_;
    EmbossColors emboss_;
    double wrapWidth_;
    double boxHeight_;
    TextLayout layout_;
};

class Shape : public DisplayObject {
public:
    const Paint& fill() const { return fill_; }
    void setFillColor(Color c) { fill_ = Paint::solid(c); }
    void setFillGradient(Color top, Color bottom) { fill_ = Paint::gradient(top, bottom); }
    void setFill(Paint p) { fill_ = p; }
    Color strokeColor() const { return strokeColor_; }
    void setStrokeColor(Color c) { strokeColor_ = c; }
    double strokeWidth() const { return strokeWidth_; }
    void setStrokeWidth(double w) { strokeWidth_ = std::max(0.0, w); }

protected:
    Shape(Kind kind, Display* display) : DisplayObject(kind, display) {}

private:
    Paint fill_;
    Color strokeColor_{255, 255, 255, 255};
    double strokeWidth_ = 0;
};

class Rect final : public Shape {
public:
    Rect(Display* display, double w, double h, double cornerRadius = 0, Kind kind = Kind::Rect);
    void setSize(double w, double h);
    double cornerRadius() const { return radius_; }
    Bounds localBox() const override { return {-w_ / 2, -h_ / 2, w_ / 2, h_ / 2}; }

private:
    double w_, h_, radius_;
};

class Circle final : public Shape {
public:
    Circle(Display* display, double radius) : Shape(Kind::Circle, display), radius_(std::max(0.0, radius)) {}
    double radius() const { return radius_; }
    void setRadius(double r);
    Bounds localBox() const override { return {-radius_, -radius_, radius_, radius_}; }

private:
    double radius_;
};

// A polyline drawn with the stroke colour and width; its points are in its own coordinates, the first at the
// origin, and x and y place the origin.
class Line final : public Shape {
public:
    Line(Display* display, std::vector<Point> points);
    const std::vector<Point>& points() const { return points_; }
    void append(Point p);
    Bounds localBox() const override;

private:
    std::vector<Point> points_;
};

// A filled polygon; its vertices are centred on the middle of their box.
class Polygon final : public Shape {
public:
    Polygon(Display* display, const std::vector<Point>& vertices);
    const std::vector<Point>& vertices() const { return vertices_; }
    Bounds localBox() const override { return box_; }

private:
    std::vector<Point> vertices_;
    Bounds box_;
};

// The stage, its content area and the factories. Objects made without a parent go on top of the stage; scene
// views live in the scene layer at its bottom.
class Display {
public:
    static constexpr double kContentWidth = 640;
    static constexpr double kContentHeight = 960;

    Display(FontProvider& fonts, ImageSource& images);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    FontProvider& fonts() { return fonts_; }
    ImageSource& images() { return images_; }

    // Letterboxing of the content area into a screen of pixelWidth by pixelHeight.
    void setScreenSize(int pixelWidth, int pixelHeight);
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    double contentWidth() const { return kContentWidth; }
    double contentHeight() const { return kContentHeight; }
    double contentCenterX() const { return kContentWidth / 2; }
    double contentCenterY() const { return kContentHeight / 2; }
    double scale() const { return scale_; }          // screen pixels per content pixel
    double bandWidth() const { return bandX_; }      // each side band, in content pixels
    double bandHeight() const { return bandY_; }     // each top and bottom band, in content pixels
    double screenOriginX() const { return -bandX_; } // content x of the screen's left edge
    double screenOriginY() const { return -bandY_; }
    double actualContentWidth() const { return kContentWidth + 2 * bandX_; }
    double actualContentHeight() const { return kContentHeight + 2 * bandY_; }
    Point screenToContent(Point pixel) const;
    Point contentToScreen(Point content) const;

    Group& stage() { return *stage_; }
    const Group& stage() const { return *stage_; }
    Group& sceneLayer() { return *sceneLayer_; }

    std::shared_ptr<Group> newGroup(Group* parent = nullptr);
    // Images come at their natural or given size, centred on their origin; none when the file cannot be
    // loaded.
    std::shared_ptr<Image> newImage(Group* parent, const std::string& path,
                                    BaseDirectory base = BaseDirectory::Resource);
    std::shared_ptr<Image> newImageRect(Group* parent, const std::string& path, double w, double h,
                                        BaseDirectory base = BaseDirectory::Resource);
    // The region (u, v, w, h) of an image sheet, shown at displayW by displayH.
    std::shared_ptr<Image> newImageRegion(Group* parent, const std::string& path, Image::Region region,
                                          double displayW, double displayH,
                                          BaseDirectory base = BaseDirectory::Resource);
    std::shared_ptr<Text> newText(Group* parent, const TextOptions& options);
    std::shared_ptr<Text> newEmbossedText(Group* parent, const TextOptions& options);
    // Rectangles are placed by their top-left corner and keep the centre as their reference point.
    std::shared_ptr<Rect> newRect(Group* parent, double left, double top, double w, double h);
    std::shared_ptr<Rect> newRoundedRect(Group* parent, double left, double top, double w, double h,
                                         double radius);
    std::shared_ptr<Circle> newCircle(Group* parent, double cx, double cy, double radius);
    std::shared_ptr<Line> newLine(Group* parent, Point from, Point to);
    std::shared_ptr<Polygon> newPolygon(Group* parent, double x, double y,
                                        const std::vector<Point>& vertices);

    // Objects with touch listeners under the point, in dispatch order: from the top of the drawing order
    // down, children before their group. Hidden, fully transparent and masked-out objects are skipped.
    void hitTest(Point content, std::vector<DisplayObject*>& out) const;

    std::size_t objectCount() const; // for tests and benchmarks

private:
    template <class T>
    std::shared_ptr<T> adopt(Group* parent, std::shared_ptr<T> obj);

    FontProvider& fonts_;
    ImageSource& images_;
    std::shared_ptr<Group> stage_;
    std::shared_ptr<Group> sceneLayer_;
    int pixelWidth_ = 640, pixelHeight_ = 960;
    double scale_ = 1, bandX_ = 0, bandY_ = 0;
};

} // namespace platform
