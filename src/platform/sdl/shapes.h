#pragma once

#include "platform/geometry.h"

#include <cstdint>
#include <vector>

namespace platform {
class Shape;
}

namespace platform::sdl {

// The outline of a filled shape in its own coordinates; curves are cut the finer the more pixels a unit
// covers.
void shapeOutline(const Shape& shape, double pixelsPerUnit, std::vector<Point>& out);
// A circle about the origin; a box with rounded corners (square ones for a radius of 0).
void circleOutline(double radius, double pixelsPerUnit, std::vector<Point>& out);
void roundedBoxOutline(const Bounds& box, double radius, double pixelsPerUnit, std::vector<Point>& out);

// Triangles of a convex outline (either winding) as indices counted from `base`, appended to `out`: slices
// from the top vertex down both sides, so that each triangle is as flat as the outline allows. A software
// target fills a triangle by scanning its bounding box, which slices keep small where a fan does not.
void convexSlices(const std::vector<Point>& outline, int base, std::vector<int>& out);

// Ear clipping of a simple polygon (either winding) into triangles of vertex indices, appended to `out`.
void triangulate(const std::vector<Point>& poly, std::vector<int>& out);

// A band of half width hw along a polyline (closed or open) with mitred joins: its corners go into `corners`
// and its triangles, as indices counted from `base`, are appended to `indices`.
void strokeBand(const std::vector<Point>& pts, bool closed, double hw, int base, std::vector<Point>& corners,
                std::vector<int>& indices);

// A pixel of the backdrop blended towards the drawn pixel by a mask's coverage, 0 to 255, channel by channel.
inline std::uint32_t maskedPixel(std::uint32_t backdrop, std::uint32_t drawn, unsigned cover) {
    std::uint32_t mixed = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        const int bv = (backdrop >> sh) & 0xFF, fv = (drawn >> sh) & 0xFF;
        mixed |= static_cast<std::uint32_t>(bv + (fv - bv) * static_cast<int>(cover) / 255) << sh;
    }
    return mixed;
}

// How much of a pixel an image mask lets through, 0 to 255: white shows, black and transparent hide.
inline std::uint8_t maskCoverage(std::uint32_t argb) {
    const unsigned luma =
        (((argb >> 16) & 0xFF) * 299 + ((argb >> 8) & 0xFF) * 587 + (argb & 0xFF) * 114) / 1000;
    return static_cast<std::uint8_t>(luma * (argb >> 24) / 255);
}

} // namespace platform::sdl
