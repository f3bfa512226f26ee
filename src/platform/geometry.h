#pragma once

#include <algorithm>
#include <cmath>

namespace platform {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Axis-aligned box; xMax < xMin never happens, an empty box has zero size at a point.
struct Bounds {
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;

    double width() const { return xMax - xMin; }
    double height() const { return yMax - yMin; }
    Point center() const { return {(xMin + xMax) / 2, (yMin + yMax) / 2}; }
    bool contains(Point p) const { return p.x >= xMin && p.x <= xMax && p.y >= yMin && p.y <= yMax; }
    Bounds united(const Bounds& o) const {
        return {std::min(xMin, o.xMin), std::min(yMin, o.yMin), std::max(xMax, o.xMax),
                std::max(yMax, o.yMax)};
    }
    static Bounds around(Point p) { return {p.x, p.y, p.x, p.y}; }
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

// Colour channels on the 0 to 255 scale.
struct Color {
    double r = 255;
    double g = 255;
    double b = 255;
    double a = 255;
    friend bool operator==(const Color&, const Color&) = default;
};

// 2D affine map: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    double determinant() const { return a * d - b * c; }
    // A degenerate map (a zero scale) has no inverse.
    bool invertible() const { return std::abs(determinant()) > 1e-12; }
    Affine inverse() const {
        const double det = determinant();
        const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
    Bounds mapBounds(const Bounds& box) const {
        const Point p[4] = {apply({box.xMin, box.yMin}), apply({box.xMax, box.yMin}),
                            apply({box.xMin, box.yMax}), apply({box.xMax, box.yMax})};
        Bounds out = Bounds::around(p[0]);
        for (const Point& q : p)
            out = out.united(Bounds::around(q));
        return out;
    }
};

} // namespace platform
