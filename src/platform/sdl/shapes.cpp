/*
 * Turns shapes into point outlines, and outlines into triangle index lists. shapeOutline picks the
 * outline for a shape's kind. A convex outline can then go to convexSlices and a polygon with
 * dents to triangulate, while strokeBand makes both the corners and the indices of a line with
 * width. The functions filling a caller's point list clear it first, but index lists are appended
 * to, so several shapes can share one list if `base` is the place of their first vertex.
 */
#include "platform/sdl/shapes.h"

#include "platform/display.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::sdl {

namespace {

// Twice the signed area of the triangle o, a, b: its sign tells on which side of the line from o
// to a the point b lies, and it is 0 when all three are in line. For (0,0), (1,0), (0,1) it is 1.
double cross(Point o, Point a, Point b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

} // namespace

void triangulate(const std::vector<Point>& poly, std::vector<int>& out) {
    const int n = static_cast<int>(poly.size());
    if (n < 3) return;
    double area = 0;
    for (int i = 0; i < n; ++i)
        area += cross({0, 0}, poly[i], poly[(i + 1) % n]);
    // The sum is twice the signed area of the polygon. Multiplying by its sign lets the tests
    // below treat either winding as the positive one.
    const double orient = area >= 0 ? 1 : -1;
    std::vector<int> left(n);
    for (int i = 0; i < n; ++i)
        left[i] = i;
    auto inside = [&](Point p, Point a, Point b, Point c) {
        // Strictly inside: a vertex on an edge of the ear, or at one of its corners, does not stop
        // the ear from being cut.
        return orient * cross(a, b, p) > 0 && orient * cross(b, c, p) > 0 && orient * cross(c, a, p) > 0;
    };
    // Every turn either cuts one vertex off or leaves the loop, so a simple polygon of n vertices
    // gives n - 3 ears here and one last triangle below.
    for (int guard = 0; left.size() > 3 && guard < n * n; ++guard) {
        const int m = static_cast<int>(left.size());
        bool clipped = false;
        for (int i = 0; i < m && !clipped; ++i) {
            const int ia = left[(i + m - 1) % m], ib = left[i], ic = left[(i + 1) % m];
            if (orient * cross(poly[ia], poly[ib], poly[ic]) <= 0) continue; // reflex or flat
            bool empty = true;
            for (int k : left)
                if (k != ia && k != ib && k != ic && inside(poly[k], poly[ia], poly[ib], poly[ic])) {
                    empty = false;
                    break;
                }
            if (!empty) continue;
            out.insert(out.end(), {ia, ib, ic});
            // Only the tip of the ear goes; its neighbours become adjacent, and the order of the
            // rest must stay for the winding to hold. m is out of date from here, which is why
            // `clipped` ends the scan.
            left.erase(left.begin() + i);
            clipped = true;
        }
        if (!clipped) break; // not simple: fan the rest
    }
    // With three vertices left this is the single last triangle; after an early break it is a fan
    // from left[0].
    for (std::size_t i = 1; i + 1 < left.size(); ++i)
        out.insert(out.end(), {left[0], left[i], left[i + 1]});
}

namespace {

// The two sides of a stroke of half width hw along a polyline, with mitred joins: for each point, the one
// on its left, then the one on its right.
void offsetSides(const std::vector<Point>& pts, bool closed, double hw, std::vector<Point>& sides) {
    const std::size_t n = pts.size();
    sides.clear();
    auto normal = [](Point p, Point q) {
        const double dx = q.x - p.x, dy = q.y - p.y, len = std::hypot(dx, dy);
        // The direction turned by a quarter: (1,0) gives (0,1). A segment without length has no
        // direction and gives zero.
        return len > 0 ? Point{-dy / len, dx / len} : Point{0, 0};
    };
    for (std::size_t i = 0; i < n; ++i) {
        const bool first = i == 0, last = i + 1 == n;
        Point nIn = (!first || closed) ? normal(pts[first ? n - 1 : i - 1], pts[i]) : Point{};
        Point nOut = (!last || closed) ? normal(pts[i], pts[last ? 0 : i + 1]) : Point{};
        // An open end has one segment only, so its own normal is used twice and the stroke is cut
        // off square.
        if (!closed && first) nIn = nOut;
        if (!closed && last) nOut = nIn;
        Point m{nIn.x + nOut.x, nIn.y + nOut.y};
        const double len = std::hypot(m.x, m.y);
        // Where the line turns straight back the two normals cancel out, and the incoming one
        // stands in.
        m = len > 1e-9 ? Point{m.x / len, m.y / len} : nIn;
        const double cosHalf = m.x * nIn.x + m.y * nIn.y;
        // A mitre reaches hw / cos of half the turn: 1.41 hw at a right angle. Sharper turns would
        // shoot far out, so the reach ends at 4 hw, and the floor of 1e-3 keeps the division
        // finite.
        const double reach = std::min(hw / std::max(cosHalf, 1e-3), hw * 4);
        sides.push_back({pts[i].x + m.x * reach, pts[i].y + m.y * reach});
        sides.push_back({pts[i].x - m.x * reach, pts[i].y - m.y * reach});
    }
}

// Drops points that coincide with the one before, and for a closed line a last point that repeats
// the first, since a segment without length would have no normal for offsetSides.
std::vector<Point> withoutRepeats(const std::vector<Point>& pts, bool closed) {
    std::vector<Point> out;
    for (const Point& p : pts)
        if (out.empty() || std::hypot(p.x - out.back().x, p.y - out.back().y) > 1e-9) out.push_back(p);
    if (closed && out.size() > 1 && std::hypot(out[0].x - out.back().x, out[0].y - out.back().y) <= 1e-9)
        out.pop_back();
    return out;
}

// A quarter circle from the angle `from` (degrees), in `steps` pieces.
void arc(std::vector<Point>& out, Point c, double radius, double from, int steps) {
    for (int i = 0; i <= steps; ++i) {
        const double t = (from + 90.0 * i / steps) * std::numbers::pi / 180;
        out.push_back({c.x + radius * std::cos(t), c.y + radius * std::sin(t)});
    }
}

} // namespace

void strokeBand(const std::vector<Point>& pts, bool closed, double hw, int base, std::vector<Point>& corners,
                std::vector<int>& indices) {
    corners.clear();
    const std::vector<Point> clean = withoutRepeats(pts, closed);
    if (clean.size() < 2 || hw <= 0) return;
    offsetSides(clean, closed, hw, corners);
    const int n = static_cast<int>(clean.size());
    const int segments = closed ? n : n - 1;
    for (int i = 0; i < segments; ++i) {
        const int j = (i + 1) % n;
        // Point i owns corners 2i and 2i + 1. For base 10 and i = 1 on an open line, the quad 12,
        // 14, 15, 13 becomes the triangles 12, 14, 15 and 12, 15, 13.
        const int a0 = base + 2 * i, b0 = a0 + 1, a1 = base + 2 * j, b1 = a1 + 1;
        indices.insert(indices.end(), {a0, a1, b1, a0, b1, b0});
    }
}

void circleOutline(double radius, double pixelsPerUnit, std::vector<Point>& out) {
    out.clear();
    // A radius of 40 units at 2 pixels each gives 80 / 4 = 20 pieces a quarter; the limits keep
    // the whole circle between 16 and 128 points.
    const int quarter = std::clamp(static_cast<int>(radius * pixelsPerUnit / 4), 4, 32);
    for (int q = 0; q < 4; ++q) {
        arc(out, {0, 0}, radius, 90.0 * q, quarter);
        // arc includes both its ends, and the last point of a quarter is the first of the next.
        out.pop_back();
    }
}

void roundedBoxOutline(const Bounds& b, double radius, double pixelsPerUnit, std::vector<Point>& out) {
    out.clear();
    // At most half of the shorter side, so that corners cannot overlap: a box of 10 by 4 asked for
    // a radius of 5 gets 2.
    radius = std::min({radius, b.width() / 2, b.height() / 2});
    if (radius <= 0) {
        out = {{b.xMin, b.yMin}, {b.xMax, b.yMin}, {b.xMax, b.yMax}, {b.xMin, b.yMax}};
        return;
    }
    const int steps = std::clamp(static_cast<int>(radius * pixelsPerUnit / 3), 2, 16);
    // The straight sides need no points of their own: each joins the end of one arc to the start
    // of the next. The corners must stay in order of rising angle.
    arc(out, {b.xMax - radius, b.yMax - radius}, radius, 0, steps);
    arc(out, {b.xMin + radius, b.yMax - radius}, radius, 90, steps);
    arc(out, {b.xMin + radius, b.yMin + radius}, radius, 180, steps);
    arc(out, {b.xMax - radius, b.yMin + radius}, radius, 270, steps);
}

void convexSlices(const std::vector<Point>& outline, int base, std::vector<int>& out) {
    const int n = static_cast<int>(outline.size());
    if (n < 3) return;
    int top = 0;
    for (int i = 1; i < n; ++i)
        if (outline[i].y < outline[top].y ||
            (outline[i].y == outline[top].y && outline[i].x < outline[top].x))
            top = i;
    // Down the two sides at once, always taking the higher of their next vertices.
    int l = top, r = (top + 1) % n;
    // l walks backwards and r forwards from the top, each triangle using up one vertex, so n - 2
    // turns finish the outline. At the last turn both next vertices are the same one.
    for (int k = 0; k < n - 2; ++k) {
        const int nl = (l + n - 1) % n, nr = (r + 1) % n;
        if (outline[nl].y < outline[nr].y) {
            out.insert(out.end(), {base + l, base + r, base + nl});
            l = nl;
        } else {
            out.insert(out.end(), {base + l, base + r, base + nr});
            r = nr;
        }
    }
}

void shapeOutline(const Shape& s, double pixelsPerUnit, std::vector<Point>& out) {
    using K = DisplayObject::Kind;
    // The casts rest on kind() alone, so a kind must match its class. A kind not named here gets
    // an empty outline.
    switch (s.kind()) {
    case K::Circle: circleOutline(static_cast<const Circle&>(s).radius(), pixelsPerUnit, out); break;
    case K::RoundedRect:
        roundedBoxOutline(s.localBox(), static_cast<const Rect&>(s).cornerRadius(), pixelsPerUnit, out);
        break;
    case K::Rect: roundedBoxOutline(s.localBox(), 0, pixelsPerUnit, out); break;
    case K::Polygon: out = static_cast<const Polygon&>(s).vertices(); break;
    default: out.clear(); break;
    }
}

} // namespace platform::sdl
