/*
 * Draws pictures from the entries of a JSON manifest, by code alone. Entries are checked as the
 * manifest is read; rendering one looks its style up by name and hands that function a blank
 * canvas and a reader over the entry's JSON. A style builds shapes (is this point inside?) and
 * fills (which colour here?) and paints them back to front, so the order of its paint calls is the
 * order of the layers. Bad values are noted in the reader while drawing goes on with fallbacks,
 * and the picture is rejected afterwards. Finished pictures are written as JPEG or PNG, or
 * compared with an existing one.
 */
#include "imagegen/imagegen.h"

#include "platform/files.h"
#include "platform/json.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>

namespace imagegen {

namespace {

// Straight colour, channels 0 to 1.
struct Rgba {
    // The default is opaque black. Canvas stores its pixels in this same struct but with r, g and
    // b already multiplied by a, so the two forms must not be mixed without converting.
    double r = 0, g = 0, b = 0, a = 1;
};

Rgba shade(Rgba c, double amount) { // > 0 lighter, < 0 darker
    // A positive amount goes that fraction of the way to white, a negative one scales towards
    // black: 0.2 becomes 0.376 with 0.22 and 0.164 with -0.18. Amounts from -1 to 1 keep a channel
    // within 0 to 1.
    auto f = [&](double v) { return amount > 0 ? v + (1 - v) * amount : v * (1 + amount); };
    return {f(c.r), f(c.g), f(c.b), c.a};
}

Rgba withAlpha(Rgba c, double a) {
    c.a = a;
    return c;
}

// Alpha is interpolated like the colour channels. t is not clamped here, so callers that can leave
// 0 to 1 clamp it first, as vertical() does.
Rgba mix(Rgba a, Rgba b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Accepts "#RRGGBB" and "#RRGGBBAA" in either letter case and gives nothing for any other value.
// "#FF8000" becomes 1, 128/255 (about 0.502) and 0, with alpha 1 because the fourth pair is
// absent.
std::optional<Rgba> parseColor(const nlohmann::json& v) {
    if (!v.is_string()) return std::nullopt;
    const std::string s = v.get<std::string>();
    // The length is settled before any character is read, so s[0] and each pair taken below lie
    // within the string.
    if (s.size() != 7 && s.size() != 9) return std::nullopt;
    if (s[0] != '#') return std::nullopt;
    auto byte = [&](std::size_t at) -> std::optional<double> {
        int value = 0;
        for (std::size_t i = at; i < at + 2; ++i) {
            const char c = s[i];
            const int d = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
            // -1 stands for a character that is no hex digit; one such character makes the whole
            // colour invalid.
            if (d < 0) return std::nullopt;
            value = value * 16 + d;
        }
        return value / 255.0;
    };
    auto r = byte(1), g = byte(3), b = byte(5);
    auto a = s.size() == 9 ? byte(7) : std::optional<double>(1);
    if (!r || !g || !b || !a) return std::nullopt;
    return Rgba{*r, *g, *b, *a};
}

// Where a shape covers the picture, in pixel coordinates (pixel centres at .5).
using Shape = std::function<bool(double x, double y)>;
using Fill = std::function<Rgba(double x, double y)>;

Shape roundRect(double x0, double y0, double x1, double y1, double r) {
    return [=](double x, double y) {
        if (x < x0 || x > x1 || y < y0 || y > y1) return false;
        // How far the point lies beyond the centres of the corner arcs, 0 between them, so one
        // distance test serves corners and straight sides. With a box from 0,0 to 100,50 and r =
        // 10, the point 2,2 gives 8 and 8, and 128 > 100 is outside, while 2,25 gives 8 and 0 and
        // is inside. With r = 0 this is a plain rectangle.
        const double dx = std::max({x0 + r - x, 0.0, x - (x1 - r)});
        const double dy = std::max({y0 + r - y, 0.0, y - (y1 - r)});
        return dx * dx + dy * dy <= r * r;
    };
}

Shape circle(double cx, double cy, double r) {
    return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

// A thick line with round ends: the points within halfWidth of the stretch from a to b.
Shape segment(double ax, double ay, double bx, double by, double halfWidth) {
    return [=](double x, double y) {
        const double vx = bx - ax, vy = by - ay, len2 = vx * vx + vy * vy;
        // t is the place on the line nearest to the point, 0 at a and 1 at b. Clamping it makes
        // points past an end measure to that end, which rounds it; a segment of no length takes t
        // = 0 and becomes a disc instead of dividing by zero.
        const double t = len2 > 0 ? std::clamp(((x - ax) * vx + (y - ay) * vy) / len2, 0.0, 1.0) : 0;
        const double dx = x - (ax + t * vx), dy = y - (ay + t * vy);
        return dx * dx + dy * dy <= halfWidth * halfWidth;
    };
}

// Scaling each axis by its radius reduces the test to a unit circle. Both radii are divisors, so
// callers must pass values other than zero.
Shape ellipse(double cx, double cy, double rx, double ry) {
    return [=](double x, double y) {
        const double dx = (x - cx) / rx, dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1;
    };
}

// A five-pointed star, one point straight up.
Shape star(double cx, double cy, double outer, double inner) {
    return [=](double x, double y) {
        const double dx = x - cx, dy = y - cy, d = std::hypot(dx, dy);
        if (d > outer) return false;
        // 0.81 is about the cosine of 36 degrees, so this circle roughly touches the sides of the
        // pentagon through the five notches. Points nearer than that are inside at whatever angle,
        // and the trigonometry below is skipped.
        if (d <= inner * 0.81) return true;
        // The edge between a point and the next notch, in the sector's own angle.
        const double sector = 2 * std::numbers::pi / 5;
        // The angle clockwise from straight up (y grows downwards), made positive by the full turn
        // and folded into one 72 degree sector. The next line mirrors its second half, so one edge
        // stands for all ten: 60 degrees becomes 12, and 100 becomes first 28 and stays so.
        double a = std::fmod(std::atan2(dx, -dy) + 2 * std::numbers::pi, sector);
        if (a > sector / 2) a = sector - a;
        const double px = 0, py = outer, qx = inner * std::sin(sector / 2), qy = inner * std::cos(sector / 2);
        const double rx = d * std::sin(a), ry = d * std::cos(a);
        // The sign of the cross product tells on which side of the edge from tip to notch the
        // point lies. The centre gives -qx * py, which is negative, so zero or less means inside.
        return (qx - px) * (ry - py) - (qy - py) * (rx - px) <= 0;
    };
}

// The closure holds its own copies of both shapes, so calls can be nested with temporaries and the
// result outlives them. The same goes for either().
Shape without(Shape a, Shape b) {
    return [=](double x, double y) { return a(x, y) && !b(x, y); };
}

Shape either(Shape a, Shape b) {
    return [=](double x, double y) { return a(x, y) || b(x, y); };
}

Fill solid(Rgba c) {
    return [=](double, double) { return c; };
}

Fill vertical(Rgba top, Rgba bottom, double y0, double y1) {
    // The clamp holds `top` above y0 and `bottom` below y1, so a ramp may span only part of what
    // is painted. The two heights must differ, since their difference divides.
    return [=](double, double y) { return mix(top, bottom, std::clamp((y - y0) / (y1 - y0), 0.0, 1.0)); };
}

// Premultiplied pixels, painted with 4 x 4 samples per pixel for smooth edges.
class Canvas {
public:
    // Starts fully transparent: whatever no shape covers ends up with alpha 0.
    Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<std::size_t>(w) * h, Rgba{0, 0, 0, 0}) {}

    void paint(const Shape& shape, const Fill& fill) { paint(shape, fill, 0, 0, w_, h_); }

    // Only the pixels from (x0, y0) up to (x1, y1), for shapes known to lie there. A broad shape (no part
    // thinner than a few pixels) is sampled whole only where the corners of a pixel disagree.
    void paint(const Shape& shape, const Fill& fill, int x0, int y0, int x1, int y1, bool broad = false) {
        // 4 x 4 samples sit at .125, .375, .625 and .875 of a pixel on each axis, which gives 17
        // possible degrees of coverage, 0 to 16.
        constexpr int kSamples = 4;
        const auto sample = [&](int x, int y, int sx, int sy) {
            return shape(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples) ? 1 : 0;
        };
        // The range is cut to the canvas, so callers may pass boxes that stick out over its edges.
        for (int y = std::max(0, y0); y < std::min(h_, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(w_, x1); ++x) {
                int in = 0;
                // The four outermost samples of the pixel. When they agree, the other twelve are
                // taken to agree too; that is wrong for a line thin enough to pass between them,
                // hence the promise that `broad` asks of the caller.
                const int corners =
                    broad ? sample(x, y, 0, 0) + sample(x, y, 3, 0) + sample(x, y, 0, 3) + sample(x, y, 3, 3)
                          : 1;
                // All corners outside gives 0 and all inside gives 4 * 16 / 4 = 16, the same
                // counts that full sampling would reach.
                if (broad && (corners == 0 || corners == 4)) {
                    in = corners * kSamples * kSamples / 4;
                } else {
                    for (int sy = 0; sy < kSamples; ++sy)
                        for (int sx = 0; sx < kSamples; ++sx)
                            in += sample(x, y, sx, sy);
                }
                if (in == 0) continue;
                // The colour is asked for once, at the pixel's centre, while the shape was sampled
                // around it. At an edge that centre may lie just outside the shape, so a fill must
                // cope with points slightly beyond it.
                const Rgba c = fill(x + 0.5, y + 0.5);
                // Coverage acts as extra transparency: half the samples (8 of 16) of a colour with
                // alpha 0.5 paint with 0.25.
                const double a = c.a * in / (kSamples * kSamples);
                Rgba& d = px_[static_cast<std::size_t>(y) * w_ + x];
                // The new colour goes over the old one. The stored channels are already multiplied
                // by alpha, so they only need scaling by what the new layer lets through, and no
                // division happens until picture() is called.
                d = {c.r * a + d.r * (1 - a), c.g * a + d.g * (1 - a), c.b * a + d.b * (1 - a),
                     a + d.a * (1 - a)};
            }
    }

    // Converts to packed 8-bit pixels with straight alpha, 0xAARRGGBB: opaque red becomes
    // 0xFFFF0000.
    platform::sdl::Picture picture() const {
        platform::sdl::Picture p{w_, h_, std::vector<std::uint32_t>(px_.size())};
        auto byte = [](double v) {
            return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
        };
        for (std::size_t i = 0; i < px_.size(); ++i) {
            const Rgba& c = px_[i];
            const double a = c.a;
            // Divides the alpha back out of the channel. A fully transparent pixel has no colour
            // to recover and becomes 0 rather than a division by zero.
            const auto straight = [&](double v) { return a > 0 ? v / a : 0.0; };
            p.argb[i] =
                byte(a) << 24 | byte(straight(c.r)) << 16 | byte(straight(c.g)) << 8 | byte(straight(c.b));
        }
        return p;
    }

    int width() const { return w_; }
    int height() const { return h_; }

private:
    int w_, h_;
    // Row by row from the top: pixel (x, y) is at y * w_ + x.
    std::vector<Rgba> px_;
};

// What a style reads from its entry.
struct Spec {
    // A reference, not a copy: the entry must outlive the reader, as it does within render().
    const nlohmann::json& json;
    // Empty while all is well. A later error replaces an earlier one, and a style need not stop
    // for it, since render() looks here once the style has returned.
    std::string error;

    // A missing key quietly gives the fallback. A key that is there but is no colour gives it too,
    // and also records the error, so a typo in a manifest does not pass for a default.
    Rgba color(const char* key, Rgba fallback) {
        auto it = json.find(key);
        if (it == json.end()) return fallback;
        auto c = parseColor(*it);
        if (!c) error = std::string("bad colour ") + key;
        return c.value_or(fallback);
    }
    // Works like color(): missing is fine, present but not a number is an error. Whole and
    // fractional numbers both count.
    double number(const char* key, double fallback) {
        auto it = json.find(key);
        if (it == json.end()) return fallback;
        if (!it->is_number()) error = std::string("bad number ") + key;
        return it->is_number() ? it->get<double>() : fallback;
    }
    // Unlike the two above, this sets no error: a value that is not a string is treated as
    // missing.
    std::string text(const char* key, const char* fallback) {
        auto it = json.find(key);
        return it != json.end() && it->is_string() ? it->get<std::string>() : fallback;
    }
};

const Rgba kWhite{1, 1, 1, 1};

// A box with a dark border, a lit top edge and a fill that darkens downwards: the frames' and plates' look.
void box(Canvas& c, Spec& s, double radius, double border) {
    const double w = c.width(), h = c.height();
    const Rgba fill = s.color("fill", {0.2, 0.4, 0.75, 1}), edge = s.color("edge", {0.05, 0.1, 0.2, 1});
    c.paint(roundRect(0, 0, w, h, radius), solid(edge));
    // Taking the border off the radius keeps the inner corners concentric with the outer ones, so
    // the border is equally wide all round: 24 and 5 give 19. A border wider than the radius gives
    // square inner corners.
    const double r2 = std::max(0.0, radius - border);
    c.paint(roundRect(border, border, w - border, h - border, r2),
            vertical(shade(fill, 0.22), shade(fill, -0.18), border, h - border));
    // The lit edge is the inner box minus the same box with its top moved 2 pixels down, which
    // leaves a thin strip that follows the rounded top corners.
    const double lit = border + 2;
    c.paint(without(roundRect(border, border, w - border, h - border, r2),
                    roundRect(border, lit, w - border, h - border, r2)),
            solid(withAlpha(kWhite, 0.35)));
}

void frameStyle(Canvas& c, Spec& s) {
    box(c, s, s.number("radius", 24), s.number("border", 5));
}

// A three-piece body: rounded ends, a gloss over the upper half and a rivet in each cap, so the caps show.
void buttonStyle(Canvas& c, Spec& s) {
    const double w = c.width(), h = c.height();
    // `cap` is the width of each end piece. It does not change the body, only where the rivets sit
    // and how large they are.
    const double radius = s.number("radius", 16), border = s.number("border", 3), cap = s.number("cap", 20);
    box(c, s, radius, border);
    const double r2 = std::max(0.0, radius - border);
    c.paint(roundRect(border + 2, border + 2, w - border - 2, h / 2, r2), solid(withAlpha(kWhite, 0.18)));
    const Rgba rivet = s.color("rivet", withAlpha(kWhite, 0.55));
    // 0.14 of the cap's width or the height, whichever is less, but at least 1.5 pixels so that a
    // rivet stays visible on small buttons: a cap of 20 on a height of 60 gives 2.8.
    const double rr = std::max(1.5, std::min(cap, h) * 0.14);
    c.paint(either(circle(cap / 2, h / 2, rr), circle(w - cap / 2, h / 2, rr)), solid(rivet));
}

// The outline named `kind`, centred in w by h and kept `inset` pixels from the shorter sides. An
// unknown name gives a circle.
Shape iconShape(const std::string& kind, double w, double h, double inset) {
    const double cx = w / 2, cy = h / 2, r = std::min(w, h) / 2 - inset;
    if (kind == "square") return roundRect(cx - r, cy - r, cx + r, cy + r, r * 0.3);
    if (kind == "diamond")
        return [=](double x, double y) { return std::abs(x - cx) / r + std::abs(y - cy) / r <= 1; };
    if (kind == "hexagon")
        return [=](double x, double y) {
            // The first test makes the flat top and bottom, the second the slanted sides. At
            // mid-height they allow dx up to r, at the top and bottom up to r / 2, so the
            // hexagon's points face left and right.
            const double dx = std::abs(x - cx), dy = std::abs(y - cy);
            return dy <= r * std::sqrt(3.0) / 2 && dx * std::sqrt(3.0) / 2 + dy / 2 <= r * std::sqrt(3.0) / 2;
        };
    // Moved down a little because a star's lower points reach only about 0.81 r below its centre
    // while the top one reaches r; the shift evens out the space above and below.
    if (kind == "star") return star(cx, cy + r * 0.08, r, r * 0.45);
    return circle(cx, cy, r);
}

// The mark is built from strokes of half width t reaching r from the middle: in a 100 pixel badge,
// 20 pixels with a half width of 6. "none", like any unknown name, gives a shape that covers
// nothing.
Shape iconMark(const std::string& kind, double w, double h) {
    const double cx = w / 2, cy = h / 2, r = std::min(w, h) * 0.2, t = std::min(w, h) * 0.06;
    if (kind == "ring") return without(circle(cx, cy, r + t), circle(cx, cy, r - t));
    if (kind == "dot") return circle(cx, cy, r * 0.75);
    if (kind == "bar") return segment(cx - r, cy, cx + r, cy, t);
    if (kind == "lines") // a written page
        return either(segment(cx - r, cy - r * 0.7, cx + r, cy - r * 0.7, t),
                      either(segment(cx - r, cy, cx + r, cy, t),
                             segment(cx - r, cy + r * 0.7, cx + r * 0.3, cy + r * 0.7, t)));
    if (kind == "plus") return either(segment(cx - r, cy, cx + r, cy, t), segment(cx, cy - r, cx, cy + r, t));
    if (kind == "cross")
        return either(segment(cx - r, cy - r, cx + r, cy + r, t), segment(cx - r, cy + r, cx + r, cy - r, t));
    if (kind == "check")
        return either(segment(cx - r, cy, cx - r / 3, cy + r * 0.7, t),
                      segment(cx - r / 3, cy + r * 0.7, cx + r, cy - r * 0.7, t));
    if (kind == "right" || kind == "left") {
        // s mirrors the arrow. With cx = 50 and r = 20, "right" has its shaft from 30 to 70 and
        // its two head strokes run from 70 back to 54; "left" is the reflection of that.
        const double s = kind == "right" ? 1 : -1, tip = cx + s * r, back = cx + s * r * 0.2;
        return either(segment(cx - s * r, cy, tip, cy, t), either(segment(tip, cy, back, cy - r * 0.8, t),
                                                                  segment(tip, cy, back, cy + r * 0.8, t)));
    }
    return [](double, double) { return false; };
}

// A badge: an outlined shape with a light mark in the middle (icons, the close and minimize buttons). A
// menu tile's picture keeps "captionRoom" pixels at its bottom clear: its caption stands there.
void iconStyle(Canvas& c, Spec& s) {
    // The room for the caption comes off the height before anything is placed, so shape and mark
    // are centred in what remains. A negative value counts as none.
    const double w = c.width(), h = c.height() - std::max(0.0, s.number("captionRoom", 0));
    const double border = s.number("border", std::min(w, h) * 0.06);
    const std::string shape = s.text("shape", "circle");
    const Rgba fill = s.color("fill", {0.8, 0.2, 0.2, 1});
    // The whole shape is painted in the edge colour, then a smaller one in the fill on top, and
    // the uncovered rim is the outline. The inset of 1 keeps the smoothed rim within the picture.
    c.paint(iconShape(shape, w, h, 1), solid(s.color("edge", kWhite)));
    c.paint(iconShape(shape, w, h, 1 + border), vertical(shade(fill, 0.3), shade(fill, -0.2), 0, h));
    c.paint(iconMark(s.text("mark", "none"), w, h), solid(s.color("markColor", kWhite)));
}

// A pointer whose tip is the middle of its top edge: a head over a shaft, outlined, lit from the top.
Shape pointerShape(double w, double h, double inset) {
    const double cx = w / 2, headH = h * 0.45, shaft = w * 0.2;
    // The shaft starts one pixel above the head's base, so the two overlap and no faint seam shows
    // between them.
    return either(
        [=](double x, double y) {
            // The head's half width grows evenly from 0 at its tip to cx - inset at its base. The
            // tip moves down by twice the inset, as a slanted outline needs more height than a
            // flat one. With w = 60, h = 100 and no inset the base is at 45, and at y = 22.5 the
            // half width is 15.
            const double top = inset * 2, half = (y - top) / (headH - top) * (cx - inset);
            return y >= top && y <= headH && std::abs(x - cx) <= half;
        },
        roundRect(cx - shaft + inset, headH - 1, cx + shaft - inset, h - inset, shaft * 0.4));
}

void arrowStyle(Canvas& c, Spec& s) {
    const double w = c.width(), h = c.height(), border = s.number("border", 3);
    const Rgba fill = s.color("fill", {1, 0.8, 0.15, 1});
    c.paint(pointerShape(w, h, 0), solid(s.color("edge", {0.35, 0.12, 0.02, 1})));
    c.paint(pointerShape(w, h, border), vertical(shade(fill, 0.35), shade(fill, -0.2), 0, h));
}

// Dots round a circle, fading behind the leading one.
void spinnerStyle(Canvas& c, Spec& s) {
    const double w = c.width(), h = c.height(), ring = std::min(w, h) * 0.36, dot = std::min(w, h) * 0.09;
    const Rgba color = s.color("fill", kWhite);
    // Dot 0 is at the right and opaque; the following ones go clockwise, as y grows downwards,
    // each 0.1 fainter down to 0.3. withAlpha() replaces the alpha given in the entry's colour.
    for (int i = 0; i < 8; ++i) {
        const double angle = 2 * std::numbers::pi * i / 8;
        c.paint(circle(w / 2 + ring * std::cos(angle), h / 2 + ring * std::sin(angle), dot),
                solid(withAlpha(color, 1 - 0.1 * i)));
    }
}

// A soft round glow; a menu tile's keeps "captionRoom" at the bottom clear, as its picture does.
void glowStyle(Canvas& c, Spec& s) {
    const double w = c.width(), h = c.height() - std::max(0.0, s.number("captionRoom", 0));
    const double radius = std::min(w, h) / 2;
    const Rgba color = s.color("fill", {1, 0.85, 0.3, 1});
    c.paint(circle(w / 2, h / 2, radius), [&](double x, double y) {
        // Distance from the centre as a share of the radius, 0 to 1. A rim pixel can be partly
        // covered while its centre is a little beyond 1, and the max below keeps pow() from
        // getting a negative base, which would give NaN.
        const double d = std::hypot(x - w / 2, y - h / 2) / radius;
        return withAlpha(color, color.a * std::pow(std::max(0.0, 1 - d), 1.5));
    });
}

// A landscape with a grid every 32 pixels, so that a crop or a cut is easy to see.
void pictureStyle(Canvas& c, Spec& s) {
    const double w = c.width(), h = c.height(), horizon = h * 0.68;
    const auto all = [](double, double) { return true; };
    // The sky's ramp ends at the horizon, not at the bottom, so both of its colours show above the
    // ground.
    c.paint(all, vertical(s.color("top", {0.12, 0.2, 0.45, 1}), s.color("bottom", {0.85, 0.5, 0.35, 1}), 0,
                          horizon));
    c.paint(circle(w * 0.7, h * 0.32, std::min(w, h) * 0.11), solid(s.color("sun", {1, 0.9, 0.55, 1})));
    // The ground's upper edge is a sine with three full waves across the width, 10 pixels up and
    // down. It is painted after the sun, so hills would cover a sun that reached them.
    c.paint([&](double x, double y) { return y >= horizon + 10 * std::sin(x / w * 6 * std::numbers::pi); },
            vertical(s.color("ground", {0.2, 0.35, 0.2, 1}),
                     shade(s.color("ground", {0.2, 0.35, 0.2, 1}), -0.5), horizon, h));
    const Rgba grid = s.color("grid", withAlpha(kWhite, 0.18));
    // The first pixel of every 32 in each direction, counted from 0, so the top row and the left
    // column are grid lines too.
    c.paint([](double x, double y) { return std::fmod(x, 32) < 1 || std::fmod(y, 32) < 1; }, solid(grid));
    c.paint(without(roundRect(0, 0, w, h, 0), roundRect(3, 3, w - 3, h - 3, 0)),
            solid(s.color("edge", kWhite)));
}

// A stroke font on a grid 6 units high: each glyph is its width and polylines, drawn with round ends.
struct Glyph {
    // In font units, from the glyph's left edge to its right; the gap to the next glyph is added
    // by drawWord().
    double width;
    // Each inner list is one pen stroke, its points joined in order. x runs to the right and y
    // down, from 0 at the top of the capitals to 6 at the baseline.
    std::vector<std::vector<std::pair<double, double>>> strokes;
};

// Built on the first call and kept for the program's life, so drawWord() can hold pointers to its
// glyphs. The table has capitals only, which is why text goes through capitalCodePoints() before
// it is looked up.
const std::map<char32_t, Glyph>& strokeFont() {
    using L = std::vector<std::pair<double, double>>;
    // Outlines used by several glyphs are named once here: the ring by O, Q and 0, the bowl by P
    // and R, the open curve by C, G and the euro sign, the double bend by S and the dollar sign.
    const L ring = {{0.8, 0}, {3.2, 0}, {4, 0.8}, {4, 5.2}, {3.2, 6}, {0.8, 6}, {0, 5.2}, {0, 0.8}, {0.8, 0}};
    const L bowl = {{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2.5}, {3, 3.5}, {0, 3.5}};
    const L cee = {{4, 0.8}, {3.2, 0}, {0.8, 0}, {0, 0.8}, {0, 5.2}, {0.8, 6}, {3.2, 6}, {4, 5.2}};
    const L ess = {{4, 0.8}, {3.2, 0}, {0.8, 0}, {0, 0.8}, {0, 2.2}, {0.8, 3},
                   {3.2, 3}, {4, 3.8}, {4, 5.2}, {3.2, 6}, {0.8, 6}, {0, 5.2}};
    const L upperLoop = {{0.8, 0}, {3.2, 0}, {4, 0.8}, {4, 2.2}, {3.2, 3},
                         {0.8, 3}, {0, 2.2}, {0, 0.8}, {0.8, 0}};
    const L lowerLoop = {{0.8, 3}, {3.2, 3}, {4, 3.8}, {4, 5.2}, {3.2, 6},
                         {0.8, 6}, {0, 5.2}, {0, 3.8}, {0.8, 3}};
    const L tail = {{0.6, 5}, {0.6, 5.8}, {0, 6.8}};
    L gee = cee;
    gee.insert(gee.end(), {{4, 3.2}, {2.2, 3.2}});
    // A dot is a stroke 0.1 units long: the round ends of segment() turn it into a small disc as
    // thick as the other strokes.
    const L dot = {{0.5, 5.7}, {0.5, 5.8}};
    const L highDot = {{0.5, 1.8}, {0.5, 1.9}};
    static const std::map<char32_t, Glyph> font = {
        {'A', {4, {{{0, 6}, {0, 1.5}, {2, 0}, {4, 1.5}, {4, 6}}, {{0, 3.5}, {4, 3.5}}}}},
        {'B',
         {4, {{{0, 3}, {3, 3}, {4, 4}, {4, 5}, {3, 6}, {0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}}}}},
        {'C', {4, {cee}}},
        {'D', {4, {{{0, 0}, {0, 6}, {2.5, 6}, {4, 4.5}, {4, 1.5}, {2.5, 0}, {0, 0}}}}},
        {'E', {4, {{{4, 0}, {0, 0}, {0, 6}, {4, 6}}, {{0, 3}, {3, 3}}}}},
        {'F', {4, {{{4, 0}, {0, 0}, {0, 6}}, {{0, 3}, {3, 3}}}}},
        {'G', {4, {gee}}},
        {'H', {4, {{{0, 0}, {0, 6}}, {{4, 0}, {4, 6}}, {{0, 3}, {4, 3}}}}},
        {'I', {2, {{{1, 0}, {1, 6}}, {{0, 0}, {2, 0}}, {{0, 6}, {2, 6}}}}},
        {'J', {4, {{{4, 0}, {4, 5.2}, {3.2, 6}, {0.8, 6}, {0, 5.2}}}}},
        {'K', {4, {{{0, 0}, {0, 6}}, {{4, 0}, {0, 3.5}}, {{1.3, 2.6}, {4, 6}}}}},
        {'L', {4, {{{0, 0}, {0, 6}, {4, 6}}}}},
        {'M', {4.5, {{{0, 6}, {0, 0}, {2.25, 3.2}, {4.5, 0}, {4.5, 6}}}}},
        {'N', {4, {{{0, 6}, {0, 0}, {4, 6}, {4, 0}}}}},
        {'O', {4, {ring}}},
        {'P', {4, {bowl}}},
        {'Q', {4, {ring, {{2.5, 4.5}, {4.2, 6.2}}}}},
        {'R', {4, {bowl, {{2, 3.5}, {4, 6}}}}},
        {'S', {4, {ess}}},
        {'T', {4, {{{0, 0}, {4, 0}}, {{2, 0}, {2, 6}}}}},
        {'U', {4, {{{0, 0}, {0, 5.2}, {0.8, 6}, {3.2, 6}, {4, 5.2}, {4, 0}}}}},
        {'V', {4, {{{0, 0}, {2, 6}, {4, 0}}}}},
        {'W', {5, {{{0, 0}, {1.2, 6}, {2.5, 2.5}, {3.8, 6}, {5, 0}}}}},
        {'X', {4, {{{0, 0}, {4, 6}}, {{4, 0}, {0, 6}}}}},
        {'Y', {4, {{{0, 0}, {2, 3}, {4, 0}}, {{2, 3}, {2, 6}}}}},
        {'Z', {4, {{{0, 0}, {4, 0}, {0, 6}, {4, 6}}}}},
        {'0', {4, {ring, {{3.5, 0.8}, {0.5, 5.2}}}}},
        {'1', {3, {{{0.5, 1}, {1.5, 0}, {1.5, 6}}, {{0.3, 6}, {2.7, 6}}}}},
        {'2', {4, {{{0, 1}, {0.8, 0}, {3.2, 0}, {4, 0.8}, {4, 2.2}, {0, 6}, {4, 6}}}}},
        {'3',
         {4,
          {{{0, 0.8}, {0.8, 0}, {3.2, 0}, {4, 0.8}, {4, 2.2}, {3.2, 3}, {1.5, 3}},
           {{3.2, 3}, {4, 3.8}, {4, 5.2}, {3.2, 6}, {0.8, 6}, {0, 5.2}}}}},
        {'4', {4, {{{3, 6}, {3, 0}, {0, 4}, {4, 4}}}}},
        {'5',
         {4, {{{4, 0}, {0, 0}, {0, 2.8}, {3.2, 2.8}, {4, 3.6}, {4, 5.2}, {3.2, 6}, {0.8, 6}, {0, 5.2}}}}},
        {'6',
         {4,
          {{{3.8, 0.5},
            {3, 0},
            {1, 0},
            {0, 1},
            {0, 5.2},
            {0.8, 6},
            {3.2, 6},
            {4, 5.2},
            {4, 3.8},
            {3.2, 3},
            {0, 3}}}}},
        {'7', {4, {{{0, 0}, {4, 0}, {1.5, 6}}}}},
        {'8', {4, {upperLoop, lowerLoop}}},
        {'9',
         {4,
          {{{4, 3},
            {0.8, 3},
            {0, 2.2},
            {0, 0.8},
            {0.8, 0},
            {3.2, 0},
            {4, 0.8},
            {4, 5},
            {3, 6},
            {1, 6},
            {0.2, 5.5}}}}},
        {'!', {1, {{{0.5, 0}, {0.5, 4}}, dot}}},
        {'?',
         {4, {{{0, 1}, {0.8, 0}, {3.2, 0}, {4, 0.8}, {4, 2}, {2, 3.4}, {2, 4.3}}, {{2, 5.7}, {2, 5.8}}}}},
        {'.', {1, {dot}}},
        {',', {1, {tail}}},
        {':', {1, {highDot, dot}}},
        {';', {1, {highDot, tail}}},
        {'\'', {1, {{{0.5, 0}, {0.5, 1.8}}}}},
        {'"', {2.5, {{{0.5, 0}, {0.5, 1.8}}, {{2, 0}, {2, 1.8}}}}},
        {'-', {3, {{{0, 3}, {3, 3}}}}},
        {'_', {4, {{{0, 6}, {4, 6}}}}},
        {'/', {3, {{{3, 0}, {0, 6}}}}},
        {'\\', {3, {{{0, 0}, {3, 6}}}}},
        {'|', {1, {{{0.5, -0.5}, {0.5, 6.5}}}}},
        {'(', {2, {{{2, 0}, {0.8, 1.2}, {0.5, 3}, {0.8, 4.8}, {2, 6}}}}},
        {')', {2, {{{0, 0}, {1.2, 1.2}, {1.5, 3}, {1.2, 4.8}, {0, 6}}}}},
        {'[', {2, {{{2, 0}, {0, 0}, {0, 6}, {2, 6}}}}},
        {']', {2, {{{0, 0}, {2, 0}, {2, 6}, {0, 6}}}}},
        {'{',
         {2.5, {{{2.5, 0}, {1.5, 0}, {1, 0.6}, {1, 2.4}, {0, 3}, {1, 3.6}, {1, 5.4}, {1.5, 6}, {2.5, 6}}}}},
        {'}',
         {2.5, {{{0, 0}, {1, 0}, {1.5, 0.6}, {1.5, 2.4}, {2.5, 3}, {1.5, 3.6}, {1.5, 5.4}, {1, 6}, {0, 6}}}}},
        {'<', {3, {{{3, 0.8}, {0, 3}, {3, 5.2}}}}},
        {'>', {3, {{{0, 0.8}, {3, 3}, {0, 5.2}}}}},
        {'~', {4, {{{0, 3.5}, {1, 2.7}, {2, 3.2}, {3, 3.7}, {4, 2.9}}}}},
        {'^', {4, {{{0, 2.5}, {2, 0}, {4, 2.5}}}}},
        {'*', {4, {{{2, 1}, {2, 5}}, {{0.3, 2}, {3.7, 4}}, {{0.3, 4}, {3.7, 2}}}}},
        {'+', {4, {{{2, 1}, {2, 5}}, {{0, 3}, {4, 3}}}}},
        {'=', {4, {{{0, 2}, {4, 2}}, {{0, 4}, {4, 4}}}}},
        {'#', {4, {{{1.3, 0}, {0.7, 6}}, {{3.3, 0}, {2.7, 6}}, {{0, 2}, {4, 2}}, {{0, 4}, {4, 4}}}}},
        {'%',
         {4,
          {{{4, 0}, {0, 6}},
           {{0.5, 0.3}, {1.3, 0.3}, {1.3, 1.7}, {0.5, 1.7}, {0.5, 0.3}},
           {{2.7, 4.3}, {3.5, 4.3}, {3.5, 5.7}, {2.7, 5.7}, {2.7, 4.3}}}}},
        {'$', {4, {ess, {{2, -0.5}, {2, 6.5}}}}},
        {'&',
         {4,
          {{{4, 6},
            {0.6, 2},
            {0.6, 0.8},
            {1.4, 0},
            {2.4, 0},
            {3, 0.8},
            {3, 1.6},
            {0, 4},
            {0, 5.2},
            {0.8, 6},
            {2.2, 6},
            {4, 3.5}}}}},
        {'@',
         {4,
          {{{3, 4},
            {3, 2},
            {1.5, 2},
            {1, 3},
            {1.5, 4},
            {3, 4},
            {4, 3.5},
            {4, 0.8},
            {3.2, 0},
            {0.8, 0},
            {0, 0.8},
            {0, 5.2},
            {0.8, 6},
            {4, 6}}}}},
        {U'\u20AC', {4, {cee, {{-0.3, 2.3}, {2.8, 2.3}}, {{-0.3, 3.7}, {2.8, 3.7}}}}},
        {U'\u00A3',
         {4, {{{3.5, 0.8}, {2.8, 0}, {1.8, 0}, {1, 0.8}, {1, 6}}, {{0, 6}, {4, 6}}, {{0, 3}, {2.6, 3}}}}},
        {U'\u21E7', {4, {{{0, 3}, {2, 0}, {4, 3}, {3, 3}, {3, 6}, {1, 6}, {1, 3}, {0, 3}}}}},
        {' ', {2.5, {}}},
    };
    return font;
}

// The code points of a UTF-8 text, ASCII letters in capitals; a stray byte stands for itself.
std::u32string capitalCodePoints(const std::string& text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte tells the length of the sequence. Bytes below 0xC0 count as single, which
        // covers ASCII as well as a continuation byte met out of place.
        const int n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        // Keeps the payload bits of the lead byte: the mask is 0x1F for two bytes, 0x0F for three
        // and 0x07 for four. The euro sign, E2 82 AC, starts with 2, then gives 0x82 and finally
        // 0x20AC.
        char32_t cp = n == 1 ? b : b & (0x3F >> (n - 1));
        // Stops at the end of the text, so a sequence cut short is not read past it and gives the
        // value gathered so far.
        for (int k = 1; k < n && i + k < text.size(); ++k)
            cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out += n == 1 ? static_cast<char32_t>(std::toupper(b)) : cp;
        i += n;
    }
    return out;
}

// How a word is painted: a drop shadow, an outline in `edge` and a fill that runs from `top` to `bottom`.
struct WordLook {
    Rgba top, bottom, edge, shadow;
    double drop = 0.45; // of the letter size
};

// A word in the stroke font, as large as the box (x, y, w, h) allows with a margin of `pad`, centred in it.
// Letters outside the font are left out.
void drawWord(Canvas& c, const std::string& text, double bx, double by, double w, double h, double pad,
              const WordLook& look) {
    const auto& font = strokeFont();
    // All in font units. Fills of neighbouring letters, 2 * 0.55 wide, just stay apart across the
    // gap of 1.2, while their outlines, 2 * 1.05 wide, run together into one border round the
    // word.
    constexpr double kGap = 1.2, kFill = 0.55, kOutline = 1.05;
    std::vector<std::pair<const Glyph*, double>> glyphs; // and their left edge in units
    double units = 0;
    for (char32_t ch : capitalCodePoints(text)) {
        auto it = font.find(ch);
        if (it == font.end()) continue;
        if (!glyphs.empty()) units += kGap;
        glyphs.emplace_back(&it->second, units);
        units += it->second.width;
    }
    // Pixels per font unit, the smaller of what width and height allow; the outline on both sides
    // and half a unit of slack are counted in. "HI" in 200 by 100 with a pad of 4 allows 192 / 9.8
    // = 19.6 across but 92 / 8.6 = 10.7 down, so 10.7 is taken.
    const double size =
        std::min((w - 2 * pad) / (units + 2 * kOutline + 0.5), (h - 2 * pad) / (6 + 2 * kOutline + 0.5));
    // The outlined word is centred, then the outline's width is added, because glyph coordinates
    // start at the middle of a stroke and the outline reaches further left and up.
    const double left = bx + (w - (units + 2 * kOutline) * size) / 2 + kOutline * size;
    const double top = by + (h - (6 + 2 * kOutline) * size) / 2 + kOutline * size;
    const double drop = size * look.drop;
    struct Layer {
        double halfWidth, dx, dy;
        Fill paint;
    };
    const Layer layers[] = {{kOutline * size, drop, drop, solid(look.shadow)},
                            {kOutline * size, 0, 0, solid(look.edge)},
                            {kFill * size, 0, 0, vertical(look.top, look.bottom, top, top + 6 * size)}};
    // Layer by layer over the whole word, not letter by letter: otherwise the outline of one
    // letter would cover part of the fill of the letter before it.
    for (const auto& layer : layers)
        for (const auto& placed : glyphs) {
            const auto& glyph = placed.first;
            const double x = placed.second;
            std::vector<Shape> segments;
            // All strokes of a glyph are gathered into one shape. Painted one at a time, a
            // translucent colour such as the shadow's would be blended twice where strokes meet
            // and show darker joints.
            for (const auto& line : glyph->strokes)
                for (std::size_t i = 0; i + 1 < line.size(); ++i) {
                    const auto at = [&](const std::pair<double, double>& p) {
                        return std::pair{left + (x + p.first) * size + layer.dx,
                                         top + p.second * size + layer.dy};
                    };
                    const auto [ax, ay] = at(line[i]);
                    const auto [bx2, by2] = at(line[i + 1]);
                    segments.push_back(segment(ax, ay, bx2, by2, layer.halfWidth));
                }
            const Shape shape = [&](double px, double py) {
                return std::any_of(segments.begin(), segments.end(),
                                   [&](const Shape& seg) { return seg(px, py); });
            };
            // Only the surroundings of this glyph are sampled: its place in this layer, widened by
            // the stroke's half width and a pixel for the smoothed edge. Without the box every
            // glyph would cost a pass over the whole canvas.
            const double x0 = left + x * size + layer.dx - layer.halfWidth - 1;
            const double y0 = top + layer.dy - layer.halfWidth - 1;
            c.paint(shape, layer.paint, static_cast<int>(x0), static_cast<int>(y0),
                    static_cast<int>(std::ceil(x0 + (glyph->width + 0.5) * size + 2 * layer.halfWidth + 2)),
                    static_cast<int>(std::ceil(y0 + 6.5 * size + 2 * layer.halfWidth + 2)), true);
        }
}

// A word in the stroke font over the whole picture, with an outline and a drop shadow (by default `fill`,
// lighter and darker): the effects' titles.
void bannerStyle(Canvas& c, Spec& s) {
    const double w = c.width(), h = c.height(), pad = std::min(w, h) * 0.04;
    const Rgba fill = s.color("fill", {1, 0.8, 0.2, 1});
    // `fill` only supplies defaults: an entry that gives both `top` and `bottom` decides the
    // letters' colours without it.
    const WordLook look{s.color("top", shade(fill, 0.45)), s.color("bottom", shade(fill, -0.3)),
                        s.color("edge", {0.15, 0.05, 0, 1}), s.color("shadow", {0, 0, 0, 0.45}),
                        s.number("drop", 0.45)};
    drawWord(c, s.text("text", ""), 0, 0, w, h, pad, look);
}

// A keyboard: a dark plate with one key per entry of `keys` ([x, y, width, height, label]), the command
// keys (labels of more than one letter, and the blank space bar) darker, each label in the stroke font.
void keyboardStyle(Canvas& c, Spec& s) {
    const double h = c.height();
    c.paint([](double, double) { return true; },
            vertical(s.color("top", {0.2, 0.22, 0.26, 1}), s.color("bottom", {0.1, 0.11, 0.13, 1}), 0, h));
    const Rgba key = s.color("fill", {0.42, 0.45, 0.5, 1}),
               command = s.color("command", {0.28, 0.3, 0.34, 1});
    // The same colour at top and bottom makes a flat label, and a shadow with alpha 0 leaves no
    // trace, so only the outline and the letters show.
    const WordLook look{s.color("label", {0.97, 0.97, 0.97, 1}),
                        s.color("label", {0.97, 0.97, 0.97, 1}),
                        {0.08, 0.08, 0.1, 0.9},
                        {0, 0, 0, 0},
                        0};
    const auto keys = s.json.find("keys");
    if (keys == s.json.end() || !keys->is_array()) {
        // Stops with the plate already painted. That does no harm, as render() discards the canvas
        // once an error is set.
        s.error = "a keyboard needs its keys";
        return;
    }
    for (const auto& k : *keys) {
        if (!k.is_array() || k.size() != 5 || !k[4].is_string()) {
            s.error = "a key is [x, y, width, height, label]";
            return;
        }
        const double x = k[0], y = k[1], kw = k[2], kh = k[3];
        const std::string label = k[4];
        // Counts code points, not bytes, so a single symbol of several bytes, such as the euro
        // sign, still makes a plain key. An empty label counts 0 and falls among the command keys.
        const bool plain = capitalCodePoints(label).size() == 1;
        const Rgba face = plain ? key : command;
        // The key's rectangle rounded outwards with a pixel to spare, so that painting a key
        // samples only its own area, not the whole keyboard.
        const int x0 = static_cast<int>(x) - 1, y0 = static_cast<int>(y) - 1;
        const int x1 = static_cast<int>(std::ceil(x + kw)) + 1, y1 = static_cast<int>(std::ceil(y + kh)) + 1;
        // The dark base is painted first and the face over it, smaller by 1.5 pixels at the sides,
        // 1 at the top and 3 at the bottom. The wider rim below makes the key look raised.
        c.paint(roundRect(x, y, x + kw, y + kh, 9), solid(shade(face, -0.45)), x0, y0, x1, y1, true);
        c.paint(roundRect(x + 1.5, y + 1, x + kw - 1.5, y + kh - 3, 8),
                vertical(shade(face, 0.15), shade(face, -0.1), y, y + kh), x0, y0, x1, y1, true);
        if (!label.empty()) {
            // The label's height is half of the key's for a single letter and 0.36 of it for
            // longer ones: 30 or 21.6 pixels on a key 60 high. The word is then drawn 2 pixels
            // above the middle, as the face sits higher than its base.
            const double lh = std::min(kh * 0.5, plain ? kh * 0.5 : kh * 0.36);
            drawWord(c, label, x, y + (kh - lh) / 2 - 2, kw, lh, std::min(kw, lh) * 0.04, look);
        }
    }
}

// A soft bar of light along the picture's longer side, fading out towards its ends and its edges: glints
// and speed lines.
void streakStyle(Canvas& c, Spec& s) {
    const double w = c.width(), h = c.height();
    const bool wide = w >= h;
    const Rgba color = s.color("fill", kWhite);
    c.paint([](double, double) { return true; },
            [&](double x, double y) {
                // Both run from 0 to 1, the first along the longer side and the second over the
                // shorter, so one formula serves wide and tall pictures.
                const double along = wide ? x / w : y / h, across = wide ? y / h : x / w;
                // `ends` follows half a sine wave, 0 at both ends and 1 midway; `edge` rises in a
                // straight line from 0 at the sides to 1 on the middle line. A point midway along
                // and a quarter across keeps 0.5 to the power 1.6, about a third, of the colour's
                // alpha.
                const double ends = std::sin(std::numbers::pi * along), edge = 1 - std::abs(2 * across - 1);
                return withAlpha(color, color.a * ends * std::pow(edge, 1.6));
            });
}

// One colour over the whole picture: masks (white shows) and plain swatches.
void solidStyle(Canvas& c, Spec& s) {
    c.paint([](double, double) { return true; }, solid(s.color("fill", kWhite)));
}

// A colour ramp from `top` to `bottom` (or left to right with "horizontal"): bars, fills and shades.
void gradientStyle(Canvas& c, Spec& s) {
    const double w = c.width(), h = c.height();
    const Rgba a = s.color("top", kWhite), b = s.color("bottom", {0, 0, 0, 1});
    // Any other word than "horizontal" gives the vertical ramp.
    const bool across = s.text("direction", "vertical") == std::string("horizontal");
    c.paint([](double, double) { return true; },
            [&](double x, double y) { return mix(a, b, across ? x / w : y / h); });
}

// A hollow rounded frame: the border ring in `edge` with a lit inner line, nothing inside.
void outlineStyle(Canvas& c, Spec& s) {
    const double w = c.width(), h = c.height();
    const double r = s.number("radius", 24), border = s.number("border", 8);
    const Rgba edge = s.color("edge", kWhite);
    c.paint(without(roundRect(0, 0, w, h, r),
                    roundRect(border, border, w - border, h - border, std::max(0.0, r - border))),
            vertical(shade(edge, 0.3), shade(edge, -0.3), 0, h));
    // The inner line is a ring 2 pixels wide that begins where the border ends; its radii shrink
    // with it so that the corners stay parallel.
    c.paint(without(roundRect(border, border, w - border, h - border, std::max(0.0, r - border)),
                    roundRect(border + 2, border + 2, w - border - 2, h - border - 2,
                              std::max(0.0, r - border - 2))),
            solid(withAlpha(kWhite, 0.45)));
}

// A mask cut in two: black on the left, white on the right, with a soft seam of `soft` pixels.
void splitStyle(Canvas& c, Spec& s) {
    // The lower limit of half a pixel keeps the division below away from zero and leaves an almost
    // hard cut.
    const double w = c.width(), soft = std::max(0.5, s.number("soft", 2));
    c.paint([](double, double) { return true; },
            [&](double x, double) {
                // The ramp is centred on the middle. In a picture 100 wide with `soft` 2 it is 0
                // up to x = 49, 0.5 at 50 and 1 from 51 on, so the pixels beside the cut, with
                // centres at 49.5 and 50.5, get 0.25 and 0.75.
                const double t = std::clamp((x - w / 2) / soft + 0.5, 0.0, 1.0);
                return Rgba{t, t, t, 1};
            });
}

// A sprite sheet of a hit effect: `columns` x `rows` cells, row by row; each frame a flash with spikes that
// grows and fades, so that a played sheet reads as a burst.
void sheetStyle(Canvas& c, Spec& s) {
    // At least one column and one row, since both divide the picture's size; no spikes at all is
    // allowed.
    const int columns = std::max(1, static_cast<int>(s.number("columns", 4)));
    const int rows = std::max(1, static_cast<int>(s.number("rows", 8)));
    const int spikes = std::max(0, static_cast<int>(s.number("spikes", 8)));
    const Rgba core = s.color("fill", {1, 0.9, 0.5, 1}), rim = s.color("edge", {1, 0.4, 0.1, 1});
    const double cw = c.width() / static_cast<double>(columns), ch = c.height() / static_cast<double>(rows);
    const int frames = columns * rows;
    for (int i = 0; i < frames; ++i) {
        // The frame's time, 0 for the first and 1 for the last. A sheet of one frame stays at 0
        // instead of dividing by zero.
        const double t = frames > 1 ? static_cast<double>(i) / (frames - 1) : 0;
        // Column is the remainder and row the quotient: with 4 columns, frame 5 is in the second
        // cell of the second row.
        const double cx = (i % columns + 0.5) * cw, cy = (i / columns + 0.5) * ch;
        // `room` is the largest radius that stays a pixel clear of the cell's sides. The flash
        // grows from 0.25 to 0.95 of it, fast at first because of the root: a quarter of the way
        // through it has already reached 0.6.
        const double room = std::min(cw, ch) / 2 - 1, radius = room * (0.25 + 0.7 * std::sqrt(t));
        // Flash and spikes both scale their alpha by this, so the last of several frames is blank
        // and the burst ends without a jump.
        const double fade = 1 - t;
        // The cell in whole pixels, rounded outwards. Handing it to paint() saves work and keeps a
        // thick spike from reaching far into a neighbouring frame.
        const int x0 = static_cast<int>((i % columns) * cw), y0 = static_cast<int>((i / columns) * ch);
        const int x1 = static_cast<int>(std::ceil(x0 + cw)), y1 = static_cast<int>(std::ceil(y0 + ch));
        c.paint(
            circle(cx, cy, radius),
            [&](double x, double y) {
                const double d = std::hypot(x - cx, y - cy) / radius;
                return withAlpha(mix(core, rim, d), fade * std::pow(std::max(0.0, 1 - d), 0.7));
            },
            x0, y0, x1, y1);
        for (int k = 0; k < spikes; ++k) {
            // Spikes are spread evenly and turn by half their spacing over the sheet, so they seem
            // to move as well as grow. With no spikes the loop body, and so this division, is not
            // reached.
            const double angle = 2 * std::numbers::pi * (k + 0.5 * t) / spikes;
            const double inner = radius * 0.4, outer = std::min(room, radius * 1.35);
            c.paint(segment(cx + inner * std::cos(angle), cy + inner * std::sin(angle),
                            cx + outer * std::cos(angle), cy + outer * std::sin(angle),
                            std::max(1.0, room * 0.05 * fade)),
                    solid(withAlpha(core, 0.9 * fade)), x0, y0, x1, y1);
        }
    }
}

// Chevrons pointing right, one every `period` pixels across the whole width: a strip that scrolls seamlessly
// by whole periods.
void chevronsStyle(Canvas& c, Spec& s) {
    const double h = c.height(), period = std::max(4.0, s.number("period", 16));
    const Rgba color = s.color("fill", kWhite), edge = s.color("edge", {0, 0, 0, 0.5});
    const double t = h * 0.16;
    auto chevron = [&](double grow) {
        return [=](double x, double y) {
            // Only the remainder of x by the period is used, so each period looks the same and a
            // shift by one changes nothing.
            const double local = std::fmod(x, period), tip = period * 0.75, back = period * 0.15;
            // Where the chevron's middle line lies at this height: at the tip at mid-height,
            // falling back evenly to `back` at the top and bottom edge. A period of 16 gives 12
            // and 2.4.
            const double along = tip - std::abs(y - h / 2) * (tip - back) / (h / 2);
            return std::abs(local - along) <= t + grow;
        };
    };
    // The edge colour goes first with strokes one pixel thicker on each side, and what the second
    // pass leaves uncovered is the outline.
    c.paint(chevron(1), solid(edge));
    c.paint(chevron(0), solid(color));
}

// ---- fighters ----
// Stand-in fighters: a body in full-body pixels (400 by 800), and the accessory parts, each drawn to fill its
// own picture, so that they sit where the placements of the character data put them.

struct Prim {
    enum Kind { Segment, Oval, Box } kind;
    double a, b, c, d,
        e; // segment: from (a, b) to (c, d), half width e; oval: centre, radii; box: corners, radius
};

// `grow` moves the boundary outwards by that many pixels, which is how an outline is made from the
// same parts. For a box the radius grows too, so its corners stay concentric.
Shape primShape(const Prim& p, double grow) {
    switch (p.kind) {
    case Prim::Segment: return segment(p.a, p.b, p.c, p.d, p.e + grow);
    case Prim::Oval: return ellipse(p.a, p.b, p.c + grow, p.d + grow);
    case Prim::Box: return roundRect(p.a - grow, p.b - grow, p.c + grow, p.d + grow, p.e + grow);
    }
    return [](double, double) { return false; };
}

// One shape from all parts, so that an outline runs round the whole figure. Painting the parts one
// by one would draw edges where a limb meets the body.
Shape unionOf(const std::vector<Prim>& prims, double grow) {
    std::vector<Shape> shapes;
    for (const auto& p : prims)
        shapes.push_back(primShape(p, grow));
    return [shapes](double x, double y) {
        return std::any_of(shapes.begin(), shapes.end(), [&](const Shape& sh) { return sh(x, y); });
    };
}

// The body of a fighter standing with both fists at hip height: centre `cx`, hands `hand` from it.
std::vector<Prim> bodyPrims(double cx, double hand, double build) {
    // `build` widens trunk and limbs but leaves all heights, the head and the fists as they are,
    // so broad and slim fighters line up vertically.
    std::vector<Prim> p = {
        {Prim::Oval, cx, 102, 46, 58, 0},
        {Prim::Box, cx - 20, 140, cx + 20, 192, 8},
        {Prim::Box, cx - 80 * build, 168, cx + 80 * build, 400, 42 * build},
        {Prim::Box, cx - 68 * build, 330, cx + 68 * build, 430, 24},
    };
    // Each arm and leg is written once and mirrored by the sign. The elbow lies 10 pixels further
    // out than the fist, and knee and ankle a little further out than the hip.
    for (double side : {-1.0, 1.0}) {
        const double shoulder = cx + side * 70 * build, elbow = cx + side * (hand + 10),
                     fist = cx + side * hand;
        p.push_back({Prim::Segment, shoulder, 196, elbow, 288, 21 * build});
        p.push_back({Prim::Segment, elbow, 288, fist, 372, 17 * build});
        p.push_back({Prim::Oval, fist, 376, 23, 25, 0});
        const double hip = cx + side * 36 * build, knee = cx + side * 44 * build,
                     ankle = cx + side * 46 * build;
        p.push_back({Prim::Segment, hip, 420, knee, 590, 30 * build});
        p.push_back({Prim::Segment, knee, 590, ankle, 762, 24 * build});
        // The foot points outwards from the ankle. roundRect() needs its left side first, and for
        // the left foot the toe is the smaller x, hence min and max: with cx = 200 and build = 1
        // the feet span 114 to 154 and 246 to 286.
        p.push_back({Prim::Box, std::min(ankle, ankle + side * 40), 750, std::max(ankle, ankle + side * 40),
                     792, 14});
    }
    return p;
}

// The whole body, or the part of it from (cropX, cropY) at `scale`: the icon and catalog pictures are cut
// from the same body. Optional "shorts" and "hair" colours dress it for the catalog.
void figureStyle(Canvas& c, Spec& s) {
    const double scale = s.number("scale", 1), ox = s.number("cropX", 0), oy = s.number("cropY", 0);
    const double cx = s.number("cx", 200), hand = s.number("hand", 110), build = s.number("build", 1);
    const auto prims = bodyPrims(cx, hand, build);
    // Turns a canvas pixel into a point of the body before asking the shape, so the body itself is
    // never rescaled: with scale 0.5 and cropX 100, pixel 10 looks at body x 120. The outline of 4
    // is in body pixels too and shrinks with the scale, which must not be zero.
    auto mapped = [&](Shape shape) {
        return [=](double x, double y) { return shape(ox + x / scale, oy + y / scale); };
    };
    const Rgba skin = s.color("skin", {0.86, 0.66, 0.5, 1}), edge = s.color("edge", {0.25, 0.15, 0.1, 1});
    c.paint(mapped(unionOf(prims, 4)), solid(edge));
    c.paint(mapped(unionOf(prims, 0)), [&](double x, double y) {
        const double bx = ox + x / scale;
        // Light from the upper left: up to 0.2 lighter left of the centre line and as much darker
        // right of it, plus a drift from +0.06 at the top of the body to -0.06 at y = 800. Using
        // body coordinates gives a crop the same shading as the full figure.
        return shade(skin, std::clamp((cx - bx) / 300, -0.2, 0.2) + 0.06 - 0.12 * (oy + y / scale) / 800);
    });
    // The key's presence decides whether shorts are drawn; the fallback colour serves only an
    // entry whose value is no colour, which render() then rejects. Hair works the same way.
    if (s.json.contains("shorts")) {
        const Rgba shorts = s.color("shorts", {0.2, 0.3, 0.8, 1});
        // A waist piece and two legs with 8 pixels between them. The waist covers that gap down to
        // 470, so the slit shows only from there to 560.
        const Shape pants = either(roundRect(cx - 72 * build, 380, cx + 72 * build, 470, 16),
                                   either(roundRect(cx - 80 * build, 430, cx - 4, 560, 14),
                                          roundRect(cx + 4, 430, cx + 80 * build, 560, 14)));
        c.paint(mapped(pants), solid(shorts));
    }
    if (s.json.contains("hair")) {
        // An oval over the skull minus a lower one that frees the face: they start at y 38 and 68,
        // which leaves 30 pixels of hair at the crown, thinning down the sides.
        const Shape hair = without(ellipse(cx, 88, 52, 50), ellipse(cx, 120, 44, 52));
        c.paint(mapped(hair), solid(s.color("hair", {0.1, 0.08, 0.06, 1})));
    }
}

// Head and shoulders for the small icon (128 by 128).
void bustStyle(Canvas& c, Spec& s) {
    const double w = c.width(), h = c.height();
    const Rgba skin = s.color("skin", {0.86, 0.66, 0.5, 1}), edge = s.color("edge", {0.25, 0.15, 0.1, 1});
    // Head, neck and shoulders in shares of the picture. The shoulders' box runs to 1.3 h, so its
    // lower rounded corners fall outside and the bust is cut off straight at the bottom.
    const std::vector<Prim> prims = {{Prim::Oval, w / 2, h * 0.4, w * 0.24, h * 0.29, 0},
                                     {Prim::Box, w * 0.42, h * 0.6, w * 0.58, h * 0.8, 4},
                                     {Prim::Box, w * 0.03, h * 0.7, w * 0.97, h * 1.3, w * 0.2}};
    c.paint(unionOf(prims, 3), solid(edge));
    c.paint(unionOf(prims, 0), vertical(shade(skin, 0.1), shade(skin, -0.15), 0, h));
}

// A face filling the picture: ears, eyes, brows, nose and one of four mouths.
void paintFace(Canvas& c, Spec& s, double w, double h) {
    const Rgba ink = s.color("ink", {0.16, 0.1, 0.08, 1});
    const double t = std::max(1.0, w * 0.03);
    const std::string mouth = s.text("mouth", "flat");
    // Tilts the brows by moving their two ends in opposite directions. For "grin" the inner ends
    // go up to 0.33 h and the outer ones down to 0.38 h; for "open" the inner ends are the lower
    // ones, which gives a frown.
    const double brow = mouth == "grin" ? -0.03 : mouth == "open" ? 0.02 : 0;
    for (double side : {-1.0, 1.0}) {
        c.paint(ellipse(w / 2 + side * w * 0.17, h * 0.46, w * 0.055, h * 0.045), solid(ink));
        c.paint(
            segment(w / 2 + side * w * 0.1, h * (0.36 + brow), w / 2 + side * w * 0.26, h * (0.35 - brow), t),
            solid(ink));
    }
    c.paint(segment(w / 2, h * 0.5, w / 2 - w * 0.03, h * 0.6, t * 0.7), solid(ink));
    if (mouth == "open")
        c.paint(ellipse(w / 2, h * 0.72, w * 0.08, h * 0.05), solid(ink));
    else if (mouth == "smile" || mouth == "grin") {
        // Smile and grin are the same two strokes meeting at a low middle point; a grin only
        // reaches further out. Any other word, "flat" included, gets the straight mouth below.
        const double wide = mouth == "grin" ? 0.17 : 0.11;
        c.paint(either(segment(w / 2 - w * wide, h * 0.69, w / 2, h * 0.74, t),
                       segment(w / 2, h * 0.74, w / 2 + w * wide, h * 0.69, t)),
                solid(ink));
    } else {
        c.paint(segment(w / 2 - w * 0.1, h * 0.72, w / 2 + w * 0.1, h * 0.72, t), solid(ink));
    }
}

// The outline of a part inside the box (x0, y0)-(x1, y1); `right` mirrors the parts that have a side.
using PartFn = Shape (*)(double x0, double y0, double x1, double y1, bool right);

// The skull leaves 8 percent of the width free on each side for the ears, whose outer edges touch
// the box. Like the other parts it is built from shares of its box, so partStyle() can ask for it
// again in a smaller one.
Shape headPart(double x0, double y0, double x1, double y1, bool) {
    const double w = x1 - x0, h = y1 - y0;
    return either(ellipse(x0 + w / 2, y0 + h / 2, w * 0.42, h / 2),
                  either(ellipse(x0 + w * 0.08, y0 + h * 0.5, w * 0.08, h * 0.1),
                         ellipse(x1 - w * 0.08, y0 + h * 0.5, w * 0.08, h * 0.1)));
}

Shape shortHairPart(double x0, double y0, double x1, double y1, bool) {
    const double w = x1 - x0, h = y1 - y0;
    // The oval cut away starts 0.4 of the height down and is a tenth of the width narrower on each
    // side, so the hair is thickest at the crown and tapers beside the face.
    return without(ellipse(x0 + w / 2, y0 + h * 0.62, w / 2, h * 0.62),
                   ellipse(x0 + w / 2, y0 + h * 1.02, w * 0.4, h * 0.62));
}

Shape longHairPart(double x0, double y0, double x1, double y1, bool) {
    const double w = x1 - x0, h = y1 - y0;
    const Shape cap = ellipse(x0 + w / 2, y0 + h * 0.2, w / 2, h * 0.2);
    const Shape sides = either(roundRect(x0, y0 + h * 0.15, x0 + w * 0.22, y1, w * 0.1),
                               roundRect(x1 - w * 0.22, y0 + h * 0.15, x1, y1, w * 0.1));
    // The opening for the face is cut from cap and side locks together. It ends at 0.55 of the
    // height, and below that the locks hang down to the bottom with the space between them empty.
    return without(either(cap, sides), ellipse(x0 + w / 2, y0 + h * 0.33, w * 0.36, h * 0.22));
}

Shape shirtPart(double x0, double y0, double x1, double y1, bool) {
    const double w = x1 - x0, h = y1 - y0;
    const Shape body = roundRect(x0 + w * 0.18, y0, x1 - w * 0.18, y1, w * 0.08);
    const Shape sleeves =
        either(segment(x0 + w * 0.25, y0 + h * 0.08, x0 + w * 0.08, y0 + h * 0.3, w * 0.09),
               segment(x1 - w * 0.25, y0 + h * 0.08, x1 - w * 0.08, y0 + h * 0.3, w * 0.09));
    // The neckline is an oval centred on the top edge, so only its lower half cuts into the cloth.
    return without(either(body, sleeves), ellipse(x0 + w / 2, y0, w * 0.14, h * 0.08));
}

Shape topPart(double x0, double y0, double x1, double y1, bool) {
    const double w = x1 - x0, h = y1 - y0;
    const Shape band = roundRect(x0 + w * 0.08, y0 + h * 0.3, x1 - w * 0.08, y0 + h * 0.8, w * 0.12);
    const Shape straps = either(segment(x0 + w * 0.28, y0 + h * 0.02, x0 + w * 0.24, y0 + h * 0.4, w * 0.05),
                                segment(x1 - w * 0.28, y0 + h * 0.02, x1 - w * 0.24, y0 + h * 0.4, w * 0.05));
    return either(band, straps);
}

Shape trunksPart(double x0, double y0, double x1, double y1, bool) {
    const double w = x1 - x0, h = y1 - y0;
    // The waist piece covers the upper 60 percent, so the gap of 4 percent between the legs is
    // open only below it. pantsPart() follows the same plan with a shorter waist and a gap of 6.
    return either(roundRect(x0, y0, x1, y0 + h * 0.6, w * 0.06),
                  either(roundRect(x0, y0, x0 + w * 0.48, y1, w * 0.08),
                         roundRect(x0 + w * 0.52, y0, x1, y1, w * 0.08)));
}

Shape pantsPart(double x0, double y0, double x1, double y1, bool) {
    const double w = x1 - x0, h = y1 - y0;
    return either(roundRect(x0, y0, x1, y0 + h * 0.22, w * 0.06),
                  either(roundRect(x0 + w * 0.02, y0, x0 + w * 0.47, y1, w * 0.1),
                         roundRect(x0 + w * 0.53, y0, x1 - w * 0.02, y1, w * 0.1)));
}

Shape glovePart(double x0, double y0, double x1, double y1, bool right) {
    const double w = x1 - x0, h = y1 - y0;
    // A right glove has its thumb on the left of the picture, a left one on the right.
    const double thumbX = right ? x0 + w * 0.2 : x1 - w * 0.2;
    return either(ellipse(x0 + w / 2, y0 + h * 0.4, w * 0.46, h * 0.39),
                  either(ellipse(thumbX, y0 + h * 0.55, w * 0.2, h * 0.17),
                         roundRect(x0 + w * 0.2, y0 + h * 0.66, x1 - w * 0.2, y1, w * 0.08)));
}

Shape maskPart(double x0, double y0, double x1, double y1, bool) {
    const double w = x1 - x0, h = y1 - y0;
    const Shape eyes = either(ellipse(x0 + w * 0.33, y0 + h * 0.45, w * 0.12, h * 0.07),
                              ellipse(x1 - w * 0.33, y0 + h * 0.45, w * 0.12, h * 0.07));
    // Eyes and mouth are real holes, left transparent, so whatever is drawn beneath the mask shows
    // through.
    return without(ellipse(x0 + w / 2, y0 + h / 2, w / 2, h / 2),
                   either(eyes, ellipse(x0 + w / 2, y0 + h * 0.74, w * 0.12, h * 0.06)));
}

const std::map<std::string, PartFn>& partTable() {
    static const std::map<std::string, PartFn> table = {
        {"head", headPart}, {"hair_short", shortHairPart}, {"hair_long", longHairPart}, {"shirt", shirtPart},
        {"top", topPart},   {"trunks", trunksPart},        {"pants", pantsPart},        {"glove", glovePart},
        {"mask", maskPart},
    };
    return table;
}

// One accessory part filling its picture: an outline in `edge`, the fill lit from the top left (or, with
// "shade", the grey of a multiplied shading that deepens to the right), and the part's own details.
void partStyle(Canvas& c, Spec& s) {
    const double w = c.width(), h = c.height();
    const std::string kind = s.text("part", "");
    const auto found = partTable().find(kind);
    // Without a known part there is nothing to paint; the error makes render() fail and names the
    // word that was not found.
    if (found == partTable().end()) {
        s.error = "unknown part " + kind;
        return;
    }
    const bool right = s.text("side", "left") == "right";
    // The default is 3.5 percent of the shorter side but never under 2 pixels: 3.5 for a part of
    // 200 by 100.
    const double border = s.number("border", std::max(2.0, std::min(w, h) * 0.035));
    const Rgba fill = s.color("fill", {0.8, 0.2, 0.2, 1}), edge = s.color("edge", {0.15, 0.08, 0.05, 1});
    // A shading is only the part's silhouette, white at the left and deepening to the given colour
    // at the right. It returns before the outline and the details, which would otherwise darken
    // whatever it is multiplied with.
    if (s.json.contains("shade")) {
        c.paint(found->second(0, 0, w, h, right), [&](double x, double) {
            return mix(kWhite, s.color("shade", {0.6, 0.6, 0.65, 1}), std::clamp(x / w, 0.0, 1.0));
        });
        return;
    }
    c.paint(found->second(0, 0, w, h, right), solid(edge));
    // The same part in a box smaller by the border on all sides, over the version in the edge
    // colour; the rim left showing is the outline.
    c.paint(found->second(border, border, w - border, h - border, right), [&](double x, double y) {
        // From 0.25 lighter in the top left corner to 0.25 darker in the bottom right, with the
        // plain fill colour on the diagonal between.
        return shade(fill, 0.25 - 0.5 * std::clamp((x / w + y / h) / 2, 0.0, 1.0));
    });
    if (kind == "head") paintFace(c, s, w, h);
    if (kind == "glove")
        c.paint(roundRect(w * 0.2 + border, h * 0.7, w * 0.8 - border, h * 0.8, 2),
                solid(s.color("trim", kWhite)));
    if (kind == "trunks" || kind == "pants")
        c.paint(roundRect(border, border, w - border, h * 0.1, 2), solid(s.color("trim", kWhite)));
    // A ring round each eye hole: the larger oval minus one of the size that maskPart() cuts out,
    // so the trim does not fill the holes.
    if (kind == "mask")
        c.paint(without(either(ellipse(w * 0.33, h * 0.45, w * 0.17, h * 0.11),
                               ellipse(w * 0.67, h * 0.45, w * 0.17, h * 0.11)),
                        either(ellipse(w * 0.33, h * 0.45, w * 0.12, h * 0.07),
                               ellipse(w * 0.67, h * 0.45, w * 0.12, h * 0.07))),
                solid(s.color("trim", kWhite)));
}

using Style = void (*)(Canvas&, Spec&);
// The names a manifest may use as "style". A new style needs its function and a line here;
// render() and styles() both read this table.
const std::map<std::string, Style>& styleTable() {
    static const std::map<std::string, Style> table = {
        {"frame", frameStyle},       {"button", buttonStyle},     {"icon", iconStyle},
        {"spinner", spinnerStyle},   {"glow", glowStyle},         {"picture", pictureStyle},
        {"banner", bannerStyle},     {"streak", streakStyle},     {"solid", solidStyle},
        {"arrow", arrowStyle},       {"keyboard", keyboardStyle}, {"gradient", gradientStyle},
        {"outline", outlineStyle},   {"split", splitStyle},       {"sheet", sheetStyle},
        {"chevrons", chevronsStyle}, {"figure", figureStyle},     {"bust", bustStyle},
        {"part", partStyle},
    };
    return table;
}

// Accepts only a non-empty relative path without a ".." component. "ui/a.png" passes and
// "a/../b.png" does not, though it would come back inside. Whole components are compared, so a
// name such as "a..b" is allowed.
bool safeRelative(const std::string& path) {
    const std::filesystem::path p(path);
    if (path.empty() || p.is_absolute()) return false;
    return std::none_of(p.begin(), p.end(), [](const auto& part) { return part == ".."; });
}

} // namespace

const std::vector<std::string>& styles() {
    // Filled once, on the first call, and sorted by name because the table is an ordered map.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& [name, fn] : styleTable())
            n.push_back(name);
        return n;
    }();
    return names;
}

// Stops at the first bad entry with `error` set; the entries before it stay in the result, so
// callers must look at `error` before using them.
Manifest readManifest(const std::filesystem::path& file) {
    Manifest m;
    const auto text = platform::readWholeFile(file);
    const auto json = text ? platform::parseJson(*text) : std::nullopt;
    // A file that cannot be read and one that does not parse end in the same message. contains()
    // comes before the lookup because the JSON is const here, and indexing a const object by a
    // missing key is not allowed.
    if (!json || !json->is_object() || !json->contains("images") || !(*json)["images"].is_array()) {
        m.error = file.string() + " is not a manifest {\"images\": [...]}";
        return m;
    }
    for (const auto& e : (*json)["images"]) {
        // A missing key reads as null, which fails the type test, so one test covers both a
        // missing and a mistyped value. Sizes must be whole numbers; their range is checked by
        // render().
        if (!e.is_object() || !e.value("path", nlohmann::json()).is_string() ||
            !e.value("width", nlohmann::json()).is_number_integer() ||
            !e.value("height", nlohmann::json()).is_number_integer() ||
            !e.value("style", nlohmann::json()).is_string()) {
            m.error = "an entry lacks path, width, height or style: " + e.dump();
            return m;
        }
        // The whole JSON object is kept as well: it is where the style later finds its own keys,
        // such as "radius" or "mark".
        Entry entry{e["path"], e["width"], e["height"], e["style"], e};
        if (!safeRelative(entry.path)) {
            m.error = "a path must stay inside the resource tree: " + entry.path;
            return m;
        }
        m.entries.push_back(std::move(entry));
    }
    return m;
}

// Gives no picture when the style is unknown, the size is out of range or a value was bad, and
// puts the entry's path and the reason in `error`, which may be null.
std::optional<platform::sdl::Picture> render(const Entry& entry, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<platform::sdl::Picture> {
        if (error) *error = entry.path + ": " + why;
        return std::nullopt;
    };
    const auto style = styleTable().find(entry.style);
    if (style == styleTable().end()) return fail("unknown style " + entry.style);
    // Checked before the canvas is made, as each pixel takes four doubles: 4096 by 4096 already
    // needs 512 MiB.
    if (entry.width <= 0 || entry.height <= 0 || entry.width > 4096 || entry.height > 4096)
        return fail("bad size");
    Canvas canvas(entry.width, entry.height);
    Spec spec{entry.spec, {}};
    style->second(canvas, spec);
    // Only now is it known whether each value the style asked for was good, because styles read
    // their keys as they paint. A key that the style does not ask for goes unnoticed.
    if (!spec.error.empty()) return fail(spec.error);
    return canvas.picture();
}

namespace {
// Goes by the extension alone, in small letters; any other path is handled as PNG.
bool isJpeg(const std::string& path) {
    const auto ext = std::filesystem::path(path).extension().string();
    return ext == ".jpg" || ext == ".jpeg";
}
} // namespace

// The format follows the entry's path, not `file`, so a picture can be written under a temporary
// name and still get the right encoding.
bool write(const Entry& entry, const platform::sdl::Picture& picture, const std::filesystem::path& file) {
    return isJpeg(entry.path) ? platform::sdl::writeJpg(picture, file)
                              : platform::sdl::writePng(picture, file);
}

// Tells whether a picture read from a file is the one the entry renders to now. Sizes are compared
// first, so the loop below can index both buffers alike.
bool matches(const Entry& entry, const platform::sdl::Picture& made, const platform::sdl::Picture& file) {
    if (made.width != file.width || made.height != file.height || made.argb.size() != file.argb.size())
        return false;
    // PNG loses nothing, so each pixel must be equal, alpha included.
    if (!isJpeg(entry.path)) return made.argb == file.argb;
    // JPEG is lossy: the mean error of a channel stays small for the picture it was written from.
    double error = 0;
    // Adds up the differences of blue, green and red; alpha is left out, as JPEG does not store
    // it. The casts to int allow negative differences, which unsigned values would wrap.
    for (std::size_t i = 0; i < made.argb.size(); ++i)
        for (int shift : {0, 8, 16})
            error += std::abs(int(made.argb[i] >> shift & 0xFF) - int(file.argb[i] >> shift & 0xFF));
    // The mean over all channels must stay below 3 of 255. Two pixels whose differences add up to
    // 12 have a mean of 12 / 6 = 2 and match.
    return error / (3.0 * static_cast<double>(made.argb.size())) < 3;
}

} // namespace imagegen
