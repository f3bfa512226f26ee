#include "platform/sdl/pixelcopy.h"

#include "platform/sdl/sdlutil.h"

#include <algorithm>
#include <climits>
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
    // Shifted in, not multiplied: a processor without a multiply of four 32-bit lanes makes one of several.
    return widen(reinterpret_cast<Quad>(a | a << 8 | a << 16 | a << 24));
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
    const Lanes of = widen(reinterpret_cast<Quad>(a | a << 8 | a << 16 | 0xFF000000u));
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

// Added: the tinted colour by its alpha, as a tinted copy lays it, added to the target's and held at 255;
// the target's alpha stays, and a target without alpha gets 0 in that byte.
[[gnu::always_inline]] inline Quad tintedAdd(Quad s, Quad d, const TintLanes& t) {
    const Lanes tinted = div255(widen(s) * t.by);
    const QuadPixels a = reinterpret_cast<QuadPixels>(narrow(tinted)) >> 24;
    const Lanes sum = widen(d) + (div255(tinted * spread(a)) & t.colourLanes);
    const Lanes over = reinterpret_cast<Lanes>(sum > 255);
    return narrow((sum & ~over) | (over & 255)) & t.keep;
}

void tintedAddRow(const std::uint8_t* from, std::uint8_t* to, int w, const TintLanes& t) {
    int x = 0;
    for (; x + 4 <= w; x += 4) {
        std::uint32_t p[4];
        std::memcpy(p, from + x * 4, sizeof p);
        // Effects are mostly clear around their flash; a target without alpha still gets its 0 there.
        if (((p[0] | p[1] | p[2] | p[3]) >> 24) == 0 && t.keep[3] != 0) continue;
        store(to + x * 4, tintedAdd(load(from + x * 4, 4), load(to + x * 4, 4), t), 4);
    }
    if (x < w) store(to + x * 4, tintedAdd(load(from + x * 4, w - x), load(to + x * 4, w - x), t), w - x);
}

// A picture without alpha at one alpha for all its pixels, with SDL's own arithmetic: red and blue in one
// word and green in another, each d + ((s - d) * alpha >> 8) in 32 bits, the fourth byte of a target
// without alpha kept; at 128 the mean of the two, that byte then 0; at 255 the picture itself. A target
// with alpha gets 255 there.
void fadedRow(const std::uint8_t* from, std::uint8_t* to, int w, unsigned alpha, bool targetAlpha) {
    if (alpha == 0) return;
    const std::uint32_t fourth = targetAlpha ? 0xFF000000u : 0;
    const std::uint32_t keep = targetAlpha || alpha == 128 || alpha == 255 ? 0 : 0xFF000000u;
    for (int x = 0; x < w; ++x) {
        std::uint32_t s = 0, d = 0;
        std::memcpy(&s, from + x * 4, 4);
        std::memcpy(&d, to + x * 4, 4);
        std::uint32_t out = 0;
        if (alpha == 255) {
            out = (s & 0xFFFFFFu) | (targetAlpha ? 0xFF000000u : s & 0xFF000000u);
        } else if (alpha == 128) {
            out = ((((s & 0xFEFEFEu) + (d & 0xFEFEFEu)) >> 1) + (s & d & 0x010101u)) | fourth;
        } else {
            const std::uint32_t s1 = s & 0xFF00FFu, d1 = d & 0xFF00FFu;
            const std::uint32_t rb = (d1 + ((s1 - d1) * alpha >> 8)) & 0xFF00FFu;
            const std::uint32_t g =
                ((d & 0xFF00u) + (((s & 0xFF00u) - (d & 0xFF00u)) * alpha >> 8)) & 0xFF00u;
            out = rb | g | fourth | (d & keep);
        }
        std::memcpy(to + x * 4, &out, 4);
    }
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
    // Built from whole words: lanes filled one at a time cost more than a short row.
    const auto quadOf = [](std::uint32_t word) { return reinterpret_cast<Quad>(QuadPixels{} + word); };
    const Lanes alpha = widen(quadOf(0xFF000000u)) * 0x0101;
    const std::uint32_t channels = std::uint32_t{tint.b} | std::uint32_t{tint.g} << 8 |
                                   std::uint32_t{tint.r} << 16 | std::uint32_t{tint.a} << 24;
    const TintLanes lanes{widen(quadOf(channels)), alpha, ~alpha,
                          quadOf(targetAlpha ? 0xFFFFFFFFu : 0x00FFFFFFu)};
    for (int y = 0; y < rows.h; ++y) {
        const std::uint8_t* from = rows.from + static_cast<std::ptrdiff_t>(y) * rows.fromPitch;
        std::uint8_t* to = rows.to + static_cast<std::ptrdiff_t>(y) * rows.toPitch;
        switch (how) {
        case PixelCopy::Replace: std::memcpy(to, from, static_cast<std::size_t>(rows.w) * 4); break;
        case PixelCopy::Over: overRow(from, to, rows.w); break;
        case PixelCopy::TintedOver: tintedOverRow(from, to, rows.w, lanes); break;
        case PixelCopy::Add: tintedAddRow(from, to, rows.w, lanes); break;
        case PixelCopy::Faded: fadedRow(from, to, rows.w, tint.a, targetAlpha); break;
        }
    }
}

void SmoothStretch::taps(int from, int to, std::vector<Tap>& out) {
    out.clear();
    const auto step =
        static_cast<std::int64_t>((static_cast<std::uint32_t>(from) << 16) / static_cast<std::uint32_t>(to));
    // The first centre: half a step, rounded as SDL rounds it, less half a pixel.
    const std::int64_t first = ((step * 0x8000 + 0x8000) >> 16) - 0x8000;
    const int last = from - 1;
    for (int i = 0; i < to; ++i) {
        const std::int64_t at = first + i * step;
        // Beyond the outermost centres, the edge pixel; its neighbour, read beside it, weighs nothing.
        if (at < 0 || from == 1)
            out.push_back({0, std::min(1, last), 0});
        else if (const auto index = static_cast<int>(at >> 16); index > from - 2)
            out.push_back({from - 2, last, 128});
        else
            out.push_back({index, index + 1, static_cast<std::uint16_t>((at >> 9) & 127)});
    }
}

void SmoothStretch::plan(int fromW, int fromH, int toW, int toH) {
    if (fromW == fromW_ && fromH == fromH_ && toW == width() && toH == height()) return;
    fromW_ = fromW;
    fromH_ = fromH;
    taps(fromW, toW, columns_);
    taps(fromH, toH, rows_);
    weights_.clear();
    for (const Tap& t : columns_) {
        const auto second = t.share, first = static_cast<std::uint16_t>(128 - second);
        weights_.insert(weights_.end(), {first, first, first, first, second, second, second, second});
    }
}

std::pair<int, int> SmoothStretch::rowsOf(int y) const {
    const Tap& r = rows_[static_cast<std::size_t>(y)];
    return {r.first, r.second};
}

std::pair<int, int> SmoothStretch::columnsOf(int begin, int end) const {
    const auto x0 = std::partition_point(columns_.begin(), columns_.end(),
                                         [&](const Tap& t) { return t.second < begin; });
    const auto x1 = std::partition_point(x0, columns_.end(), [&](const Tap& t) { return t.first < end; });
    return {static_cast<int>(x0 - columns_.begin()), static_cast<int>(x1 - columns_.begin())};
}

void SmoothStretch::row(const PixelPicture& from, int y, int x0, int x1, std::uint32_t* out) {
    if (x1 <= x0) return;
    const Tap& r = rows_[static_cast<std::size_t>(y)];
    const std::uint8_t* top = from.pixels + static_cast<std::ptrdiff_t>(r.first) * from.pitch;
    const std::uint8_t* bottom = from.pixels + static_cast<std::ptrdiff_t>(r.second) * from.pitch;
    // The two rows mixed first, over the columns this part of the row takes, unrounded.
    const int c0 = columns_[static_cast<std::size_t>(x0)].first;
    const int c1 = columns_[static_cast<std::size_t>(x1 - 1)].second + 1;
    const int pixels = c1 - c0;
    // Room for a whole last quad, and for the pixel after the last that a tap of share 0 reads.
    mixed_.resize(static_cast<std::size_t>(pixels + 5) * 4);
    const Lanes upper = Lanes{} + static_cast<std::uint16_t>(128 - r.share), lower = Lanes{} + r.share;
    const std::uint8_t* t = top + static_cast<std::ptrdiff_t>(c0) * 4;
    const std::uint8_t* b = bottom + static_cast<std::ptrdiff_t>(c0) * 4;
    std::uint16_t* m = mixed_.data();
    int k = 0;
    for (; k + 4 <= pixels; k += 4) {
        const Lanes mixed = widen(load(t + k * 4, 4)) * upper + widen(load(b + k * 4, 4)) * lower;
        std::memcpy(m + k * 4, &mixed, sizeof mixed);
    }
    if (k < pixels) {
        const Lanes mixed =
            widen(load(t + k * 4, pixels - k)) * upper + widen(load(b + k * 4, pixels - k)) * lower;
        std::memcpy(m + k * 4, &mixed, sizeof mixed);
    }
    // Then each target pixel from the two columns, two target pixels at a time. The sum (a w0 + b w1) >> 14
    // of the mixed rows (15 bits) by the weights (w0 + w1 = 128) takes 32 bits; in 16-bit lanes it is
    // (H + (L >> 7)) >> 7, with H the sum of the products of the rows' upper 8 bits and L of their lower 7.
    const auto pairAt = [&](int x, PairLanes& two, PairLanes& weights) {
        std::memcpy(&two,
                    m + static_cast<std::ptrdiff_t>(columns_[static_cast<std::size_t>(x)].first - c0) * 4,
                    sizeof two);
        std::memcpy(&weights, weights_.data() + static_cast<std::ptrdiff_t>(x) * 8, sizeof weights);
    };
    for (int x = x0; x < x1; x += 2) {
        PairLanes p, wp, q, wq;
        pairAt(x, p, wp);
        if (x + 1 < x1)
            pairAt(x + 1, q, wq);
        else
            q = p, wq = wp;
        const PairLanes hp = (p >> 7) * wp, hq = (q >> 7) * wq, lp = (p & 127) * wp, lq = (q & 127) * wq;
        const PairLanes high = __builtin_shufflevector(hp, hq, 0, 1, 2, 3, 8, 9, 10, 11) +
                               __builtin_shufflevector(hp, hq, 4, 5, 6, 7, 12, 13, 14, 15);
        const PairLanes low = __builtin_shufflevector(lp, lq, 0, 1, 2, 3, 8, 9, 10, 11) +
                              __builtin_shufflevector(lp, lq, 4, 5, 6, 7, 12, 13, 14, 15);
        const PairBytes px = __builtin_convertvector((high + (low >> 7)) >> 7, PairBytes);
        if (x + 1 < x1)
            std::memcpy(out + (x - x0), &px, 8);
        else
            std::memcpy(out + (x - x0), &px, 4);
    }
}

namespace {

// The box of the picture as a picture; its ink, in the whole picture's columns, follows its rows.
PixelPicture partOf(const PixelPicture& p, const PixelBox& box) {
    return {p.pixels + static_cast<std::ptrdiff_t>(box.y) * p.pitch + static_cast<std::ptrdiff_t>(box.x) * 4,
            p.pitch, box.w, box.h, p.ink ? p.ink + box.y : nullptr};
}

PixelBox overlap(const PixelBox& a, const PixelBox& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// A stretched copy that lies on the target, cut by the clip as SDL cuts it: the clip's edges taken back
// into the picture by the scale, both boxes rounded to whole pixels.
struct Cut {
    PixelBox from, to;
};
Cut cutByClip(const PixelBox& from, const PixelBox& to, const PixelBox& clip) {
    const double sx = static_cast<double>(to.w) / from.w, sy = static_cast<double>(to.h) / from.h;
    double fx0 = from.x, fy0 = from.y, fx1 = from.x + from.w, fy1 = from.y + from.h;
    double tx0 = to.x - clip.x, ty0 = to.y - clip.y, tx1 = tx0 + to.w, ty1 = ty0 + to.h;
    if (tx0 < 0) fx0 -= tx0 / sx, tx0 = 0;
    if (tx1 > clip.w) fx1 -= (tx1 - clip.w) / sx, tx1 = clip.w;
    if (ty0 < 0) fy0 -= ty0 / sy, ty0 = 0;
    if (ty1 > clip.h) fy1 -= (ty1 - clip.h) / sy, ty1 = clip.h;
    const auto whole = [](double v) { return static_cast<int>(std::round(v)); };
    return {{whole(fx0), whole(fy0), whole(fx1 - fx0), whole(fy1 - fy0)},
            {whole(tx0 + clip.x), whole(ty0 + clip.y), whole(tx1 - tx0), whole(ty1 - ty0)}};
}

} // namespace

void stretchWhole(const PixelPicture& picture, const PixelBox& from, int w, int h, CopyScratch& scratch,
                  std::uint32_t* out) {
    scratch.stretch.plan(from.w, from.h, w, h);
    const PixelPicture part = partOf(picture, from);
    for (int y = 0; y < h; ++y)
        scratch.stretch.row(part, y, 0, w, out + static_cast<std::ptrdiff_t>(y) * w);
}

bool uprightCopy(const PixelPicture& picture, const PixelTarget& target, int w, int h,
                 const UprightCopy& copy, CopyScratch& scratch, const PixelPicture* stretched) {
    PixelBox from = copy.from, to = copy.to;
    if (from.w <= 0 || from.h <= 0 || to.w <= 0 || to.h <= 0) return true;
    const PixelBox clip{target.x0, target.y0, target.x1 - target.x0, target.y1 - target.y0};
    const bool mirrored = copy.mirrorX || copy.mirrorY;
    const bool scaled = from.w != to.w || from.h != to.h;
    const PixelBox whole{0, 0, picture.w, picture.h};
    if (!scaled && !mirrored) {
        // A plain copy of a box reaching past the picture: what there is of it, the target's box moved along.
        const PixelBox there = overlap(from, whole);
        to = {to.x + there.x - from.x, to.y + there.y - from.y, there.w, there.h};
        from = there;
    } else if (overlap(from, whole).w != from.w || overlap(from, whole).h != from.h) {
        return false;
    }
    if (scaled && !mirrored && to.x >= 0 && to.y >= 0 && to.x + to.w <= w && to.y + to.h <= h) {
        const Cut cut = cutByClip(from, to, clip);
        // Not cut: the whole stretch, which may have been kept.
        if (cut.from.x != from.x || cut.from.y != from.y || cut.from.w != from.w || cut.from.h != from.h ||
            cut.to.x != to.x || cut.to.y != to.y || cut.to.w != to.w || cut.to.h != to.h)
            stretched = nullptr;
        from = overlap(cut.from, whole);
        to = overlap(cut.to, clip);
        if (from.w <= 0 || from.h <= 0 || to.w <= 0 || to.h <= 0) return true;
    }
    const PixelBox shown = overlap(to, clip);
    if (shown.w <= 0 || shown.h <= 0) return true;
    const PixelPicture part = partOf(picture, from);
    const bool stretching = (from.w != to.w || from.h != to.h) && !stretched;
    if (stretching) scratch.stretch.plan(from.w, from.h, to.w, to.h);
    scratch.row.resize(static_cast<std::size_t>(shown.w));
    // A clear pixel leaves the target as it was when laid over, and when added to a target with alpha of
    // its own; onto one without, SDL still puts 0 in its fourth byte.
    const bool leaveClear = copy.how == PixelCopy::Over || (target.alpha && copy.how != PixelCopy::Replace);
    // The columns of the copy the shown part takes, mirrored or not.
    const int c0 = copy.mirrorX ? to.w - (shown.x + shown.w - to.x) : shown.x - to.x;
    const int c1 = c0 + shown.w;
    // The columns [begin, end) of the copy's row `r` that the ink of the picture's rows can reach.
    const auto inked = [&](int r) -> std::pair<int, int> {
        if (stretched) {
            if (!stretched->ink) return {c0, c1};
            return {stretched->ink[r].begin, stretched->ink[r].end};
        }
        if (!part.ink) return {c0, c1};
        const auto [r0, r1] = stretching ? scratch.stretch.rowsOf(r) : std::pair{r, r};
        const RowInk a = part.ink[r0], b = part.ink[r1];
        const int begin = std::min(a.begin < a.end ? a.begin : INT_MAX, b.begin < b.end ? b.begin : INT_MAX);
        const int end = std::max(a.begin < a.end ? a.end : 0, b.begin < b.end ? b.end : 0);
        const int b0 = std::max(0, begin - from.x), b1 = std::min(from.w, end - from.x);
        if (b1 <= b0) return {0, 0};
        return stretching ? scratch.stretch.columnsOf(b0, b1) : std::pair{b0, b1};
    };
    for (int y = shown.y; y < shown.y + shown.h; ++y) {
        const int r = copy.mirrorY ? to.h - 1 - (y - to.y) : y - to.y;
        int u0 = c0, u1 = c1;
        if (leaveClear) {
            const auto [begin, end] = inked(r);
            u0 = std::max(u0, begin);
            u1 = std::min(u1, end);
            if (u1 <= u0) continue;
        }
        const int n = u1 - u0;
        const std::uint8_t* row = nullptr;
        if (stretched) {
            row = stretched->pixels + static_cast<std::ptrdiff_t>(r) * stretched->pitch +
                  static_cast<std::ptrdiff_t>(u0) * 4;
        } else if (stretching) {
            scratch.stretch.row(part, r, u0, u1, scratch.row.data());
            row = reinterpret_cast<const std::uint8_t*>(scratch.row.data());
        } else {
            row = part.pixels + static_cast<std::ptrdiff_t>(r) * part.pitch +
                  static_cast<std::ptrdiff_t>(u0) * 4;
        }
        if (copy.mirrorX) {
            const auto* pixels = reinterpret_cast<const std::uint32_t*>(row);
            if (row == reinterpret_cast<const std::uint8_t*>(scratch.row.data()))
                std::reverse(scratch.row.begin(), scratch.row.begin() + n);
            else
                std::reverse_copy(pixels, pixels + n, scratch.row.begin());
            row = reinterpret_cast<const std::uint8_t*>(scratch.row.data());
        }
        const int x = copy.mirrorX ? to.x + to.w - u1 : to.x + u0;
        copyPixels({row, 0,
                    target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch +
                        static_cast<std::ptrdiff_t>(x) * 4,
                    0, n, 1},
                   copy.how, copy.tint, target.alpha);
    }
    return true;
}

std::vector<RowInk> inkOf(const PixelPicture& picture) {
    std::vector<RowInk> ink(static_cast<std::size_t>(std::max(0, picture.h)));
    const auto shows = [](std::uint32_t p) { return (p >> 24) != 0; };
    for (int y = 0; y < picture.h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            picture.pixels + static_cast<std::ptrdiff_t>(y) * picture.pitch);
        const auto* first = std::find_if(row, row + picture.w, shows);
        if (first == row + picture.w) continue;
        const auto last = std::find_if(std::make_reverse_iterator(row + picture.w),
                                       std::make_reverse_iterator(first), shows);
        ink[static_cast<std::size_t>(y)] = {static_cast<std::uint16_t>(first - row),
                                            static_cast<std::uint16_t>(last.base() - row)};
    }
    return ink;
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

namespace {

// Fills the picture and the target alike on both sides, with every kind of alpha met by every colour.
void fillForCheck(SDL_Surface& from, SDL_Surface& theirs, std::vector<std::uint32_t>& ours, std::size_t k) {
    const std::uint32_t alphas[] = {0, 255, 1, 128, 254, 77, 200};
    for (int y = 0; y < from.h; ++y)
        for (int x = 0; x < from.w; ++x) {
            const auto seed = static_cast<std::uint32_t>(x * 2654435761u + y * 40503u + k);
            static_cast<std::uint32_t*>(from.pixels)[y * from.pitch / 4 + x] =
                (alphas[(x + y) % 7] << 24) | (seed & 0xFFFFFF);
        }
    for (int y = 0; y < theirs.h; ++y)
        for (int x = 0; x < theirs.w; ++x) {
            const auto seed = static_cast<std::uint32_t>(x * 2654435761u + y * 40503u + k);
            static_cast<std::uint32_t*>(theirs.pixels)[y * theirs.pitch / 4 + x] =
                ours[static_cast<std::size_t>(y) * theirs.w + x] = seed * 2246822519u;
        }
}

bool sameRows(const SDL_Surface& theirs, const std::vector<std::uint32_t>& ours) {
    for (int y = 0; y < theirs.h; ++y)
        if (std::memcmp(static_cast<const std::uint8_t*>(theirs.pixels) + y * theirs.pitch,
                        ours.data() + static_cast<std::size_t>(y) * theirs.w,
                        static_cast<std::size_t>(theirs.w) * 4) != 0)
            return false;
    return true;
}

bool stretchesLikeSdl() {
    constexpr int w = 37, h = 7;
    SurfacePtr from(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!from) return false;
    SmoothStretch stretch;
    const int sizes[][2] = {{50, 11}, {20, 5}, {37, 2}, {1, 9}};
    for (std::size_t k = 0; k < std::size(sizes); ++k) {
        const int tw = sizes[k][0], th = sizes[k][1];
        SurfacePtr theirs(SDL_CreateRGBSurfaceWithFormat(0, tw, th, 32, SDL_PIXELFORMAT_ARGB8888));
        std::vector<std::uint32_t> ours(static_cast<std::size_t>(tw) * th);
        if (!theirs) return false;
        fillForCheck(*from, *theirs, ours, k);
        SDL_SetSurfaceBlendMode(from.get(), SDL_BLENDMODE_NONE);
        if (SDL_SoftStretchLinear(from.get(), nullptr, theirs.get(), nullptr) != 0) return false;
        stretch.plan(w, h, tw, th);
        const PixelPicture picture{static_cast<const std::uint8_t*>(from->pixels), from->pitch, w, h};
        for (int y = 0; y < th; ++y)
            stretch.row(picture, y, 0, tw, ours.data() + static_cast<std::size_t>(y) * tw);
        if (!sameRows(*theirs, ours)) return false;
    }
    return true;
}

} // namespace

bool copiesLikeSdl(std::uint32_t format) {
    constexpr int w = 37, h = 7;
    SurfacePtr from(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    SurfacePtr theirs(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format));
    std::vector<std::uint32_t> ours(static_cast<std::size_t>(w) * h);
    if (!from || !theirs) return false;
    const Tint tints[] = {{}, {255, 255, 255, 191}, {255, 200, 100, 255}, {12, 200, 100, 3}};
    for (const bool add : {false, true})
        for (std::size_t k = 0; k < std::size(tints); ++k) {
            fillForCheck(*from, *theirs, ours, k);
            const Tint& t = tints[k];
            SDL_SetSurfaceBlendMode(from.get(), add ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
            SDL_SetSurfaceColorMod(from.get(), t.r, t.g, t.b);
            SDL_SetSurfaceAlphaMod(from.get(), t.a);
            if (SDL_BlitSurface(from.get(), nullptr, theirs.get(), nullptr) != 0) return false;
            const PixelCopy how = add ? PixelCopy::Add : k == 0 ? PixelCopy::Over : PixelCopy::TintedOver;
            copyPixels({static_cast<const std::uint8_t*>(from->pixels), from->pitch,
                        reinterpret_cast<std::uint8_t*>(ours.data()), w * 4, w, h},
                       how, t, format == SDL_PIXELFORMAT_ARGB8888);
            if (!sameRows(*theirs, ours)) return false;
        }
    // A picture without alpha, faded.
    SurfacePtr plain(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888));
    if (!plain) return false;
    for (const std::uint8_t alpha : {1, 77, 128, 200, 254}) {
        fillForCheck(*plain, *theirs, ours, alpha);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                static_cast<std::uint32_t*>(plain->pixels)[y * plain->pitch / 4 + x] &= 0xFFFFFFu;
        SDL_SetSurfaceBlendMode(plain.get(), SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceAlphaMod(plain.get(), alpha);
        if (SDL_BlitSurface(plain.get(), nullptr, theirs.get(), nullptr) != 0) return false;
        copyPixels({static_cast<const std::uint8_t*>(plain->pixels), plain->pitch,
                    reinterpret_cast<std::uint8_t*>(ours.data()), w * 4, w, h},
                   PixelCopy::Faded, {255, 255, 255, alpha}, format == SDL_PIXELFORMAT_ARGB8888);
        if (!sameRows(*theirs, ours)) return false;
    }
    return stretchesLikeSdl();
}

} // namespace platform::sdl
