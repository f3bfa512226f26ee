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
