/*
 * Builds composite display objects for screens and boxes, such as stretched frames, cropped
 * images, a spinner and outlined rectangles, and measures and places them. The frame and button
 * builders only compute a list of pieces and leave cutting, scaling and tinting to one shared
 * routine. Placement rests on an object's box after its own transform, in its parent's
 * coordinates. The one value stored between calls is the activity indicator's mode, in the
 * toolkit.
 */
#include "lib/ui.h"

#include "lib/gameglobal.h"

#include <algorithm>
#include <cmath>

namespace lib {

using platform::Group;
using platform::Image;
using platform::ReferencePoint;

namespace {

// How far a middle piece stretches; a box narrower than its corners gets a middle of no size.
double stretch(double total, double corners, double piece) {
    // With a total of 600, corners of 100 and a piece of 50 the scale is 10; a total of 80 gives 0
    // rather than a negative scale, which would mirror the piece.
    return piece > 0 ? std::max(0.0, (total - corners) / piece) : 0;
}

struct Piece {
    double u, v;
    double x, y;
    double xScale = 1, yScale = 1;
};

// Pieces of pieceW by pieceH cut from the image, each placed by its top-left corner and scaled from there.
std::shared_ptr<Group> cutPieces(GameGlobal& gg, const std::string& path, double pieceW, double pieceH,
                                 const std::vector<Piece>& pieces, std::optional<Color> tint) {
    auto& d = gg.engine.display();
    auto group = d.newGroup();
    for (const Piece& p : pieces) {
        auto img = d.newImageRegion(group.get(), path, {p.u, p.v, pieceW, pieceH}, pieceW, pieceH);
        if (!img) continue;
        img->setReferencePoint(ReferencePoint::TopLeft);
        img->setPosition(p.x, p.y);
        img->setScale(p.xScale, p.yScale);
    }
    if (tint) setFillColor(*group, *tint);
    return group;
}

// Where the three columns (or rows) of pieces are cut from an image of that size.
std::array<double, 3> cuts(double image, double piece) {
    // An image of 100 and a piece of 32 give 0, 34 and 68.
    return {0, (image - piece) / 2, image - piece};
}

} // namespace

// The corners keep their size while the pieces between them stretch. For W 200 and cw 40 the
// middle column starts at 40 and is scaled by (200 - 80) / 40 = 3, so it ends at 160, where the
// right column begins.
std::shared_ptr<Group> newGraphicFrame(GameGlobal& gg, double W, double H, const std::string& path,
                                       int imageW, int imageH, int cw, int ch, std::optional<Color> tint) {
    const auto u = cuts(imageW, cw), v = cuts(imageH, ch);
    const double xs[3] = {0, double(cw), W - cw}, ys[3] = {0, double(ch), H - ch};
    const double sx[3] = {1, stretch(W, 2.0 * cw, cw), 1}, sy[3] = {1, stretch(H, 2.0 * ch, ch), 1};
    std::vector<Piece> pieces;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            pieces.push_back({u[col], v[row], xs[col], ys[row], sx[col], sy[row]});
    return cutPieces(gg, path, cw, ch, pieces, tint);
}

// A frame without a top row, so only one corner height is taken off H: for H 200 and ch 40 the
// upper pieces are scaled by 4 and end at 160, where the bottom row begins. The mirrored corner is
// placed at W because a scale of -1 draws it leftwards from there.
std::shared_ptr<Group> newGraphicFrameBH(GameGlobal& gg, double W, double H, const std::string& path,
                                         int imageW, int imageH, int cw, int ch, std::optional<Color> tint) {
    const auto u = cuts(imageW, cw), v = cuts(imageH, ch);
    const double sx = stretch(W, 2.0 * cw, cw), sy = stretch(H, ch, ch);
    return cutPieces(gg, path, cw, ch,
                     {
                         {u[0], v[1], 0, 0, 1, sy},               // left edge
                         {u[0], v[2], 0, H - ch},                 // bottom-left corner
                         {u[1], v[1], double(cw), 0, sx, sy},     // centre
                         {u[1], v[2], double(cw), H - ch, sx, 1}, // bottom edge
                         {u[2], v[1], W - cw, 0, 1, sy},          // right edge
                         {u[0], v[2], W, H - ch, -1, 1},          // the bottom-left corner mirrored
                     },
                     tint);
}

// The caps keep their width but follow the button's height: the pieces are as high as the image,
// so H 60 on an image 80 high scales them by 0.75.
std::shared_ptr<Group> newGraphicButton(GameGlobal& gg, double W, double H, const std::string& path,
                                        int imageW, int imageH, int capW) {
    const auto u = cuts(imageW, capW);
    const double sy = imageH > 0 ? std::max(0.0, H / imageH) : 0;
    return cutPieces(gg, path, capW, imageH,
                     {{u[0], 0, 0, 0, 1, sy},
                      {u[1], 0, double(capW), 0, stretch(W, 2.0 * capW, capW), sy},
                      {u[2], 0, W - capW, 0, 1, sy}},
                     std::nullopt);
}

// Tints only the direct children that are images; the kind check is what makes the cast valid.
void setFillColor(Group& frame, Color tint) {
    for (const auto& c : frame.children())
        if (c->kind() == platform::DisplayObject::Kind::Image) static_cast<Image&>(*c).setFillColor(tint);
}

std::shared_ptr<Image> newImageWithUV(GameGlobal& gg, Group* parent, const std::string& path, double u,
                                      double v, double w, double h) {
    auto& d = gg.engine.display();
    const auto info = d.images().info(path, platform::BaseDirectory::Resource);
    if (!info) return nullptr;
    // Moves the region back inside rather than shrinking it: u 200 and w 100 on an image 256 wide
    // give u 156. A region larger than the image starts at 0.
    if (u + w > info->width) u = std::max(0.0, info->width - w);
    if (v + h > info->height) v = std::max(0.0, info->height - h);
    return d.newImageRegion(parent, path, {u, v, w, h}, w, h);
}

std::shared_ptr<Image> newFullScreenBGImage(GameGlobal& gg, Group* parent, const std::string& path) {
    auto& d = gg.engine.display();
    const auto info = d.images().info(path, platform::BaseDirectory::Resource);
    if (!info || info->width <= 0 || info->height <= 0) return nullptr;
    const double sw = d.actualContentWidth(), sh = d.actualContentHeight();
    const double iw = info->width, ih = info->height;
    const double sx = sw / iw, sy = sh / ih;
    // The larger scale fills the screen, and the excess along the other axis is cut equally from
    // both sides. A screen of 640 by 960 and an image of 800 by 960 give scales 0.8 and 1, so the
    // crop is 640 wide and starts at 80.
    const Image::Region crop = sy < sx ? Image::Region{0, (ih - sh / sx) / 2, iw, sh / sx}
                                       : Image::Region{(iw - sw / sy) / 2, 0, sw / sy, ih};
    auto img = d.newImageRegion(parent, path, crop, sw, sh);
    if (img) img->setPosition(d.contentCenterX(), d.contentCenterY());
    return img;
}

// Swings between 0.4 and 1 about every 1257 ms; the tween's duration and end values play no part.
double easeRot(double t, double, double, double) {
    return 0.7 + 0.3 * std::sin(0.005 * t);
}

double easeScaleX(double t, double, double, double) {
    return 0.65 + 0.2 * std::cos(0.009 * t);
}

std::shared_ptr<Group> newLoadingIcon(GameGlobal& gg) {
    constexpr double kSpinMs = 6'000'000; // 100 minutes, one turn a second
    auto& d = gg.engine.display();
    auto& tweens = gg.engine.tweens();
    auto group = d.newGroup();
    for (int i = 1; i <= 4; ++i) {
        auto img = d.newImageRect(group.get(), "data/ui/loading.png", 80, 80);
        if (!img) continue;
        img->setRotation(10.0 * i);
        const platform::TweenOptions o{.time = kSpinMs, .delay = 1};
        auto rotation = o, alpha = o, scale = o;
        // The turn is added to each image's own angle, so the four stay 10 degrees apart;
        // 2'160'000 degrees are 6000 turns.
        rotation.delta = true;
        alpha.easing = easeRot;
        scale.easing = easeScaleX;
        tweens.to(img, {.rotation = 2'160'000}, rotation).release();
        tweens.to(img, {.alpha = 1}, alpha).release();
        tweens.to(img, {.xScale = 1}, scale).release();
    }
    group->setPosition(d.contentCenterX(), d.contentCenterY());
    return group;
}

std::shared_ptr<Group> newTextWithUnderbar(GameGlobal& gg, Group* parent, const std::string& text,
                                           double size, const TextWithUnderbarOptions& o) {
    auto& d = gg.engine.display();
    auto group = d.newGroup(parent);
    platform::TextOptions to{.text = text, .font = o.font, .fontSize = size};
    if (o.textColor) to.color = {o.textColor->r, o.textColor->g, o.textColor->b, 255};
    auto label = d.newText(group.get(), to);
    label->setReferencePoint(ReferencePoint::TopLeft);
    label->setPosition(0, 0);
    // Only the horizontal scale changes: a label 300 wide with a limit of 240 gets 0.8, and the
    // lines are then 240 long.
    if (o.widthLimit && label->width() > *o.widthLimit && label->width() > 0)
        label->setXScale(*o.widthLimit / label->width());
    const double shown = label->width() * label->xScale(), bottom = label->height();
    for (int k = 0; k < o.nLines; ++k) {
        auto line = d.newLine(group.get(), {0, bottom + 4.0 * k}, {shown, bottom + 4.0 * k});
        line->setStrokeWidth(2);
        if (o.lineColor) line->setStrokeColor(*o.lineColor);
    }
    return group;
}

std::shared_ptr<Group> newRectWithGradient2V(GameGlobal& gg, double, double, double w, double h, Color a,
                                             Color b, double ratio) {
    auto& d = gg.engine.display();
    auto group = d.newGroup();
    // The second rectangle takes the colours in reverse, mirroring the first; with h 100 and ratio
    // 0.3 they meet at 30.
    d.newRect(group.get(), 0, 0, w, h * ratio)->setFillGradient(a, b);
    d.newRect(group.get(), 0, h * ratio, w, h * (1 - ratio))->setFillGradient(b, a);
    return group;
}

std::shared_ptr<Group> newRoundRectWithEffect(GameGlobal& gg, Group* parent, double x, double y, double w,
                                              double h, double radius, Color fill,
                                              const std::vector<RoundRectStroke>& strokes,
                                              std::optional<platform::BlendMode> blendMode) {
    auto& d = gg.engine.display();
    auto group = d.newGroup(parent);
    auto body = d.newRoundedRect(group.get(), x, y, w, h, radius);
    body->setFillColor(fill);
    double grown = 0;
    for (const auto& s : strokes) {
        auto ring = d.newRoundedRect(group.get(), x - grown, y - grown, w + 2 * grown, h + 2 * grown, radius);
        ring->setFillColor({0, 0, 0, 0});
        ring->setStrokeColor(s.color);
        ring->setStrokeWidth(s.width);
        // The next ring starts 0.8 of this stroke's width further out: widths 5 and 10 put the
        // second ring 4 out and a third 12.
        grown += 0.8 * s.width;
    }
    if (blendMode)
        for (const auto& c : group->children())
            c->setBlendMode(*blendMode);
    return group;
}

// Tests the bounding box, so a touch in an empty corner of a round or rotated object counts.
bool touchInside(const platform::DisplayObject& object, const platform::TouchEvent& e) {
    return object.contentBounds().contains({e.x, e.y});
}

platform::Bounds shownBox(const platform::DisplayObject& o) {
    return o.localTransform().mapBounds(o.localBox());
}

// Shifts the object by the gap between the wanted point and that point of its shown box, whatever
// its own reference point. The arithmetic needs the enum's points in rows of three from the top
// left; column 1 means half the width.
void placeBox(platform::DisplayObject& o, ReferencePoint point, double x, double y) {
    const platform::Bounds b = shownBox(o);
    const int col = static_cast<int>(point) % 3, row = static_cast<int>(point) / 3;
    const double px = b.xMin + b.width() * col / 2, py = b.yMin + b.height() * row / 2;
    o.setPosition(o.x() + x - px, o.y() + y - py);
}

std::shared_ptr<platform::Rect> newScreenCover(platform::Display& d, Group* parent, Color color) {
    auto r = d.newRect(parent, d.screenOriginX(), d.screenOriginY(), d.actualContentWidth(),
                       d.actualContentHeight());
    r->setFillColor(color);
    // Returning true takes the touch, so it does not reach what lies beneath.
    r->addTouchListener([](const platform::TouchEvent&) { return true; });
    return r;
}

void stackBelow(Group& group, const std::shared_ptr<platform::DisplayObject>& object, double gap) {
    // Measured before the insert, or the new object would count itself. The box is in the parent's
    // coordinates and the placing in the group's, which agree for an unscaled group at its origin.
    // An empty group starts at 0 without the gap.
    const double top = group.numChildren() > 0 ? shownBox(group).yMax + gap : 0;
    group.insert(object);
    placeBox(*object, ReferencePoint::TopCenter, 0, top);
}

void SetNativeActivityIndicator(GameGlobal& gg, bool on) {
    gg.toolkit.ui.activityIndicatorMode = on;
    gg.engine.nativeUi().setActivityIndicator(on);
}

bool GetNativeActivityIndicatorMode(const GameGlobal& gg) {
    return gg.toolkit.ui.activityIndicatorMode;
}

} // namespace lib
