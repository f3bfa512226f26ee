// Our copies onto a target in memory against SDL's own surface copies, the turned copy's geometry and the
// triangle fill's pixel rule.
#include "platform/sdl/pixelcopy.h"
#include "platform/sdl/sdlutil.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace platform;
using namespace platform::sdl;

namespace {

struct CopyCase {
    const char* name;
    Uint32 target;
    PixelCopy how;
    Tint tint;
    Uint32 source = SDL_PIXELFORMAT_ARGB8888;
};

// Every alpha against every channel value, and widths that leave one, two and three pixels over.
TEST(PixelCopyTest, MakesThePixelsOfSdlsOwnCopies) {
    const CopyCase cases[] = {
        {"over", SDL_PIXELFORMAT_ARGB8888, PixelCopy::Over, {}},
        {"over, no alpha kept", SDL_PIXELFORMAT_RGB888, PixelCopy::Over, {}},
        {"translucent", SDL_PIXELFORMAT_ARGB8888, PixelCopy::TintedOver, {255, 255, 255, 191}},
        {"coloured", SDL_PIXELFORMAT_RGB888, PixelCopy::TintedOver, {255, 200, 100, 255}},
        {"both", SDL_PIXELFORMAT_ARGB8888, PixelCopy::TintedOver, {12, 200, 100, 3}},
        {"both, no alpha kept", SDL_PIXELFORMAT_RGB888, PixelCopy::TintedOver, {40, 0, 255, 128}},
        {"replace", SDL_PIXELFORMAT_ARGB8888, PixelCopy::Replace, {}},
        {"added", SDL_PIXELFORMAT_ARGB8888, PixelCopy::Add, {}},
        {"added, no alpha kept", SDL_PIXELFORMAT_RGB888, PixelCopy::Add, {}},
        {"added tinted", SDL_PIXELFORMAT_ARGB8888, PixelCopy::Add, {255, 200, 100, 128}},
        {"added tinted, no alpha kept", SDL_PIXELFORMAT_RGB888, PixelCopy::Add, {12, 255, 0, 255}},
        {"faded", SDL_PIXELFORMAT_RGB888, PixelCopy::Faded, {255, 255, 255, 140}, SDL_PIXELFORMAT_RGB888},
        {"faded by half",
         SDL_PIXELFORMAT_RGB888,
         PixelCopy::Faded,
         {255, 255, 255, 128},
         SDL_PIXELFORMAT_RGB888},
        {"faded almost away",
         SDL_PIXELFORMAT_ARGB8888,
         PixelCopy::Faded,
         {255, 255, 255, 1},
         SDL_PIXELFORMAT_RGB888},
        {"faded away", SDL_PIXELFORMAT_RGB888, PixelCopy::Faded, {255, 255, 255, 0}, SDL_PIXELFORMAT_RGB888},
    };
    std::mt19937 rng(7);
    for (const int w : {256, 257, 258, 259, 1}) {
        const int h = 256;
        for (const CopyCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(w) + " wide");
            SurfacePtr from(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, c.source));
            SurfacePtr theirs(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, c.target));
            // A picture without alpha has 0 in its fourth byte, as SDL converts one.
            const std::uint32_t kept = c.source == SDL_PIXELFORMAT_ARGB8888 ? 0xFFFFFFFFu : 0xFFFFFFu;
            ASSERT_TRUE(from && theirs);
            std::vector<std::uint32_t> ours(static_cast<std::size_t>(w) * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Alpha by row, so that every one of them meets every colour; whole runs of clear and
                    // opaque pixels too.
                    const std::uint32_t alpha = x % 64 < 8    ? 0
                                                : x % 64 < 16 ? 255
                                                              : static_cast<std::uint32_t>(y);
                    static_cast<std::uint32_t*>(from->pixels)[y * from->pitch / 4 + x] =
                        ((alpha << 24) | (rng() & 0xFFFFFF)) & kept;
                    static_cast<std::uint32_t*>(theirs->pixels)[y * theirs->pitch / 4 + x] =
                        ours[static_cast<std::size_t>(y) * w + x] = rng();
                }
            SDL_SetSurfaceBlendMode(from.get(), c.how == PixelCopy::Replace ? SDL_BLENDMODE_NONE
                                                : c.how == PixelCopy::Add   ? SDL_BLENDMODE_ADD
                                                                            : SDL_BLENDMODE_BLEND);
            SDL_SetSurfaceColorMod(from.get(), c.tint.r, c.tint.g, c.tint.b);
            SDL_SetSurfaceAlphaMod(from.get(), c.tint.a);
            ASSERT_EQ(SDL_BlitSurface(from.get(), nullptr, theirs.get(), nullptr), 0);
            copyPixels({static_cast<const std::uint8_t*>(from->pixels), from->pitch,
                        reinterpret_cast<std::uint8_t*>(ours.data()), w * 4, w, h},
                       c.how, c.tint, c.target == SDL_PIXELFORMAT_ARGB8888);
            long differing = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    differing += static_cast<std::uint32_t*>(theirs->pixels)[y * theirs->pitch / 4 + x] !=
                                 ours[static_cast<std::size_t>(y) * w + x];
            EXPECT_EQ(differing, 0);
        }
    }
    // What the renderer asks before it copies by itself.
    EXPECT_TRUE(copiesLikeSdl(SDL_PIXELFORMAT_ARGB8888));
    EXPECT_TRUE(copiesLikeSdl(SDL_PIXELFORMAT_RGB888));
}

// Shrunk and grown, by whole and odd factors, from and to a pixel or two across, and any part of a row on
// its own: the pixels of SDL's own smooth stretch.
TEST(PixelCopyTest, SmoothStretchMakesThePixelsOfSdlsOwnStretch) {
    const int sizes[][4] = {{120, 120, 90, 90}, {512, 400, 768, 600}, {28, 27, 16, 15}, {136, 36, 85, 18},
                            {64, 64, 33, 33},   {2, 2, 7, 9},         {3, 5, 17, 2},    {7, 3, 3, 7},
                            {1, 6, 5, 11},      {6, 1, 11, 5},        {1, 1, 4, 3},     {40, 1024, 30, 768}};
    std::mt19937 rng(11);
    SmoothStretch stretch;
    for (const auto& size : sizes) {
        const int fw = size[0], fh = size[1], tw = size[2], th = size[3];
        SCOPED_TRACE(std::to_string(fw) + " x " + std::to_string(fh) + " to " + std::to_string(tw) + " x " +
                     std::to_string(th));
        SurfacePtr from(SDL_CreateRGBSurfaceWithFormat(0, fw, fh, 32, SDL_PIXELFORMAT_ARGB8888));
        SurfacePtr theirs(SDL_CreateRGBSurfaceWithFormat(0, tw, th, 32, SDL_PIXELFORMAT_ARGB8888));
        ASSERT_TRUE(from && theirs);
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x)
                static_cast<std::uint32_t*>(from->pixels)[y * from->pitch / 4 + x] = rng();
        SDL_SetSurfaceBlendMode(from.get(), SDL_BLENDMODE_NONE);
        ASSERT_EQ(SDL_SoftStretchLinear(from.get(), nullptr, theirs.get(), nullptr), 0);
        stretch.plan(fw, fh, tw, th);
        const PixelPicture picture{static_cast<const std::uint8_t*>(from->pixels), from->pitch, fw, fh};
        std::vector<std::uint32_t> row(static_cast<std::size_t>(tw));
        long differing = 0;
        for (int y = 0; y < th; ++y) {
            // The whole row, then its middle third alone.
            stretch.row(picture, y, 0, tw, row.data());
            const auto* expected = static_cast<const std::uint32_t*>(theirs->pixels) + y * theirs->pitch / 4;
            for (int x = 0; x < tw; ++x)
                differing += row[static_cast<std::size_t>(x)] != expected[x];
            const int x0 = tw / 3, x1 = std::max(x0 + 1, 2 * tw / 3);
            stretch.row(picture, y, x0, x1, row.data());
            for (int x = x0; x < x1; ++x)
                differing += row[static_cast<std::size_t>(x - x0)] != expected[x];
        }
        EXPECT_EQ(differing, 0);
    }
}

constexpr std::uint32_t kRedArgb = 0xFFFF0000, kGreenArgb = 0xFF00FF00, kBlueArgb = 0xFF0000FF,
                        kClearArgb = 0;

// A 2 x 2 picture of red, green / blue, clear on a black 8 x 8 target.
struct TurnFixture {
    std::uint32_t picture[4] = {kRedArgb, kGreenArgb, kBlueArgb, kClearArgb};
    std::vector<std::uint32_t> target = std::vector<std::uint32_t>(64, 0xFF000000);

    void turn(const Affine& m, int x0 = 0, int y0 = 0, int x1 = 8, int y1 = 8, Tint tint = {}) {
        turnedCopy({reinterpret_cast<const std::uint8_t*>(picture), 8, 2, 2},
                   {reinterpret_cast<std::uint8_t*>(target.data()), 32, x0, y0, x1, y1, true}, m, tint);
    }
    std::uint32_t at(int x, int y) const { return target[static_cast<std::size_t>(y) * 8 + x]; }
};

TEST(PixelCopyTest, TurnedCopyOnWholePixelsIsThePictureItself) {
    TurnFixture f;
    f.turn({1, 0, 0, 1, 3, 4});
    EXPECT_EQ(f.at(3, 4), kRedArgb);
    EXPECT_EQ(f.at(4, 4), kGreenArgb);
    EXPECT_EQ(f.at(3, 5), kBlueArgb);
    EXPECT_EQ(f.at(4, 5), 0xFF000000u); // clear keeps the target
    EXPECT_EQ(f.at(2, 4), 0xFF000000u);
    EXPECT_EQ(f.at(5, 5), 0xFF000000u);
}

// Turned a quarter clockwise about its top-left corner, placed at (4, 2): the red corner stays at the
// top right of the turned picture's box, the green goes below it, the blue to its left.
TEST(PixelCopyTest, TurnedCopyTurnsClockwiseAndKeepsToTheClip) {
    TurnFixture f;
    const Affine quarter{0, 1, -1, 0, 4, 2};
    f.turn(quarter);
    EXPECT_EQ(f.at(3, 2), kRedArgb);
    EXPECT_EQ(f.at(3, 3), kGreenArgb);
    EXPECT_EQ(f.at(2, 2), kBlueArgb);
    EXPECT_EQ(f.at(2, 3), 0xFF000000u);

    TurnFixture clipped;
    clipped.turn(quarter, 3, 0, 8, 8);
    EXPECT_EQ(clipped.at(3, 2), kRedArgb);
    EXPECT_EQ(clipped.at(2, 2), 0xFF000000u);

    // Far off the target or shrunk to a speck: nothing drawn, nothing broken.
    TurnFixture untouched;
    untouched.turn({0.7, 0.7, -0.7, 0.7, 1e12, -1e12});
    untouched.turn({1e-9, 0, 0, 1e-9, 4, 4});
    EXPECT_EQ(untouched.target, std::vector<std::uint32_t>(64, 0xFF000000));
}

// Half way between pixels the copy blends its neighbours; a tint scales colour and alpha first.
TEST(PixelCopyTest, TurnedCopySamplesBetweenPixelsAndTints) {
    TurnFixture f;
    f.picture[0] = f.picture[1] = 0xFFFFFFFF;
    f.turn({1, 0, 0, 1, 2.5, 2}, 0, 0, 8, 8);
    // Column 3's centre lies between the two white pixels; column 2's between white and the clear outside:
    // half white, half covering, a quarter as bright over black.
    EXPECT_EQ(f.at(3, 2), 0xFFFFFFFFu);
    EXPECT_EQ(f.at(2, 2), 0xFF3F3F3Fu);

    TurnFixture tinted;
    tinted.turn({1, 0, 0, 1, 0, 0}, 0, 0, 8, 8, {255, 0, 0, 128});
    // Green under a red-only tint at half alpha is black laid half over black.
    EXPECT_EQ(tinted.at(1, 0), 0xFF000000u);
    EXPECT_EQ(tinted.at(0, 0) & 0xFFFFFF, 0x800000u);
}

// A target of 24 x 16 in memory, with the triangles' corners given as points of one colour each.
struct FillFixture {
    static constexpr int w = 24, h = 16;
    std::vector<std::uint32_t> target = std::vector<std::uint32_t>(w * h, 0xFF203040);
    std::vector<SDL_Vertex> corners;

    void corner(float x, float y, SDL_Color c) { corners.push_back({{x, y}, c, {0, 0}}); }
    void fill(const std::vector<int>& indices, bool over = true, SDL_Rect clip = {0, 0, w, h}) {
        fillTriangles({reinterpret_cast<std::uint8_t*>(target.data()), w * 4, clip.x, clip.y, clip.x + clip.w,
                       clip.y + clip.h, true},
                      corners.data(), static_cast<int>(corners.size()), indices.data(),
                      static_cast<int>(indices.size()), over);
    }
    std::uint32_t at(int x, int y) const { return target[static_cast<std::size_t>(y) * w + x]; }
};

// A translucent box cut into triangles in several ways is SDL's own translucent box fill, pixel for
// pixel: the pixel rule takes exactly the pixels whose centres are inside, the edges the triangles share
// are filled once, and a colour is laid over as SDL lays it.
TEST(PixelCopyTest, TrianglesOfABoxFillItAsSdlFillsTheBox) {
    const SDL_Color c{200, 90, 30, 150};
    SurfacePtr theirs(
        SDL_CreateRGBSurfaceWithFormat(0, FillFixture::w, FillFixture::h, 32, SDL_PIXELFORMAT_ARGB8888));
    ASSERT_TRUE(theirs);
    SDL_FillRect(theirs.get(), nullptr, 0xFF203040);
    RendererPtr soft(SDL_CreateSoftwareRenderer(theirs.get()));
    ASSERT_TRUE(soft);
    SDL_SetRenderDrawBlendMode(soft.get(), SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(soft.get(), c.r, c.g, c.b, c.a);
    const SDL_Rect box{3, 2, 17, 11};
    SDL_RenderFillRect(soft.get(), &box);
    SDL_RenderPresent(soft.get());

    const struct {
        const char* name;
        std::vector<int> indices;
    } cuts[] = {{"one diagonal", {0, 1, 3, 1, 2, 3}},
                {"the other diagonal", {0, 1, 2, 0, 2, 3}},
                {"a fan about the centre", {4, 0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0}},
                {"wound the other way", {3, 2, 1, 3, 1, 0}}};
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.name);
        FillFixture f;
        for (const SDL_FPoint p : {SDL_FPoint{3, 2}, {20, 2}, {20, 13}, {3, 13}, {11.3f, 7.7f}})
            f.corner(p.x, p.y, c);
        f.fill(cut.indices);
        for (int y = 0; y < FillFixture::h; ++y)
            for (int x = 0; x < FillFixture::w; ++x)
                ASSERT_EQ(f.at(x, y),
                          static_cast<const std::uint32_t*>(theirs->pixels)[y * theirs->pitch / 4 + x])
                    << x << ", " << y;
    }
}

// A pixel belongs to the triangle when its centre does, corners taken down to whole pixels as SDL takes
// them. Colours are mixed at the centre: down a gradient box of 10 rows from 0 to 200, row k shows
// (k + 0.5) / 10 of the way.
TEST(PixelCopyTest, TrianglesTakePixelsByTheirCentresAndMixColoursThere) {
    FillFixture f;
    f.corner(2.4f, 1.5f, {0, 0, 0, 255});
    f.corner(6.6f, 1.5f, {0, 0, 0, 255});
    f.corner(6.6f, 11.5f, {0, 0, 200, 255});
    f.corner(2.4f, 11.5f, {0, 0, 200, 255});
    f.fill({0, 1, 3, 1, 2, 3}, false);
    EXPECT_EQ(f.at(2, 0), 0xFF203040u);
    EXPECT_EQ(f.at(1, 1), 0xFF203040u);
    EXPECT_EQ(f.at(6, 5), 0xFF203040u);
    EXPECT_EQ(f.at(2, 11), 0xFF203040u);
    for (int y = 1; y < 11; ++y) {
        EXPECT_EQ(f.at(5, y), 0xFF000000u + static_cast<std::uint32_t>(y * 20 - 10)) << y;
        EXPECT_EQ(f.at(2, y), f.at(5, y)) << y;
    }
}

// The clip holds, and corners out of range or far off any target draw nothing and break nothing.
TEST(PixelCopyTest, TrianglesKeepToTheClipAndSkipWhatTheyCannotDraw) {
    FillFixture f;
    f.corner(0, 0, {255, 255, 255, 255});
    f.corner(24, 0, {255, 255, 255, 255});
    f.corner(0, 16, {255, 255, 255, 255});
    f.corner(1e30f, -1e30f, {255, 255, 255, 255});
    f.fill({0, 1, 2}, true, {4, 4, 2, 2});
    EXPECT_EQ(f.at(4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(f.at(5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(f.at(3, 4), 0xFF203040u);
    EXPECT_EQ(f.at(6, 4), 0xFF203040u);
    FillFixture untouched = f;
    untouched.fill({0, 1, 3, 0, 1, 7, -1, 0, 1, 0, 1});
    EXPECT_EQ(untouched.target, f.target);
}

} // namespace
