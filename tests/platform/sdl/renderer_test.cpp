// Small trees drawn in software and checked at chosen pixels.
#include "platform/sdl/picturedecoder.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/sdlrenderer.h"
#include "platform/sdl/sdlutil.h"
#include "platform/sdl/ttffonts.h"
#include "support/harness.h"

#include <SDL_image.h>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

using namespace platform;
using platform::sdl::Picture;

namespace platform {
void PrintTo(const Color& c, std::ostream* os) {
    *os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
} // namespace platform

namespace {

// Writes a w by h picture whose pixel colour is fn(x, y) as 0xAARRGGBB.
template <class Fn>
void writeImage(const std::filesystem::path& file, int w, int h, Fn fn) {
    Picture p{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.argb[static_cast<std::size_t>(y) * w + x] = fn(x, y);
    ASSERT_TRUE(sdl::writePng(p, file));
}

MATCHER_P2(NearColor, expected, tolerance, "") {
    const Color& c = arg;
    return std::abs(c.r - expected.r) <= tolerance && std::abs(c.g - expected.g) <= tolerance &&
           std::abs(c.b - expected.b) <= tolerance;
}

auto near(Color c, double tolerance = 3) {
    return NearColor(c, tolerance);
}

const Color kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kBlack{0, 0, 0, 255};

class RendererTest : public ::testing::Test {
protected:
    // Pictures of 5.5 MiB each, the first two shown.
    static constexpr int kBigSide = 1200;
    static constexpr std::size_t kBigPicture = std::size_t{kBigSide} * kBigSide * 4;
    std::vector<std::shared_ptr<Image>> bigPictures(int n) {
        std::vector<std::shared_ptr<Image>> images;
        for (int i = 0; i < n; ++i) {
            const auto file = "big" + std::to_string(i) + ".png";
            writeImage(resources.path() / file, kBigSide, kBigSide,
                       [i](int, int) { return 0xFF102030u + i; });
            images.push_back(d().newImage(nullptr, file));
            images.back()->setVisible(i < 2);
        }
        return images;
    }

    support::TempDir resources{"fc-render"};
    std::unique_ptr<support::Harness> h;

    void SetUp() override {
        writeImage(resources.path() / "white.png", 20, 20, [](int, int) { return 0xFFFFFFFFu; });
        // A sheet: red left half, blue right half.
        writeImage(resources.path() / "sheet.png", 40, 20,
                   [](int x, int) { return x < 20 ? 0xFFFF0000u : 0xFF0000FFu; });
        // A mask: white left half, black right half.
        writeImage(resources.path() / "mask.png", 100, 100,
                   [](int x, int) { return x < 50 ? 0xFFFFFFFFu : 0xFF000000u; });
        start();
    }

    void start(int w = 640, int hgt = 960) {
        h = std::make_unique<support::Harness>(
            support::HarnessOptions{.screenWidth = w, .screenHeight = hgt, .resource = resources.path()});
    }

    Display& d() { return h->display(); }

    Picture frame() {
        auto p = h->capture();
        EXPECT_TRUE(p);
        return p ? *p : Picture{};
    }
};

TEST_F(RendererTest, ImagesTintsAndSheetRegions) {
    auto plain = d().newImage(nullptr, "white.png");
    plain->setPosition(100, 100);
    auto tinted = d().newImageRect(nullptr, "white.png", 40, 40);
    tinted->setPosition(200, 100);
    tinted->setFillColor({0, 255, 0, 255});
    auto right = d().newImageRegion(nullptr, "sheet.png", {20, 0, 20, 20}, 60, 60);
    right->setPosition(300, 100);
    const Picture p = frame();
    EXPECT_THAT(p.at(100, 100), near(kWhite));
    EXPECT_THAT(p.at(115, 100), near(kBlack)); // the image is 20 wide
    EXPECT_THAT(p.at(215, 115), near(kGreen)); // sized to 40
    EXPECT_THAT(p.at(275, 80), near(kBlue));   // only the right half of the sheet, stretched
    EXPECT_THAT(p.at(325, 120), near(kBlue));
}

TEST_F(RendererTest, GroupAlphaMultipliesIntoItsChildren) {
    d().newRect(nullptr, 0, 0, 640, 960)->setFillColor(kBlue);
    auto group = d().newGroup();
    group->setAlpha(0.5);
    auto inner = d().newGroup(group.get());
    inner->setAlpha(0.5);
    d().newRect(group.get(), 0, 0, 100, 100)->setFillColor(kRed);
    d().newRect(inner.get(), 200, 0, 100, 100)->setFillColor(kRed);
    const Picture p = frame();
    EXPECT_THAT(p.at(50, 50), near({128, 0, 127, 255}));
    EXPECT_THAT(p.at(250, 50), near({64, 0, 191, 255}));
}

TEST_F(RendererTest, BlendModes) {
    struct Case {
        BlendMode mode;
        Color over;
        Color expected;
    };
    const Color base{100, 200, 50, 255};
    const Case cases[] = {
        {BlendMode::Normal, {255, 0, 0, 255}, {255, 0, 0, 255}},
        {BlendMode::Add, {100, 50, 0, 255}, {200, 250, 50, 255}},
        {BlendMode::Add, {200, 200, 200, 255}, {255, 255, 250, 255}},
        {BlendMode::Multiply, {128, 255, 0, 255}, {50, 200, 0, 255}},
    };
    d().newRect(nullptr, 0, 0, 640, 960)->setFillColor(base);
    // Each case three ways: an upright rectangle, a triangulated shape and a tinted image.
    double x = 0;
    for (const Case& c : cases) {
        auto r = d().newRect(nullptr, x, 0, 50, 50);
        auto round = d().newRoundedRect(nullptr, x, 100, 50, 50, 5);
        auto img = d().newImageRect(nullptr, "white.png", 50, 50);
        img->setPosition(x + 25, 225);
        r->setFillColor(c.over);
        round->setFillColor(c.over);
        img->setFillColor(c.over);
        for (DisplayObject* o :
             {(DisplayObject*)r.get(), (DisplayObject*)round.get(), (DisplayObject*)img.get()})
            o->setBlendMode(c.mode);
        x += 60;
    }
    const Picture p = frame();
    for (std::size_t i = 0; i < std::size(cases); ++i)
        for (int y : {25, 125, 225})
            EXPECT_THAT(p.at(static_cast<int>(i) * 60 + 25, y), near(cases[i].expected))
                << "case " << i << " at " << y;
}

TEST_F(RendererTest, VerticalGradientRunsFromTopToBottom) {
    auto r = d().newRect(nullptr, 100, 100, 200, 400);
    r->setFillGradient(kRed, kBlue);
    const Picture p = frame();
    EXPECT_THAT(p.at(200, 101), near(kRed, 4));
    EXPECT_THAT(p.at(200, 498), near(kBlue, 4));
    EXPECT_THAT(p.at(200, 300), near({128, 0, 128, 255}, 4));
}

TEST_F(RendererTest, MaskShowsWhiteAndHidesBlackAndOutside) {
    d().newRect(nullptr, 0, 0, 640, 960)->setFillColor(kBlue);
    auto group = d().newGroup();
    group->setPosition(320, 480);
    d().newRect(group.get(), -200, -200, 400, 400)->setFillColor(kRed);
    ASSERT_TRUE(group->setMask("mask.png"));
    const Picture p = frame();
    EXPECT_THAT(p.at(300, 480), near(kRed));  // white half
    EXPECT_THAT(p.at(340, 480), near(kBlue)); // black half
    EXPECT_THAT(p.at(300, 560), near(kBlue)); // outside the mask image
    EXPECT_THAT(p.at(150, 480), near(kBlue));

    // The mask moves and scales in the object's own coordinates.
    group->setMaskPosition(100, 0);
    group->setMaskScale(2, 2);
    const Picture moved = frame();
    EXPECT_THAT(moved.at(310, 480), near(kBlue));
    EXPECT_THAT(moved.at(330, 480), near(kRed));
    EXPECT_THAT(moved.at(415, 480), near(kRed));
    EXPECT_THAT(moved.at(425, 480), near(kBlue));
}

// The mask is applied in the target's memory and its plan kept while it stays: a soft edge blends, what the
// masked object draws anew shows in the next frame, a mask turned with its group turns, and a mask inside a
// masked group hides within what the outer one shows.
TEST_F(RendererTest, SoftMasksBlendTurnAndNestAcrossFrames) {
    // Coverage rising from 0 on the left to 255 on the right.
    writeImage(resources.path() / "ramp.png", 256, 100, [](int x, int) {
        const auto v = static_cast<std::uint32_t>(x);
        return 0xFF000000u | (v << 16) | (v << 8) | v;
    });
    d().newRect(nullptr, 0, 0, 640, 960)->setFillColor(kBlue);
    auto group = d().newGroup();
    group->setPosition(320, 480);
    auto content = d().newRect(group.get(), -200, -200, 400, 400);
    content->setFillColor(kRed);
    ASSERT_TRUE(group->setMask("ramp.png"));
    const Picture p = frame();
    EXPECT_THAT(p.at(192 + 2, 480), near(kBlue, 4));
    EXPECT_THAT(p.at(320, 480), near({128, 0, 127, 255}, 4));
    EXPECT_THAT(p.at(447, 480), near(kRed, 4));
    EXPECT_THAT(p.at(320, 540), near(kBlue)); // below the mask picture

    content->setFillColor(kGreen);
    EXPECT_THAT(frame().at(447, 480), near(kGreen, 4));

    group->setRotation(90); // the ramp now rises from top to bottom
    const Picture turned = frame();
    EXPECT_THAT(turned.at(320, 480 - 126), near(kBlue, 4));
    EXPECT_THAT(turned.at(320, 480 + 126), near(kGreen, 4));

    // Both masks show their left halves: the outer 270..320, the inner 245..295.
    group->setRotation(0);
    ASSERT_TRUE(group->setMask("mask.png"));
    auto inner = d().newGroup(group.get());
    inner->setPosition(-25, 0);
    d().newRect(inner.get(), -50, -50, 100, 100)->setFillColor(kWhite);
    ASSERT_TRUE(inner->setMask("mask.png"));
    const Picture nested = frame();
    EXPECT_THAT(nested.at(285, 480), near(kWhite));
    EXPECT_THAT(nested.at(305, 480), near(kGreen));
    EXPECT_THAT(nested.at(260, 480), near(kBlue));
}

TEST_F(RendererTest, RotationTurnsAboutTheReferencePoint) {
    auto centred = d().newRect(nullptr, 220, 90, 200, 20); // centre at (320, 100)
    centred->setFillColor(kRed);
    centred->setRotation(90);
    auto corner = d().newRect(nullptr, 100, 500, 200, 20);
    corner->setFillColor(kGreen);
    corner->setReferencePoint(ReferencePoint::TopLeft);
    corner->setRotation(90);
    const Picture p = frame();
    EXPECT_THAT(p.at(320, 180), near(kRed));
    EXPECT_THAT(p.at(400, 100), near(kBlack));
    EXPECT_THAT(p.at(90, 650), near(kGreen)); // turned down about (100, 500)
    EXPECT_THAT(p.at(200, 510), near(kBlack));
}

TEST_F(RendererTest, ScaleOfAnImageAboutItsCorner) {
    auto img = d().newImage(nullptr, "white.png");
    img->setReferencePoint(ReferencePoint::TopLeft);
    img->setPosition(50, 50);
    img->setScale(3);
    img->setRotation(45);
    const Picture p = frame();
    EXPECT_THAT(p.at(50, 80), near(kWhite)); // 30 down the diagonal of the turned square
    EXPECT_THAT(p.at(80, 60), near(kBlack));
}

TEST_F(RendererTest, PicturesThatMeetLeaveNoGapAtAFractionalPositionAndScale) {
    // The pieces of a frame: a 2 by 2 grid of pictures, whose edges fall between pixels on the screen.
    struct Case {
        double x, y, scale;
    };
    for (const Case c : {Case{100.75, 200.75, 1.5}, Case{100.3, 200.6, 1.3}, Case{99.5, 199.9, 0.7}}) {
        auto group = d().newGroup();
        group->setPosition(c.x, c.y);
        group->setScale(c.scale);
        for (int k = 0; k < 4; ++k) {
            auto piece = d().newImageRect(group.get(), "white.png", 25, 25);
            piece->setReferencePoint(ReferencePoint::TopLeft);
            piece->setPosition(25.0 * (k % 2), 25.0 * (k / 2));
        }
        const Picture p = frame();
        const int left = static_cast<int>(std::floor(c.x)), top = static_cast<int>(std::floor(c.y));
        const int right = static_cast<int>(std::floor(c.x + 50 * c.scale));
        const int bottom = static_cast<int>(std::floor(c.y + 50 * c.scale));
        int gaps = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                gaps += p.at(x, y).r < 250;
        EXPECT_EQ(gaps, 0) << "at " << c.x << ", " << c.y << " scale " << c.scale;
        EXPECT_THAT(p.at(right, top), near(kBlack)); // and nothing past the grid
        EXPECT_THAT(p.at(left, bottom), near(kBlack));
        group->removeSelf();
    }
}

TEST_F(RendererTest, LetterboxBandsAreOutsideTheContentArea) {
    start(800, 960); // bands of 80 pixels on the left and right
    d().newRect(nullptr, 0, 0, 640, 960)->setFillColor(kWhite);
    d().newRect(nullptr, -80, 0, 40, 40)->setFillColor(kRed); // into the left band
    const Picture p = frame();
    ASSERT_EQ(p.width, 800);
    EXPECT_THAT(p.at(60, 480), near(kBlack));
    EXPECT_THAT(p.at(760, 480), near(kBlack));
    EXPECT_THAT(p.at(81, 480), near(kWhite));
    EXPECT_THAT(p.at(718, 480), near(kWhite));
    EXPECT_THAT(p.at(20, 20), near(kRed));
}

TEST_F(RendererTest, ShapesCirclesPolygonsLinesAndStrokes) {
    d().newCircle(nullptr, 100, 100, 50)->setFillColor(kRed);
    // An L: the notch at the top right stays empty.
    d().newPolygon(nullptr, 350, 100, {{0, 0}, {40, 0}, {40, 60}, {100, 60}, {100, 100}, {0, 100}})
        ->setFillColor(kGreen);
    auto line = d().newLine(nullptr, {100, 300}, {500, 300});
    line->setStrokeWidth(6);
    line->setStrokeColor(kBlue);
    auto framed = d().newRoundedRect(nullptr, 100, 400, 200, 100, 20);
    framed->setFillColor({0, 0, 0, 0});
    framed->setStrokeWidth(4);
    framed->setStrokeColor(kWhite);
    const Picture p = frame();
    EXPECT_THAT(p.at(100, 100), near(kRed));
    EXPECT_THAT(p.at(140, 140), near(kBlack)); // outside the circle, inside its box
    EXPECT_THAT(p.at(310, 130), near(kGreen));
    EXPECT_THAT(p.at(380, 70), near(kBlack));
    EXPECT_THAT(p.at(300, 302), near(kBlue));
    EXPECT_THAT(p.at(300, 306), near(kBlack));
    EXPECT_THAT(p.at(200, 400), near(kWhite)); // the stroke
    EXPECT_THAT(p.at(200, 450), near(kBlack)); // no fill
    EXPECT_THAT(p.at(101, 401), near(kBlack)); // the rounded corner
}

TEST_F(RendererTest, TextsRasteriseOncePerChangeAndDrawCjk) {
    d().newRect(nullptr, 0, 0, 640, 960)->setFillColor(kWhite);
    auto text = d().newText(
        nullptr, {.text = "日本語 中文 한국어", .x = 320, .y = 480, .fontSize = 40, .color = {0, 0, 0, 255}});
    sdl::Screenshotter shots(h->dirs());
    auto darkPixels = [&](const Picture& p) {
        const Bounds b = text->contentBounds();
        int dark = 0;
        for (int y = int(b.yMin); y < int(b.yMax); ++y)
            for (int x = int(b.xMin); x < int(b.xMax); ++x)
                dark += p.at(x, y).r < 100;
        return dark;
    };
    EXPECT_GT(darkPixels(*shots.capture(d())), 200);
    shots.capture(d());
    text->setPosition(300, 400);
    text->setTextColor(kRed);
    shots.capture(d());
    EXPECT_EQ(shots.textRasterisations(), 1u);
    text->setText("Other");
    shots.capture(d());
    EXPECT_EQ(shots.textRasterisations(), 2u);
}

TEST_F(RendererTest, FontSizesLeftUnusedAreClosedAndDrawTheSameWhenOpenedAgain) {
    start(160, 240);
    auto fonts = sdl::TtfFonts::open();
    ASSERT_TRUE(fonts);
    sdl::Screenshotter shots(h->dirs(), fonts);
    d().newRect(nullptr, 0, 0, 640, 960)->setFillColor(kWhite);
    auto big = d().newText(
        nullptr, {.text = "Karate 40", .x = 320, .y = 300, .fontSize = 40, .color = {0, 0, 0, 255}});
    const Picture first = *shots.capture(d());
    const std::size_t withBig = fonts->openSizes();

    big->setVisible(false);
    auto small =
        d().newText(nullptr, {.text = "Boxing", .x = 320, .y = 600, .fontSize = 24, .color = {0, 0, 0, 255}});
    for (std::uint64_t i = 0; i < sdl::TtfFonts::kIdleFrames + sdl::TtfFonts::kSweepFrames; ++i)
        shots.capture(d());
    EXPECT_LT(fonts->openSizes(), withBig);

    small->setVisible(false);
    big->setVisible(true);
    const Picture again = *shots.capture(d());
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 160; ++x)
            ASSERT_EQ(again.at(x, y), first.at(x, y)) << x << "," << y;
}

TEST_F(RendererTest, AnImageFileRewrittenInPlaceIsReadAgain) {
    // A content update or a downloaded picture replaces a file that may already be on screen.
    writeImage(resources.path() / "swap.png", 20, 20, [](int, int) { return 0xFFFF0000u; });
    auto img = d().newImage(nullptr, "swap.png");
    img->setPosition(100, 100);
    sdl::Screenshotter shots(h->dirs());
    EXPECT_THAT(shots.capture(d())->at(100, 100), near(kRed));
    writeImage(resources.path() / "swap.png", 20, 21, [](int, int) { return 0xFF0000FFu; });
    std::optional<Picture> p;
    for (int i = 0; i < 60; ++i)
        p = shots.capture(d()); // the caches are checked once a second
    EXPECT_THAT(p->at(100, 100), near(kBlue));
}

TEST_F(RendererTest, TranslucentBoxesBlendAsSdlsOwnFillDoes) {
    // Every channel value under boxes of odd widths, so that the last pixels of a row are blended too.
    writeImage(resources.path() / "ramp.png", 256, 4, [](int x, int y) {
        const auto v = static_cast<std::uint32_t>(x);
        return 0xFF000000u | (v << 16) | (((v * 7 + y * 50) & 0xFF) << 8) | (255 - v);
    });
    auto ramp = d().newImage(nullptr, "ramp.png");
    ramp->setReferencePoint(ReferencePoint::TopLeft);
    ramp->setPosition(0, 0);
    sdl::Screenshotter shots(h->dirs());
    const Picture backdrop = *shots.capture(d());
    const SDL_Color colors[] = {{200, 100, 50, 77}, {255, 255, 255, 3}, {0, 0, 0, 254}, {13, 250, 128, 128}};
    for (const SDL_Color& c : colors) {
        auto box = d().newRect(nullptr, 0, 0, 255, 3);
        box->setFillColor({double(c.r), double(c.g), double(c.b), double(c.a)});
        const Picture drawn = *shots.capture(d());
        box->removeSelf();
        std::vector<std::uint32_t> under = backdrop.argb;
        sdl::SurfacePtr expected(SDL_CreateRGBSurfaceWithFormatFrom(
            under.data(), backdrop.width, backdrop.height, 32, backdrop.width * 4, SDL_PIXELFORMAT_ARGB8888));
        sdl::RendererPtr sdlFill(SDL_CreateSoftwareRenderer(expected.get()));
        ASSERT_TRUE(sdlFill);
        SDL_SetRenderDrawBlendMode(sdlFill.get(), SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(sdlFill.get(), c.r, c.g, c.b, c.a);
        const SDL_Rect area{0, 0, 255, 3};
        SDL_RenderFillRect(sdlFill.get(), &area);
        const auto* want = static_cast<const std::uint32_t*>(expected->pixels);
        int differ = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 256; ++x) {
                const auto k = static_cast<std::size_t>(y) * backdrop.width + x;
                differ += (drawn.argb[k] & 0xFFFFFFu) != (want[k] & 0xFFFFFFu);
            }
        EXPECT_EQ(differ, 0) << "alpha " << int(c.a);
    }
}

TEST_F(RendererTest, PicturesDecodedOffTheFrameAppearOnceDecodedAsTheyWouldAtOnce) {
    const int xs[] = {100, 300, 500};
    for (int i = 0; i < 3; ++i) {
        const auto file = "pic" + std::to_string(i) + ".png";
        writeImage(resources.path() / file, 20, 20, [](int, int) { return 0xFF00FF00u; });
        d().newImage(nullptr, file)->setPosition(xs[i], 100);
    }
    auto masked = d().newRect(nullptr, 0, 300, 100, 100);
    masked->setFillColor(kRed);
    ASSERT_TRUE(masked->setMask("mask.png"));
    auto later = d().newImage(nullptr, "white.png");
    later->setPosition(200, 600);
    later->setVisible(false);
    const Picture whole = frame(); // decoded at once

    sdl::SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, 640, 960, 32, SDL_PIXELFORMAT_ARGB8888));
    ASSERT_TRUE(surface);
    sdl::RendererPtr target(SDL_CreateSoftwareRenderer(surface.get()));
    ASSERT_TRUE(target);
    sdl::SdlRenderer renderer(target.get(), h->dirs(), nullptr, surface.get());
    renderer.decodeInBackground();
    const auto pixel = [&](int x, int y) {
        return static_cast<const std::uint32_t*>(surface->pixels)[y * 640 + x];
    };
    // The frame that meets them draws without them, the masked box too; once decoded they are drawn.
    renderer.render(d());
    EXPECT_FALSE(renderer.drewEverything());
    for (int x : xs)
        EXPECT_EQ(pixel(x, 100), 0xFF000000u);
    EXPECT_EQ(pixel(20, 350), 0xFF000000u);
    auto held = renderer.prepare("white.png", BaseDirectory::Resource);
    renderer.waitForPictures();
    renderer.render(d());
    EXPECT_TRUE(renderer.drewEverything());
    // The very pixels of pictures decoded at once.
    int differ = 0;
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 640; ++x)
            differ +=
                (pixel(x, y) & 0xFFFFFFu) != (whole.argb[static_cast<std::size_t>(y) * 640 + x] & 0xFFFFFFu);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(pixel(20, 350), 0xFFFF0000u);
    // The one asked for ahead stays while held, however long undrawn, and is drawn at its first showing;
    // let go, it goes as an undrawn picture goes.
    const std::size_t all = renderer.textureBytes();
    for (int i = 0; i < 700; ++i)
        renderer.render(d());
    EXPECT_EQ(renderer.textureBytes(), all);
    later->setVisible(true);
    renderer.render(d());
    EXPECT_TRUE(renderer.drewEverything());
    EXPECT_EQ(pixel(200, 600), 0xFFFFFFFFu);
    later->setVisible(false);
    held.reset();
    for (int i = 0; i < 700; ++i)
        renderer.render(d());
    EXPECT_EQ(renderer.textureBytes(), all - 20 * 20 * 4);
    later->setVisible(true);
    // A file that cannot be decoded stays away, and holds up no frame once its decode failed.
    {
        std::ifstream in(resources.path() / "white.png", std::ios::binary);
        std::string head(40, '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        std::ofstream(resources.path() / "broken.png", std::ios::binary) << head;
    }
    auto broken = d().newImage(nullptr, "broken.png");
    ASSERT_TRUE(broken);
    broken->setPosition(400, 600);
    renderer.render(d());
    EXPECT_FALSE(renderer.drewEverything());
    renderer.waitForPictures();
    renderer.render(d());
    EXPECT_TRUE(renderer.drewEverything());
    EXPECT_EQ(pixel(400, 600), 0xFF000000u);
}

// Pictures stretched, mirrored, added, tinted and translucent (opaque ones faded too), reaching past the
// screen's edges and cut by a mask's box: our copies in the target's memory make SDL's very pixels, on
// targets with alpha and without. An SdlRenderer given no memory to draw in has SDL draw everything, which is
// what it is held against.
TEST_F(RendererTest, UprightCopiesInMemoryMakeThePixelsOfSdlsOwnRenderer) {
    std::uint32_t seed = 12345;
    const auto noise = [&seed](int x, int y) {
        seed = seed * 1664525u + 1013904223u;
        const std::uint32_t alpha = x % 16 < 3 ? 0 : x % 16 < 6 ? 255 : (seed >> 24) | (y % 2);
        return (alpha << 24) | (seed >> 8 & 0xFFFFFF);
    };
    writeImage(resources.path() / "noise.png", 64, 48, noise);
    writeImage(resources.path() / "sheet_fx.png", 128, 64, noise);
    writeImage(resources.path() / "opaque.png", 50, 30,
               [&](int x, int y) { return noise(x, y) | 0xFF000000u; });
    writeImage(resources.path() / "clipper.png", 100, 100, [](int, int) { return 0xFFFFFFFFu; });
    // A figure in a clear frame, clear rows above and below it, its clear pixels coloured all the same.
    writeImage(resources.path() / "figure.png", 40, 60, [&](int x, int y) {
        const double dx = (x - 20) / 14.0, dy = (y - 30) / 22.0;
        return dx * dx + dy * dy <= 1 ? noise(x, y) | 0xFF000000u : noise(x, y) & 0x00FFFFFFu;
    });
    d().newRect(nullptr, 0, 0, 640, 960)->setFillColor({90, 120, 200, 255});
    struct Draw {
        const char* file;
        double x, y, sx, sy;
        BlendMode mode = BlendMode::Normal;
        Color tint = kWhite;
        double alpha = 1;
    };
    const Draw draws[] = {
        {"noise.png", 100, 100, 1.4, 1.45},
        {"noise.png", 300, 100, -1.5, 1.25},
        {"noise.png", 400, 100, 0.77, -1.3, BlendMode::Normal, kWhite, 0.5},
        {"noise.png", 500, 100, 0.6, 0.6, BlendMode::Normal, {200, 100, 50, 255}},
        {"noise.png", 100.6, 300.3, 1, 1, BlendMode::Add},
        {"noise.png", 200, 300, 1.5, 2, BlendMode::Add, {255, 200, 100, 255}, 0.7},
        {"noise.png", 350, 300, -1.5, -1, BlendMode::Add},
        {"opaque.png", 100, 500, 2.3, 1.7},
        {"opaque.png", 300, 500, -1.5, 1.5},
        {"opaque.png", 450, 500, 1, -1},
        {"noise.png", -30, 900, 3, 3},
        {"noise.png", 620, -20, 2, 2, BlendMode::Add},
        {"figure.png", 40, 620, 2.6, 2.2},
        {"figure.png", 200, 620, -1.7, 1.9, BlendMode::Add},
        {"figure.png", 350, 620, 1, 1},
        {"figure.png", 420, 620, 0.7, -0.8, BlendMode::Normal, {100, 255, 200, 255}, 0.8},
    };
    for (const Draw& w : draws) {
        auto img = d().newImage(nullptr, w.file);
        img->setReferencePoint(ReferencePoint::TopLeft);
        img->setPosition(w.x, w.y);
        img->setScale(w.sx, w.sy);
        img->setBlendMode(w.mode);
        img->setFillColor(w.tint);
        img->setAlpha(w.alpha);
    }
    auto sheet = d().newImageRegion(nullptr, "sheet_fx.png", {64, 0, 64, 64}, 96, 96);
    sheet->setPosition(500, 320);
    sheet->setBlendMode(BlendMode::Add);
    // A mask that shows all of its box cuts what crosses it as the screen's clip would.
    auto cut = d().newGroup();
    cut->setPosition(300, 750);
    ASSERT_TRUE(cut->setMask("clipper.png"));
    for (const auto& [x, y, sx, sy] : {std::array<double, 4>{-80, -70, 1.7, 1.9},
                                       {-10, -30, -1.6, 1.3},
                                       {0, 20, 2.5, 0.9},
                                       {-70, 30, 1, 1}}) {
        auto img = d().newImage(cut.get(), "noise.png");
        img->setReferencePoint(ReferencePoint::TopLeft);
        img->setPosition(x, y);
        img->setScale(sx, sy);
        img->setBlendMode(x == 0 ? BlendMode::Add : BlendMode::Normal);
    }
    for (const Uint32 format : {Uint32{SDL_PIXELFORMAT_ARGB8888}, Uint32{SDL_PIXELFORMAT_RGB888}}) {
        SCOPED_TRACE(SDL_GetPixelFormatName(format));
        std::vector<std::uint32_t> drawn[2];
        for (const bool ours : {true, false}) {
            sdl::SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, 640, 960, 32, format));
            ASSERT_TRUE(surface);
            sdl::RendererPtr target(SDL_CreateSoftwareRenderer(surface.get()));
            ASSERT_TRUE(target);
            sdl::SdlRenderer renderer(target.get(), h->dirs(), nullptr, ours ? surface.get() : nullptr);
            // Three frames, so that pictures drawn at one size for a while are drawn from kept stretches.
            for (int k = 0; k < 4; ++k)
                renderer.render(d());
            SDL_RenderFlush(target.get());
            const auto* px = static_cast<const std::uint32_t*>(surface->pixels);
            drawn[ours].assign(px, px + 640 * 960);
        }
        const std::uint32_t shown = format == SDL_PIXELFORMAT_ARGB8888 ? 0xFFFFFFFFu : 0xFFFFFFu;
        long differing = 0;
        int first = -1;
        for (int i = 0; i < 640 * 960; ++i)
            if ((drawn[0][static_cast<std::size_t>(i)] & shown) !=
                (drawn[1][static_cast<std::size_t>(i)] & shown)) {
                ++differing;
                if (first < 0) first = i;
            }
        EXPECT_EQ(differing, 0) << "first at (" << first % 640 << ", " << first / 640 << ")";
    }
}

// Opaque pictures faded, as they are, stretched and reaching past the edge, onto a window's target without
// alpha: our copies make the pixels of SDL's renderer given the same picture, kept without alpha as the
// window's target keeps opaque pictures, and the same copies.
TEST_F(RendererTest, OpaquePicturesFadedInMemoryMakeThePixelsOfSdlsOwnRenderer) {
    const auto noise = [](std::uint32_t salt) {
        return [salt](int x, int y) {
            std::uint32_t v = (static_cast<std::uint32_t>(x) * 73856093u) ^
                              (static_cast<std::uint32_t>(y) * 19349663u) ^ salt;
            v = v * 1664525u + 1013904223u;
            return 0xFF000000u | (v >> 8);
        };
    };
    constexpr int W = 640, H = 960;
    writeImage(resources.path() / "under.png", W, H, noise(1));
    writeImage(resources.path() / "photo.png", 50, 30, noise(2));
    struct Fade {
        double x, y, sx, sy;
        int alpha;
    };
    const Fade fades[] = {{100, 100, 1, 1, 140},
                          {200, 200, 1, 1, 128},
                          {300, 100, 1.8, 1.4, 77},
                          {400, 300, 0.6, 0.7, 200},
                          {600, 880, 2, 2, 191}};
    auto under = d().newImage(nullptr, "under.png");
    under->setReferencePoint(ReferencePoint::TopLeft);
    under->setPosition(0, 0);
    for (const Fade& f : fades) {
        auto img = d().newImage(nullptr, "photo.png");
        img->setReferencePoint(ReferencePoint::TopLeft);
        img->setPosition(f.x, f.y);
        img->setScale(f.sx, f.sy);
        img->setAlpha(f.alpha / 255.0);
    }
    sdl::SurfacePtr ours(SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_RGB888));
    sdl::SurfacePtr theirs(SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_RGB888));
    ASSERT_TRUE(ours && theirs);
    {
        sdl::RendererPtr target(SDL_CreateSoftwareRenderer(ours.get()));
        ASSERT_TRUE(target);
        sdl::SdlRenderer renderer(target.get(), h->dirs(), nullptr, ours.get());
        for (int k = 0; k < 4; ++k)
            renderer.render(d());
        SDL_RenderFlush(target.get());
    }
    // SDL's own: the same pictures as textures without alpha, the same boxes.
    sdl::RendererPtr target(SDL_CreateSoftwareRenderer(theirs.get()));
    ASSERT_TRUE(target);
    const auto textureOf = [&](int w, int h, auto fn) {
        sdl::TexturePtr t(
            SDL_CreateTexture(target.get(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h));
        std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                px[static_cast<std::size_t>(y) * w + x] = fn(x, y) & 0xFFFFFFu;
        SDL_UpdateTexture(t.get(), nullptr, px.data(), w * 4);
        SDL_SetTextureScaleMode(t.get(), SDL_ScaleModeLinear);
        return t;
    };
    auto back = textureOf(W, H, noise(1));
    auto photo = textureOf(50, 30, noise(2));
    ASSERT_TRUE(back && photo);
    SDL_SetTextureBlendMode(back.get(), SDL_BLENDMODE_NONE);
    SDL_RenderCopy(target.get(), back.get(), nullptr, nullptr);
    SDL_SetTextureBlendMode(photo.get(), SDL_BLENDMODE_BLEND);
    for (const Fade& f : fades) {
        SDL_SetTextureAlphaMod(photo.get(), static_cast<Uint8>(f.alpha));
        const SDL_FRect dst{static_cast<float>(f.x), static_cast<float>(f.y), static_cast<float>(50 * f.sx),
                            static_cast<float>(30 * f.sy)};
        SDL_RenderCopyF(target.get(), photo.get(), nullptr, &dst);
    }
    SDL_RenderFlush(target.get());
    long differing = 0;
    int first = -1;
    for (int i = 0; i < W * H; ++i) {
        const auto at = [i](const SDL_Surface& s) { return static_cast<const std::uint32_t*>(s.pixels)[i]; };
        if ((at(*ours) & 0xFFFFFFu) != (at(*theirs) & 0xFFFFFFu)) {
            ++differing;
            if (first < 0) first = i;
        }
    }
    EXPECT_EQ(differing, 0) << "first at (" << first % W << ", " << first / W << ") " << std::hex
                            << static_cast<const std::uint32_t*>(ours->pixels)[std::max(first, 0)]
                            << " against "
                            << static_cast<const std::uint32_t*>(theirs->pixels)[std::max(first, 0)];
}

// Masks scaled up, whose rows repeat, soft and hard: applied in the target's memory they hide what SDL's own
// drawing, read back and blended, hides.
TEST_F(RendererTest, MasksScaledUpHideInMemoryAsWhenReadBack) {
    writeImage(resources.path() / "ramp.png", 64, 20, [](int x, int y) {
        const auto v = static_cast<std::uint32_t>(std::min(255, x * 8 + y));
        return 0xFF000000u | (v << 16) | (v << 8) | v;
    });
    d().newRect(nullptr, 0, 0, 640, 960)->setFillColor(kBlue);
    const struct {
        const char* mask;
        double x, y, scale;
    } groups[] = {{"ramp.png", 160.3, 200.6, 3.3}, {"mask.png", 450, 250, 1.7}, {"ramp.png", 200, 600, 0.8}};
    for (const auto& g : groups) {
        auto group = d().newGroup();
        group->setPosition(g.x, g.y);
        d().newRect(group.get(), -150, -150, 300, 300)->setFillColor(kRed);
        ASSERT_TRUE(group->setMask(g.mask));
        group->setMaskScale(g.scale, g.scale * 1.3);
    }
    std::vector<std::uint32_t> drawn[2];
    for (const bool inMemory : {true, false}) {
        sdl::SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, 640, 960, 32, SDL_PIXELFORMAT_ARGB8888));
        ASSERT_TRUE(surface);
        sdl::RendererPtr target(SDL_CreateSoftwareRenderer(surface.get()));
        ASSERT_TRUE(target);
        sdl::SdlRenderer renderer(target.get(), h->dirs(), nullptr, inMemory ? surface.get() : nullptr);
        renderer.render(d());
        SDL_RenderFlush(target.get());
        const auto* px = static_cast<const std::uint32_t*>(surface->pixels);
        drawn[inMemory].assign(px, px + 640 * 960);
    }
    long differing = 0;
    for (std::size_t i = 0; i < drawn[0].size(); ++i)
        differing += drawn[0][i] != drawn[1][i];
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(drawn[1][10 * 640 + 10], 0xFF0000FFu);
    EXPECT_EQ(drawn[1][200 * 640 + 250], 0xFFFF0000u); // the ramp's right, shown whole
}

// Pictures left undrawn stay while all that is kept is within 16 MiB; past it, those undrawn for a second
// go, the one drawn longest ago first, and never one still drawn.
TEST_F(RendererTest, UndrawnPicturesGoOnceThePicturesKeptPassTheirBudget) {
    const auto images = bigPictures(4);
    constexpr std::size_t picture = kBigPicture;
    sdl::Screenshotter shots(h->dirs());
    const auto run = [&](int frames) {
        for (int k = 0; k < frames; ++k)
            shots.capture(d());
    };
    run(2);
    images[0]->setVisible(false); // drawn longest ago
    run(2);
    images[1]->setVisible(false);
    run(120);
    EXPECT_EQ(shots.textureBytes(), 2 * picture); // within the budget: kept however long undrawn
    images[2]->setVisible(true);
    images[3]->setVisible(true);
    run(5);
    EXPECT_EQ(shots.textureBytes(), 4 * picture);
    run(20);
    // Past the budget, the first left undrawn goes, then the second, down to the two drawn.
    EXPECT_EQ(shots.textureBytes(), 2 * picture);
    images[1]->setVisible(true);
    run(2);
    EXPECT_EQ(shots.textureBytes(), 3 * picture);
}

// Once another screen is shown, the pictures the last one drew go as soon as the kept ones pass the budget,
// not a second later: the two screens' pictures are not kept together.
TEST_F(RendererTest, AScreensPicturesGoWhenTheNextOnePassesTheBudget) {
    const auto images = bigPictures(3); // three past the budget
    constexpr std::size_t picture = kBigPicture;
    sdl::SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, 640, 960, 32, SDL_PIXELFORMAT_ARGB8888));
    ASSERT_TRUE(surface);
    sdl::RendererPtr target(SDL_CreateSoftwareRenderer(surface.get()));
    ASSERT_TRUE(target);
    for (const bool told : {false, true}) {
        SCOPED_TRACE(told ? "told" : "not told");
        sdl::SdlRenderer renderer(target.get(), h->dirs(), nullptr, surface.get());
        images[0]->setVisible(true);
        images[1]->setVisible(true);
        images[2]->setVisible(false);
        for (int k = 0; k < 5; ++k)
            renderer.render(d());
        images[0]->setVisible(false);
        images[1]->setVisible(false);
        images[2]->setVisible(true);
        renderer.render(d());
        if (told) renderer.screenChanged();
        for (int k = 0; k < 12; ++k)
            renderer.render(d());
        EXPECT_EQ(renderer.textureBytes(), (told ? 2 : 3) * picture);
    }
}

TEST_F(RendererTest, StretchedCopiesOfATweenedPictureStayWithinABudget) {
    writeImage(resources.path() / "backdrop.png", 64, 96,
               [](int x, int) { return x < 32 ? 0xFFFF0000u : 0xFF0000FFu; });
    auto img = d().newImage(nullptr, "backdrop.png");
    img->setReferencePoint(ReferencePoint::TopLeft);
    sdl::Screenshotter shots(h->dirs());
    const std::size_t picture = 64 * 96 * 4;
    std::size_t most = 0;
    std::optional<Picture> p;
    // Each size rests three frames, long enough to be copied: 40 copies of 2 MiB or more without a bound.
    for (int i = 0; i < 40; ++i) {
        img->setScale(9 - i * 0.05, 9.5 - i * 0.05);
        for (int k = 0; k < 3; ++k)
            p = shots.capture(d());
        most = std::max(most, shots.textureBytes());
    }
    EXPECT_GT(most, picture + (std::size_t{1} << 20)); // copies were made
    EXPECT_LE(most, picture + (std::size_t{8} << 20));
    EXPECT_THAT(p->at(100, 100), near(kRed));
    EXPECT_THAT(p->at(400, 100), near(kBlue));
    img->setVisible(false);
    for (int i = 0; i < 40; ++i)
        shots.capture(d());
    EXPECT_EQ(shots.textureBytes(), picture); // half a second undrawn drops them
    // A backdrop panned through its sheet a pixel every two frames is never worth a copy.
    img->setVisible(true);
    img->setScale(1);
    img->setSize(600, 900);
    for (int i = 0; i < 20; ++i) {
        img->setRegion(Image::Region{static_cast<double>(i), 0, 32, 96});
        for (int k = 0; k < 2; ++k)
            shots.capture(d());
        EXPECT_EQ(shots.textureBytes(), picture);
    }
}

// On a screen less dense than the files, pictures are kept at the screen's density: the same places and
// colours in fewer bytes. A sheet whose cells' edges would fall between kept pixels is kept whole, so that no
// cell shows a sliver of its neighbour, whether its first drawing tells or a later one; a picture panned
// through is no sheet. A denser screen has them read again at the files' own size.
TEST_F(RendererTest, PicturesAreKeptAtTheScreensDensity) {
    constexpr std::uint32_t kCells[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    // Cells of 80 become 60 at 0.75; cells of 10 would become 7.5.
    writeImage(resources.path() / "even.png", 320, 80, [&](int x, int) { return kCells[x / 80]; });
    writeImage(resources.path() / "odd.png", 40, 20, [&](int x, int) { return kCells[x / 10]; });
    writeImage(resources.path() / "later.png", 40, 20, [&](int x, int) { return kCells[x / 10]; });
    writeImage(resources.path() / "halves.png", 200, 200,
               [](int x, int) { return x < 100 ? 0xFFFF0000u : 0xFF0000FFu; });
    start(480, 720);
    ASSERT_DOUBLE_EQ(d().scale(), 0.75);
    auto halves = d().newImage(nullptr, "halves.png");
    halves->setReferencePoint(ReferencePoint::TopLeft);
    halves->setPosition(0, 0);
    const auto sheet = [&](const char* file, double cellW, double y, double cellH = 20) {
        for (int i = 0; i < 4; ++i) {
            auto cell = d().newImageRegion(nullptr, file, {cellW * i, 0, cellW, cellH}, 80, 80);
            cell->setReferencePoint(ReferencePoint::TopLeft);
            cell->setPosition(100.0 * i, y);
        }
    };
    sheet("even.png", 80, 400, 80);
    sheet("odd.png", 10, 600);
    // Its first drawing shows the whole of it, which falls on whole pixels.
    auto later = d().newImage(nullptr, "later.png");
    later->setReferencePoint(ReferencePoint::TopLeft);
    later->setPosition(0, 800);
    sdl::Screenshotter shots(h->dirs());
    ASSERT_TRUE(shots.capture(d()));
    EXPECT_EQ(shots.textureBytes(), std::size_t{150 * 150 + 240 * 60 + 40 * 20 + 30 * 15} * 4);
    later->removeSelf();
    sheet("later.png", 10, 800);
    const auto p = shots.capture(d());
    ASSERT_TRUE(p);
    EXPECT_EQ(shots.textureBytes(), std::size_t{150 * 150 + 240 * 60 + 40 * 20 + 40 * 20} * 4);
    EXPECT_THAT(p->at(1, 1), near(kRed));
    EXPECT_THAT(p->at(74, 148), near(kRed));
    EXPECT_THAT(p->at(76, 1), near(kBlue));
    EXPECT_THAT(p->at(148, 148), near(kBlue));
    EXPECT_THAT(p->at(151, 75), near(kBlack)); // 200 wide in content, 150 on the screen
    // Every pixel of each cell's 60 by 60 box on the screen is that cell's colour.
    const auto colorOf = [](std::uint32_t argb) {
        return Color{static_cast<double>((argb >> 16) & 0xFF), static_cast<double>((argb >> 8) & 0xFF),
                     static_cast<double>(argb & 0xFF), 255};
    };
    const auto same = [](const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    for (const int top : {300, 450, 600})
        for (int i = 0; i < 4; ++i) {
            int wrong = 0;
            for (int y = top; y < top + 60; ++y)
                for (int x = 75 * i; x < 75 * i + 60; ++x)
                    wrong += !same(p->at(x, y), colorOf(kCells[i]));
            EXPECT_EQ(wrong, 0) << "cell " << i << " of the sheet at " << top;
        }
    d().setScreenSize(640, 960);
    const auto q = shots.capture(d());
    ASSERT_TRUE(q);
    EXPECT_THAT(q->at(198, 198), near(kBlue));
    EXPECT_EQ(shots.textureBytes(), std::size_t{200 * 200 + 320 * 80 + 40 * 20 + 40 * 20} * 4);
    // A picture panned through, its region starting between pixels and on them, stays kept small.
    writeImage(resources.path() / "pan.png", 200, 100, [](int, int) { return 0xFF00FF00u; });
    start(480, 720);
    auto pan = d().newImageRegion(nullptr, "pan.png", {0.4, 0, 100, 100}, 100, 100);
    sdl::Screenshotter panned(h->dirs());
    for (const double u : {0.4, 7.0, 13.3}) {
        pan->setRegion(Image::Region{u, 0, 100, 100});
        ASSERT_TRUE(panned.capture(d()));
    }
    EXPECT_EQ(panned.textureBytes(), std::size_t{150 * 75} * 4);
    // Drawn larger than its kept pixels, a picture is read again at the file's size, whose columns of one
    // pixel then show apart: from the pixels kept they would blur into one another.
    writeImage(resources.path() / "stripes.png", 40, 40,
               [](int x, int) { return x % 2 ? 0xFFFFFFFFu : 0xFF000000u; });
    start(480, 720);
    auto stripes = d().newImage(nullptr, "stripes.png");
    stripes->setReferencePoint(ReferencePoint::TopLeft);
    stripes->setPosition(0, 0);
    sdl::Screenshotter magnified(h->dirs());
    ASSERT_TRUE(magnified.capture(d()));
    EXPECT_EQ(magnified.textureBytes(), std::size_t{30 * 30} * 4);
    // A fifth larger than the kept pixels is stretched from them, as a rounding of its edges would be.
    stripes->setScale(1.2);
    ASSERT_TRUE(magnified.capture(d()));
    EXPECT_EQ(magnified.textureBytes(), std::size_t{30 * 30} * 4);
    stripes->setScale(4, 4); // three screen pixels a pixel of the file
    magnified.capture(d());
    const auto r = magnified.capture(d());
    ASSERT_TRUE(r);
    EXPECT_EQ(magnified.textureBytes(), std::size_t{40 * 40} * 4);
    EXPECT_THAT(r->at(1, 10), near(kBlack));
    EXPECT_THAT(r->at(4, 10), near(kWhite));
    EXPECT_THAT(r->at(7, 10), near(kBlack));
}

// A picture drawn at one size only for a second keeps its stretched copy as its pixels, and draws as it did:
// smaller than it was kept, or scaled up from its file. Drawn at two sizes, it keeps its own; drawn magnified
// again, it is read again at its file's size.
TEST_F(RendererTest, APictureDrawnAtOneSizeForASecondIsKeptAtThatSize) {
    writeImage(resources.path() / "halves.png", 200, 200,
               [](int x, int) { return x < 100 ? 0xFFFF0000u : 0xFF0000FFu; });
    writeImage(resources.path() / "stripes.png", 40, 40,
               [](int x, int) { return x % 2 ? 0xFFFFFFFFu : 0xFF000000u; });
    start(480, 720);
    sdl::Screenshotter shots(h->dirs());
    const auto frames = [&](int n) {
        std::optional<Picture> p;
        for (int i = 0; i < n; ++i)
            p = shots.capture(d());
        return p;
    };
    const auto bytes = [](std::size_t w, std::size_t h) { return w * h * 4; };
    auto img = d().newImage(nullptr, "halves.png");
    img->setReferencePoint(ReferencePoint::TopLeft);
    img->setPosition(0, 0);
    img->setScale(2); // 300 screen pixels for 200 of the file: magnified, read at the file's size
    frames(2);
    EXPECT_EQ(shots.textureBytes(), bytes(200, 200));
    img->setScale(1.2); // 180 screen pixels: stretched from the file's
    const auto stretched = frames(5);
    EXPECT_EQ(shots.textureBytes(), bytes(200, 200) + bytes(180, 180));
    const auto settled = frames(70);
    EXPECT_EQ(shots.textureBytes(), bytes(180, 180));
    EXPECT_EQ(settled->argb, stretched->argb);
    img->setScale(2);
    const auto again = frames(1);
    EXPECT_EQ(shots.textureBytes(), bytes(200, 200));
    EXPECT_THAT(again->at(148, 100), near(kRed));
    EXPECT_THAT(again->at(152, 100), near(kBlue));
    // Drawn at two sizes in every frame, it settles at neither.
    auto twin = d().newImage(nullptr, "halves.png");
    twin->setReferencePoint(ReferencePoint::TopLeft);
    twin->setPosition(0, 400);
    twin->setScale(1.2);
    frames(80);
    EXPECT_EQ(shots.textureBytes(), bytes(200, 200) + bytes(300, 300) + bytes(180, 180));
    // Scaled up three times from its file, a picture keeps its copy at that size, not its file's too.
    start(480, 720);
    sdl::Screenshotter fresh(h->dirs());
    auto stripes = d().newImage(nullptr, "stripes.png");
    stripes->setReferencePoint(ReferencePoint::TopLeft);
    stripes->setScale(4);
    for (int i = 0; i < 4; ++i)
        fresh.capture(d());
    const auto up = fresh.capture(d());
    EXPECT_EQ(fresh.textureBytes(), bytes(40, 40) + bytes(120, 120));
    for (int i = 0; i < 70; ++i)
        fresh.capture(d());
    const auto kept = fresh.capture(d());
    EXPECT_EQ(fresh.textureBytes(), bytes(120, 120));
    EXPECT_EQ(kept->argb, up->argb);
}

TEST_F(RendererTest, ScreenshotWritesAPng) {
    d().newRect(nullptr, 10, 10, 20, 20)->setFillColor(kGreen);
    const auto file = resources.path() / "shot.png";
    ASSERT_TRUE(h->screenshot(file));
    const auto back = sdl::readPng(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 640);
    EXPECT_EQ(back->height, 960);
    EXPECT_THAT(back->at(20, 20), near(kGreen));
    EXPECT_FALSE(h->screenshot(resources.path() / "no-such-dir" / "shot.png"));
}

} // namespace

// Our PNG reader gives the pixels SDL_image gives, whatever the file's colour type, palette or depth.
TEST(PictureFileTest, PngFilesReadAsSdlImageReadsThem) {
    support::TempDir dir{"fc-png"};
    const int w = 9, h = 7;
    const auto value = [](int x, int y, int c) {
        return static_cast<png_byte>((x * 37 + y * 59 + c * 83) % 256);
    };
    struct Kind {
        const char* name;
        png_uint_32 format;
    };
    const Kind kinds[] = {{"rgba", PNG_FORMAT_RGBA},
                          {"rgb", PNG_FORMAT_RGB},
                          {"gray", PNG_FORMAT_GRAY},
                          {"gray-alpha", PNG_FORMAT_GA},
                          {"palette", PNG_FORMAT_RGBA_COLORMAP},
                          {"16-bit", PNG_FORMAT_LINEAR_RGB_ALPHA}};
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = w;
        image.height = h;
        image.format = kind.format;
        const bool palette = (kind.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
        const std::size_t channels = PNG_IMAGE_SAMPLE_CHANNELS(kind.format);
        std::vector<png_byte> colours;
        if (palette) {
            // Sixteen entries, some of them see-through.
            image.colormap_entries = 16;
            for (int i = 0; i < 16; ++i)
                for (std::size_t c = 0; c < channels; ++c)
                    colours.push_back(c == 3 ? static_cast<png_byte>(i * 17)
                                             : value(i, 0, static_cast<int>(c)));
        }
        const std::size_t sample = palette ? 1 : PNG_IMAGE_SAMPLE_COMPONENT_SIZE(kind.format) * channels;
        std::vector<png_byte> pixels(sample * w * h);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = palette ? static_cast<png_byte>(i % 16)
                                : value(static_cast<int>(i), static_cast<int>(i / 3), 1);
        const auto file = dir.path() / (std::string(kind.name) + ".png");
        ASSERT_TRUE(png_image_write_to_file(&image, file.c_str(), 0, pixels.data(), 0,
                                            palette ? colours.data() : nullptr));
        const sdl::SurfacePtr ours = sdl::loadArgb(file);
        const sdl::SurfacePtr theirs = sdl::toArgb(sdl::SurfacePtr(IMG_Load(file.c_str())));
        ASSERT_TRUE(ours && theirs);
        ASSERT_EQ(ours->format->format, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_EQ(std::pair(ours->w, ours->h), std::pair(theirs->w, theirs->h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto at = [&](const SDL_Surface& s) {
                    return static_cast<const std::uint32_t*>(s.pixels)[y * s.pitch / 4 + x];
                };
                ASSERT_EQ(at(*ours), at(*theirs)) << "at " << x << "," << y;
            }
    }
}
