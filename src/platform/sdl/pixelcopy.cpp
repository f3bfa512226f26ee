#include "platform/sdl/pixelcopy.h"

#include "platform/sdl/sdlutil.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

// Vectors of lanes pass only between inlined functions of this file: their calling convention is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace platform::sdl {

namespace {

// Four pixels: as bytes, as words of one pixel each, and as 16-bit lanes, one a channel.
using Quad = std::uint8_t __attribute__((vector_size(16)));
using QuadPixels = std::uint32_t __attribute__((vector_size(16)));
using Lanes = std::uint16_t __attribute__((vector_size(32)));

[[gnu::always_inline]] inline Lanes widen(Quad q) {
    return __builtin_convertvector(q, Lanes);
}

[[gnu::always_inline]] inline Quad narrow(const Lanes& l) {
    return __builtin_convertvector(l, Quad);
}

// Each pixel's byte `a` in all four of its channels.
[[gnu::always_inline]] inline Lanes spread(QuadPixels a) {
    return widen(reinterpret_cast<Quad>(a * 0x01010101u));
}

// x / 255, exact for the products of two bytes.
[[gnu::always_inline]] inline Lanes div255(const Lanes& product) {
    const Lanes x = product + 1;
    return (x + (x >> 8)) >> 8;
}

Quad load(const std::uint8_t* p, int pixels) {
    Quad q{};
    std::memcpy(&q, p, static_cast<std::size_t>(pixels) * 4);
    return q;
}

void store(std::uint8_t* p, Quad q, int pixels) {
    std::memcpy(p, &q, static_cast<std::size_t>(pixels) * 4);
}

// Untinted: a pixel without alpha keeps the target, an opaque one replaces it, the others give each channel
// (s * a >> 8) + (d * (255 - a) >> 8), where the alpha channel takes 255 for a.
[[gnu::always_inline]] inline Quad over(Quad s, Quad d) {
    const QuadPixels a = reinterpret_cast<QuadPixels>(s) >> 24;
    const Lanes of = widen(reinterpret_cast<Quad>((a * 0x00010101u) | 0xFF000000u));
    const Lanes by = spread(255 - a);
    const Quad mixed = narrow(((widen(s) * of) >> 8) + ((widen(d) * by) >> 8));
    const Quad none = reinterpret_cast<Quad>(a == 0), whole = reinterpret_cast<Quad>(a == 255);
    return (none & d) | (whole & s) | (~(none | whole) & mixed);
}

void overRow(const std::uint8_t* from, std::uint8_t* to, int w) {
    int x = 0;
    for (; x + 4 <= w; x += 4) {
        std::uint32_t p[4];
        std::memcpy(p, from + x * 4, sizeof p);
        // Runs that show nothing or hide the target whole, as sprites' corners and insides are.
        if (((p[0] | p[1] | p[2] | p[3]) >> 24) == 0) continue;
        if (((p[0] & p[1] & p[2] & p[3]) >> 24) == 0xFF) {
            std::memcpy(to + x * 4, p, sizeof p);
            continue;
        }
        store(to + x * 4, over(load(from + x * 4, 4), load(to + x * 4, 4)), 4);
    }
    if (x < w) store(to + x * 4, over(load(from + x * 4, w - x), load(to + x * 4, w - x)), w - x);
}

// Tinted: channels and alpha first scaled by the tint (c * t / 255), the colour then by its alpha, and laid
// over as s + (255 - a) * d / 255, alpha too; a target without alpha gets 0 in that byte.
struct TintLanes {
    Lanes by, alphaLane, colourLanes;
    Quad keep;
};

[[gnu::always_inline]] inline Quad tintedOver(Quad s, Quad d, const TintLanes& t) {
    const Lanes tinted = div255(widen(s) * t.by);
    const QuadPixels a = reinterpret_cast<QuadPixels>(narrow(tinted)) >> 24;
    const Lanes shown = (div255(tinted * spread(a)) & t.colourLanes) | (tinted & t.alphaLane);
    return narrow(shown + div255(widen(d) * spread(255 - a))) & t.keep;
}

void tintedOverRow(const std::uint8_t* from, std::uint8_t* to, int w, const TintLanes& t) {
    int x = 0;
    for (; x + 4 <= w; x += 4) {
        std::uint32_t p[4];
        std::memcpy(p, from + x * 4, sizeof p);
        // Texts are mostly empty around their letters; a target without alpha still gets its 0 there.
        if (((p[0] | p[1] | p[2] | p[3]) >> 24) == 0 && t.keep[3] != 0) continue;
        store(to + x * 4, tintedOver(load(from + x * 4, 4), load(to + x * 4, 4), t), 4);
    }
    if (x < w) store(to + x * 4, tintedOver(load(from + x * 4, w - x), load(to + x * 4, w - x), t), w - x);
}

// Two pixels side by side, a channel a lane.
using PairLanes = std::uint16_t __attribute__((vector_size(16)));
using PairBytes = std::uint8_t __attribute__((vector_size(8)));

PairLanes div255(PairLanes x) {
    x += 1;
    return (x + (x >> 8)) >> 8;
}

PairLanes lanesOf(const std::uint32_t (&two)[2]) {
    PairBytes b;
    std::memcpy(&b, two, sizeof b);
    return __builtin_convertvector(b, PairLanes);
}

// The pixels (x, y) and (x + 1, y) of the picture, clear outside it.
PairLanes pairAt(const PixelPicture& p, int x, int y) {
    std::uint32_t two[2] = {0, 0};
    if (y < 0 || y >= p.h) return lanesOf(two);
    const std::uint8_t* row = p.pixels + static_cast<std::ptrdiff_t>(y) * p.pitch;
    if (x >= 0 && x + 1 < p.w) {
        std::memcpy(two, row + x * 4, sizeof two);
    } else {
        if (x >= 0 && x < p.w) std::memcpy(&two[0], row + x * 4, 4);
        if (x + 1 >= 0 && x + 1 < p.w) std::memcpy(&two[1], row + (x + 1) * 4, 4);
    }
    return lanesOf(two);
}

// The picture between its four pixels nearest to (u, v) in 16.16 fixed point, in the first four lanes;
// none where all four are clear.
std::optional<PairLanes> sample(const PixelPicture& p, std::int64_t u, std::int64_t v) {
    const std::int64_t su = u - 0x8000, sv = v - 0x8000;
    const auto i = static_cast<int>(su >> 16), j = static_cast<int>(sv >> 16);
    const auto fx = static_cast<std::uint16_t>((su >> 8) & 0xFF),
               fy = static_cast<std::uint16_t>((sv >> 8) & 0xFF);
    PairLanes top, bottom;
    if (i >= 0 && j >= 0 && i + 1 < p.w && j + 1 < p.h) {
        std::uint32_t two[2];
        const std::uint8_t* at = p.pixels + static_cast<std::ptrdiff_t>(j) * p.pitch + i * 4;
        std::memcpy(two, at, sizeof two);
        top = lanesOf(two);
        std::memcpy(two, at + p.pitch, sizeof two);
        bottom = lanesOf(two);
    } else {
        top = pairAt(p, i, j);
        bottom = pairAt(p, i, j + 1);
    }
    if ((top[3] | top[7] | bottom[3] | bottom[7]) == 0) return std::nullopt;
    const PairLanes mid =
        (top * static_cast<std::uint16_t>(256 - fy) + bottom * fy) >> 8; // weights of 256: no overflow
    const PairLanes right = __builtin_shufflevector(mid, mid, 4, 5, 6, 7, 4, 5, 6, 7);
    return (mid * static_cast<std::uint16_t>(256 - fx) + right * fx) >> 8;
}

// Narrows [x0, x1) to the columns of the row at height `yc` whose centres map to within half a pixel of the
// picture, beyond which all four nearest pixels are outside it.
void spanOf(const Affine& inv, const PixelPicture& p, double yc, int& x0, int& x1) {
    const double first = x0 + 0.5;
    double lo = first, hi = x1 - 0.5; // the centres kept
    const auto keep = [&](double at, double step, double low, double high) {
        if (step == 0) {
            if (!(at > low && at < high)) hi = lo - 1;
            return;
        }
        const double a = first + (low - at) / step, b = first + (high - at) / step;
        lo = std::max(lo, std::min(a, b));
        hi = std::min(hi, std::max(a, b));
    };
    keep(inv.a * first + inv.c * yc + inv.tx, inv.a, -0.5, p.w + 0.5);
    keep(inv.b * first + inv.d * yc + inv.ty, inv.b, -0.5, p.h + 0.5);
    const int from = std::max(x0, static_cast<int>(std::ceil(lo - 0.5)));
    const int to = hi < lo ? from : std::min(x1, static_cast<int>(std::floor(hi - 0.5)) + 1);
    x0 = from;
    x1 = std::max(from, to);
}

} // namespace

void copyPixels(const PixelRows& rows, PixelCopy how, Tint tint, bool targetAlpha) {
    if (rows.w <= 0 || rows.h <= 0) return;
    TintLanes lanes{};
    const std::uint8_t channel[4] = {tint.b, tint.g, tint.r, tint.a};
    for (int k = 0; k < 16; ++k) {
        lanes.by[k] = channel[k % 4];
        lanes.alphaLane[k] = k % 4 == 3 ? 0xFFFF : 0;
        lanes.colourLanes[k] = k % 4 == 3 ? 0 : 0xFFFF;
        lanes.keep[k] = k % 4 == 3 && !targetAlpha ? 0 : 0xFF;
    }
    for (int y = 0; y < rows.h; ++y) {
        const std::uint8_t* from = rows.from + static_cast<std::ptrdiff_t>(y) * rows.fromPitch;
        std::uint8_t* to = rows.to + static_cast<std::ptrdiff_t>(y) * rows.toPitch;
        switch (how) {
        case PixelCopy::Replace: std::memcpy(to, from, static_cast<std::size_t>(rows.w) * 4); break;
        case PixelCopy::Over: overRow(from, to, rows.w); break;
        case PixelCopy::TintedOver: tintedOverRow(from, to, rows.w, lanes); break;
        }
    }
}

void turnedCopy(const PixelPicture& picture, const PixelTarget& target, const Affine& toTarget, Tint tint) {
    if (!toTarget.invertible() || picture.w <= 0 || picture.h <= 0) return;
    const Affine inv = toTarget.inverse();
    const Bounds box =
        toTarget.mapBounds({0, 0, static_cast<double>(picture.w), static_cast<double>(picture.h)});
    // A picture shrunk to a speck shows nothing, and keeps the fixed-point steps in range.
    if (std::max({std::abs(inv.a), std::abs(inv.b), std::abs(inv.c), std::abs(inv.d)}) > 1e6) return;
    // With the half pixel around the picture, where its edge fades out; within the clip before whole numbers.
    const auto within = [](double v, int low, int high) {
        return static_cast<int>(std::clamp(v, static_cast<double>(low), static_cast<double>(high)));
    };
    const int y0 = within(std::floor(box.yMin - 0.5), target.y0, target.y1);
    const int y1 = within(std::ceil(box.yMax + 0.5), target.y0, target.y1);
    const int left = within(std::floor(box.xMin - 0.5), target.x0, target.x1);
    const int right = within(std::ceil(box.xMax + 0.5), target.x0, target.x1);
    const PairLanes by{tint.b, tint.g, tint.r, tint.a, 0, 0, 0, 0};
    const bool tinting = tint.r != 255 || tint.g != 255 || tint.b != 255 || tint.a != 255;
    const auto fixed = [](double v) { return static_cast<std::int64_t>(std::llround(v * 65536)); };
    const std::int64_t du = fixed(inv.a), dv = fixed(inv.b);
    if (right <= left) return;
    for (int y = y0; y < y1; ++y) {
        const double yc = y + 0.5;
        int x0 = left, x1 = right;
        spanOf(inv, picture, yc, x0, x1);
        if (x1 <= x0) continue;
        std::int64_t u = fixed(inv.a * (x0 + 0.5) + inv.c * yc + inv.tx);
        std::int64_t v = fixed(inv.b * (x0 + 0.5) + inv.d * yc + inv.ty);
        std::uint8_t* row = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch;
        for (int x = x0; x < x1; ++x, u += du, v += dv) {
            const std::optional<PairLanes> seen = sample(picture, u, v);
            if (!seen) continue;
            const PairLanes tinted = tinting ? div255(*seen * by) : *seen;
            const std::uint16_t a = tinted[3];
            if (a == 0) continue;
            PairLanes shown = div255(tinted * a);
            shown[3] = a;
            std::uint32_t under[2] = {0, 0};
            std::memcpy(under, row + x * 4, 4);
            PairLanes out = shown + div255(lanesOf(under) * static_cast<std::uint16_t>(255 - a));
            if (!target.alpha) out[3] = 0;
            const PairBytes bytes = __builtin_convertvector(out, PairBytes);
            std::memcpy(row + x * 4, &bytes, 4);
        }
    }
}

// Four pixels at a time in lanes of 16 bits, where v * (255 - a) fits and x / 255 is exactly
// (x + 1 + ((x + 1) >> 8)) >> 8.
void blendRowOver(std::uint8_t* row, int pixels, const OverColor& c) {
    using Bytes = Quad;
    using Wide = Lanes;
    // Built from whole words: lanes filled one at a time cost more than a short row.
    const auto word = [](const std::array<std::uint8_t, 4>& bytes) {
        std::uint32_t w = 0;
        std::memcpy(&w, bytes.data(), 4);
        return reinterpret_cast<Quad>(QuadPixels{w, w, w, w});
    };
    const Wide add = widen(word(c.add));
    const Wide inverse = Wide{} + c.inverse;
    const Bytes keep = word(c.keep);
    const auto blend = [&](Bytes px) {
        Wide v = __builtin_convertvector(px, Wide) * inverse + 1;
        v = ((v + (v >> 8)) >> 8) + add;
        return __builtin_convertvector(v, Bytes) & keep;
    };
    int x = 0;
    for (; x + 4 <= pixels; x += 4) {
        Bytes px;
        std::memcpy(&px, row + x * 4, sizeof px);
        px = blend(px);
        std::memcpy(row + x * 4, &px, sizeof px);
    }
    if (x < pixels) {
        Bytes px{};
        const auto rest = static_cast<std::size_t>(pixels - x) * 4;
        std::memcpy(&px, row + x * 4, rest);
        px = blend(px);
        std::memcpy(row + x * 4, &px, rest);
    }
}

namespace {

// A corner in sixteenths of a pixel.
struct Sixteenths {
    std::int64_t x, y;
};

std::int64_t floorDiv(std::int64_t a, std::int64_t b) { // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Where a pixel centre lies from the edge a -> b: (b - a) x (p - a), positive inside a triangle whose
// corners turn clockwise on the screen; on the edge itself inside only for a top or left edge.
struct TriangleEdge {
    std::int64_t at;      // at the centre of the first pixel looked at in the row
    std::int64_t step;    // one pixel to the right
    std::int64_t rowStep; // one row down
    std::int64_t least;   // the least value inside
};

TriangleEdge edgeFrom(Sixteenths a, Sixteenths b, Sixteenths centre) {
    const std::int64_t dx = b.x - a.x, dy = b.y - a.y;
    const bool topOrLeft = dy < 0 || (dy == 0 && dx > 0);
    return {dx * (centre.y - a.y) - dy * (centre.x - a.x), -dy * 16, dx * 16, topOrLeft ? 0 : 1};
}

// Narrows the pixels [n0, n1) of a row, counted from its first, to those inside the edge.
void insideOf(const TriangleEdge& e, std::int64_t& n0, std::int64_t& n1) {
    if (e.step > 0)
        n0 = std::max(n0, -floorDiv(e.at - e.least, e.step));
    else if (e.step < 0)
        n1 = std::min(n1, floorDiv(e.at - e.least, -e.step) + 1);
    else if (e.at < e.least)
        n1 = n0;
}

struct TriangleCorner {
    Sixteenths at;
    std::array<double, 4> colour; // blue, green, red, alpha
};

std::optional<TriangleCorner> cornerOf(const SDL_Vertex& v) {
    // Far off any target: left out, which keeps the edge arithmetic in range.
    constexpr float limit = 1 << 22;
    if (!(std::abs(v.position.x) < limit && std::abs(v.position.y) < limit)) return std::nullopt;
    // On whole pixels, as SDL's software fill puts them, so that a frame looks as it did drawn by SDL.
    const auto whole = [](float c) { return static_cast<std::int64_t>(std::floor(c)) * 16; };
    return TriangleCorner{{whole(v.position.x), whole(v.position.y)},
                          {double(v.color.b), double(v.color.g), double(v.color.r), double(v.color.a)}};
}

std::uint8_t roundedChannel(double v) {
    return static_cast<std::uint8_t>(std::clamp(v + 0.5, 0.0, 255.0));
}

// One pixel (blue, green, red, alpha) laid over or put in place, as a flat fill would do it.
void putPixel(std::uint8_t* px, const std::array<std::uint8_t, 4>& c, bool over, bool alpha) {
    const unsigned a = c[3];
    for (int k = 0; k < 3; ++k)
        px[k] = over ? static_cast<std::uint8_t>(c[k] * a / 255 + px[k] * (255 - a) / 255) : c[k];
    px[3] = !alpha ? 0 : over ? static_cast<std::uint8_t>(a + px[3] * (255 - a) / 255) : c[3];
}

void flatSpan(std::uint8_t* row, int pixels, const std::array<std::uint8_t, 4>& c, bool over, bool alpha) {
    if (over) {
        const unsigned a = c[3];
        const auto of = [a](std::uint8_t v) { return static_cast<std::uint8_t>(v * a / 255); };
        blendRowOver(row, pixels,
                     {static_cast<std::uint8_t>(255 - a),
                      {of(c[0]), of(c[1]), of(c[2]), c[3]},
                      {0xFF, 0xFF, 0xFF, static_cast<std::uint8_t>(alpha ? 0xFF : 0)}});
        return;
    }
    std::uint32_t word = 0;
    const std::array<std::uint8_t, 4> put{c[0], c[1], c[2], alpha ? c[3] : std::uint8_t{0}};
    std::memcpy(&word, put.data(), 4);
    for (int x = 0; x < pixels; ++x)
        std::memcpy(row + x * 4, &word, 4);
}

void fillTriangle(const PixelTarget& t, TriangleCorner c0, TriangleCorner c1, TriangleCorner c2, bool over) {
    std::int64_t area = (c1.at.x - c0.at.x) * (c2.at.y - c0.at.y) - (c1.at.y - c0.at.y) * (c2.at.x - c0.at.x);
    if (area == 0) return;
    if (area < 0) {
        std::swap(c1, c2);
        area = -area;
    }
    const auto pixelOf = [](std::int64_t v) { return static_cast<int>(floorDiv(v, 16)); };
    const int left = std::max(t.x0, pixelOf(std::min({c0.at.x, c1.at.x, c2.at.x})));
    const int right = std::min(t.x1, pixelOf(std::max({c0.at.x, c1.at.x, c2.at.x})) + 1);
    const int top = std::max(t.y0, pixelOf(std::min({c0.at.y, c1.at.y, c2.at.y})));
    const int bottom = std::min(t.y1, pixelOf(std::max({c0.at.y, c1.at.y, c2.at.y})) + 1);
    if (right <= left || bottom <= top) return;
    const Sixteenths first{std::int64_t{left} * 16 + 8, std::int64_t{top} * 16 + 8};
    // Each edge weighs the corner across from it.
    TriangleEdge e[3] = {edgeFrom(c1.at, c2.at, first), edgeFrom(c2.at, c0.at, first),
                         edgeFrom(c0.at, c1.at, first)};
    const bool flat = c0.colour == c1.colour && c1.colour == c2.colour;
    std::array<std::uint8_t, 4> flatColour{};
    std::array<double, 4> colourStep{};
    for (std::size_t k = 0; k < 4; ++k) {
        flatColour[k] = roundedChannel(c0.colour[k]);
        colourStep[k] =
            (static_cast<double>(e[0].step) * c0.colour[k] + static_cast<double>(e[1].step) * c1.colour[k] +
             static_cast<double>(e[2].step) * c2.colour[k]) /
            static_cast<double>(area);
    }
    for (int y = top; y < bottom; ++y) {
        std::int64_t n0 = 0, n1 = right - left;
        for (const TriangleEdge& edge : e)
            insideOf(edge, n0, n1);
        std::uint8_t* row = t.pixels + static_cast<std::ptrdiff_t>(y) * t.pitch + left * 4;
        if (n1 > n0 && flat) {
            flatSpan(row + n0 * 4, static_cast<int>(n1 - n0), flatColour, over, t.alpha);
        } else if (n1 > n0) {
            std::array<double, 4> colour{};
            for (std::size_t k = 0; k < 4; ++k)
                colour[k] = (static_cast<double>(e[0].at + n0 * e[0].step) * c0.colour[k] +
                             static_cast<double>(e[1].at + n0 * e[1].step) * c1.colour[k] +
                             static_cast<double>(e[2].at + n0 * e[2].step) * c2.colour[k]) /
                            static_cast<double>(area);
            for (std::int64_t n = n0; n < n1; ++n) {
                std::array<std::uint8_t, 4> c{};
                for (std::size_t k = 0; k < 4; ++k) {
                    c[k] = roundedChannel(colour[k]);
                    colour[k] += colourStep[k];
                }
                putPixel(row + n * 4, c, over, t.alpha);
            }
        }
        for (TriangleEdge& edge : e)
            edge.at += edge.rowStep;
    }
}

} // namespace

void fillTriangles(const PixelTarget& target, const SDL_Vertex* corners, int cornerCount, const int* indices,
                   int indexCount, bool over) {
    for (int k = 0; k + 2 < indexCount; k += 3) {
        std::optional<TriangleCorner> c[3];
        for (int j = 0; j < 3; ++j) {
            const int i = indices[k + j];
            if (i >= 0 && i < cornerCount) c[j] = cornerOf(corners[i]);
        }
        if (c[0] && c[1] && c[2]) fillTriangle(target, *c[0], *c[1], *c[2], over);
    }
}

bool copiesLikeSdl(std::uint32_t format) {
    constexpr int w = 37, h = 7;
    SurfacePtr from(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    SurfacePtr theirs(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format));
    std::vector<std::uint32_t> ours(static_cast<std::size_t>(w) * h);
    bool alike = from && theirs;
    const std::uint32_t alphas[] = {0, 255, 1, 128, 254, 77, 200};
    const Tint tints[] = {{}, {255, 255, 255, 191}, {255, 200, 100, 255}, {12, 200, 100, 3}};
    for (std::size_t k = 0; alike && k < std::size(tints); ++k) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto seed = static_cast<std::uint32_t>(x * 2654435761u + y * 40503u + k);
                auto& a = static_cast<std::uint32_t*>(from->pixels)[y * from->pitch / 4 + x];
                auto& b = static_cast<std::uint32_t*>(theirs->pixels)[y * theirs->pitch / 4 + x];
                a = (alphas[(x + y) % 7] << 24) | (seed & 0xFFFFFF);
                b = ours[static_cast<std::size_t>(y) * w + x] = seed * 2246822519u;
            }
        const Tint& t = tints[k];
        SDL_SetSurfaceBlendMode(from.get(), SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceColorMod(from.get(), t.r, t.g, t.b);
        SDL_SetSurfaceAlphaMod(from.get(), t.a);
        alike = SDL_BlitSurface(from.get(), nullptr, theirs.get(), nullptr) == 0;
        copyPixels({static_cast<const std::uint8_t*>(from->pixels), from->pitch,
                    reinterpret_cast<std::uint8_t*>(ours.data()), w * 4, w, h},
                   k == 0 ? PixelCopy::Over : PixelCopy::TintedOver, t, format == SDL_PIXELFORMAT_ARGB8888);
        for (int y = 0; alike && y < h; ++y)
            alike = std::memcmp(static_cast<const std::uint8_t*>(theirs->pixels) + y * theirs->pitch,
                                ours.data() + static_cast<std::size_t>(y) * w, w * 4) == 0;
    }
    return alike;
}

} // namespace platform::sdl
