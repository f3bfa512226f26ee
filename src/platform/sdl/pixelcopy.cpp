#include "platform/sdl/pixelcopy.h"

#include <cstddef>
#include <cstring>

#pragma GCC diagnostic ignored "-Wpsabi"

namespace platform::sdl {

namespace {

// Four pixels: as bytes, as words of one pixel each, and as 16-bit lanes, one a channel. The lanes pass
// only between inlined functions of this file, so the calling convention of wider vectors is moot.
#pragma GCC diagnostic ignored "-Wpsabi"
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

} // namespace platform::sdl
