/*
 * Checks the builders of composite images, texts, gradients and icons by the geometry of what they
 * return. A test calls one builder, asserts the number of children first, because the later lines
 * index them without a check, and then compares bounds, image regions and colours. Positions are
 * in content units of a 640 by 960 screen unless a test makes its own harness. Regions are in
 * pixels of the source image, so the two kinds of numbers must not be mixed.
 */
#include "lib/ui.h"
#include "toolkit_fixture.h"

namespace {

using platform::Bounds;
using platform::Image;

struct UiTest : toolkittest::ToolkitTest {
    // The cast is unchecked, so this may be used only on groups whose children are images, such as
    // the frames and the three-piece button.
    static const Image& piece(const platform::Group& g, std::size_t i) {
        return static_cast<const Image&>(*g.child(i));
    }
    // Compares the four edges one by one with a small tolerance, since the bounds come from scaled
    // sizes; what tells in a failure which piece of which case was off.
    static void expectBox(const platform::DisplayObject& o, Bounds expected, const std::string& what) {
        const Bounds b = o.contentBounds();
        EXPECT_NEAR(b.xMin, expected.xMin, 1e-9) << what;
        EXPECT_NEAR(b.yMin, expected.yMin, 1e-9) << what;
        EXPECT_NEAR(b.xMax, expected.xMax, 1e-9) << what;
        EXPECT_NEAR(b.yMax, expected.yMax, 1e-9) << what;
    }
};

constexpr const char* kBlue = "data/ui/color_box/UI_dialogue_box_blue.png";

// The middle is the size less two corners of 40, but at least 0: 200 - 80 = 120, 80 - 80 = 0, and
// 60 - 80 = -20 becomes 0. In that last case the corners keep their 40 and overlap.
TEST_F(UiTest, NinePieceFrameCornersKeepTheirSizeAndMiddlesNeverTurnNegative) {
    struct Case {
        double w, h;
        double middleX, middleY; // widths of the middle column and row
    };
    const Case cases[] = {{200, 120, 120, 40}, {80, 80, 0, 0}, {60, 100, 0, 20}};
    for (const auto& c : cases) {
        auto f =
            lib::newGraphicFrame(gg, c.w, c.h, kBlue, 128, 128, 40, 40, platform::Color{10, 20, 30, 255});
        ASSERT_EQ(f->numChildren(), 9u);
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h);
        // Pieces are stored row by row, so 0 is the first corner, 4 the centre and 8 the opposite
        // corner.
        expectBox(piece(*f, 0), {0, 0, 40, 40}, what + " top-left");
        expectBox(piece(*f, 8), {c.w - 40, c.h - 40, c.w, c.h}, what + " bottom-right");
        expectBox(piece(*f, 4), {40, 40, 40 + c.middleX, 40 + c.middleY}, what + " centre");
        for (std::size_t i = 0; i < 9; ++i) {
            // A negative scale would draw the piece mirrored, and the bounds alone would not show
            // it.
            EXPECT_GE(piece(*f, i).xScale(), 0) << what;
            EXPECT_GE(piece(*f, i).yScale(), 0) << what;
            EXPECT_EQ(piece(*f, i).tint(), (platform::Color{10, 20, 30, 255}));
        }
        // The middle pieces come from the very middle of the image.
        EXPECT_EQ(piece(*f, 4).region()->u, 44);
        EXPECT_EQ(piece(*f, 4).region()->v, 44);
        // The right column starts one corner before the image's end, 128 - 40 = 88, while a
        // 40-wide region centred on 64 starts at 44.
        EXPECT_EQ(piece(*f, 8).region()->u, 88);
    }
}

// Without a top row there are two rows of three, stored column by column, the upper piece first.
// The middle column is 148 - 2 * 32 = 84 wide, from 32 to 116.
TEST_F(UiTest, FrameWithoutTopRowMirrorsItsBottomLeftCorner) {
    auto f = lib::newGraphicFrameBH(gg, 148, 64, kBlue, 128, 128, 32, 32);
    ASSERT_EQ(f->numChildren(), 6u);
    expectBox(piece(*f, 0), {0, 0, 32, 32}, "left edge");
    expectBox(piece(*f, 2), {32, 0, 116, 32}, "centre");
    expectBox(piece(*f, 3), {32, 32, 116, 64}, "bottom edge");
    expectBox(piece(*f, 4), {116, 0, 148, 32}, "right edge");
    expectBox(piece(*f, 5), {116, 32, 148, 64}, "bottom-right");
    // The right corner reuses the left corner's part of the image, turned round by the negative
    // scale; its bounds above still run from left to right. Its region starts at 128 - 32 = 96
    // down.
    EXPECT_EQ(piece(*f, 5).xScale(), -1);
    EXPECT_EQ(piece(*f, 5).region()->u, piece(*f, 1).region()->u);
    EXPECT_EQ(piece(*f, 5).region()->v, 96);
}

// The caps keep their width of 20 and the middle takes the rest, 100 - 40 = 60. The right cap is
// read from 61 - 20 = 41 in the image. At a width of 30 the rest would be -10, so the middle gets
// scale 0.
TEST_F(UiTest, ThreePieceImageStretchesItsMiddleAndEveryPieceToTheHeight) {
    auto b = lib::newGraphicButton(gg, 100, 72, "data/ui/button1.png", 61, 75, 20);
    ASSERT_EQ(b->numChildren(), 3u);
    expectBox(piece(*b, 0), {0, 0, 20, 72}, "left cap");
    expectBox(piece(*b, 1), {20, 0, 80, 72}, "middle");
    expectBox(piece(*b, 2), {80, 0, 100, 72}, "right cap");
    EXPECT_EQ(piece(*b, 2).region()->u, 41);
    auto narrow = lib::newGraphicButton(gg, 30, 72, "data/ui/button1.png", 61, 75, 20);
    EXPECT_EQ(piece(*narrow, 1).xScale(), 0);
}

// The corner asked for is pulled back until the rectangle fits: 660 + 160 = 820 passes the image's
// 720, so u becomes 560, and v becomes 630 in the same way. A file that is missing gives null.
TEST_F(UiTest, SpriteOfARectangleStaysInsideItsImage) {
    auto s = lib::newImageWithUV(gg, nullptr, "data/ui/gallery/backdrop.png", 660, 700, 160, 90);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->region()->u, 720 - 160);
    EXPECT_EQ(s->region()->v, 720 - 90);
    EXPECT_EQ(s->width(), 160);
    EXPECT_EQ(s->referencePoint(), platform::ReferencePoint::Center);
    EXPECT_FALSE(lib::newImageWithUV(gg, nullptr, "data/ui/none.png", 0, 0, 1, 1));
}

TEST_F(UiTest, FullScreenBackgroundCoversTheScreenWithoutDistortion) {
    // The backdrop is square: on the tall screen it loses equal strips left and right; on a square window
    // (letterboxed with side bands) it shows whole.
    auto tall = lib::newFullScreenBGImage(gg, nullptr, "data/ui/gallery/backdrop.png");
    ASSERT_TRUE(tall);
    // Filling 960 of height from 720 pixels scales by 4/3, so 640 of width needs 480 pixels; the
    // other 240 are cut as 120 on each side.
    EXPECT_NEAR(tall->region()->u, 120, 1e-9);
    EXPECT_NEAR(tall->region()->w, 480, 1e-9);
    EXPECT_NEAR(tall->region()->h, 720, 1e-9);
    expectBox(*tall, {0, 0, 640, 960}, "tall");

    // A second harness with its own context, because the builder takes the screen size from the
    // context it is given.
    support::Harness square({.screenWidth = 720, .screenHeight = 720});
    lib::GameGlobal other(square.platform(), square.settings());
    auto whole = lib::newFullScreenBGImage(other, nullptr, "data/ui/gallery/backdrop.png");
    ASSERT_TRUE(whole);
    EXPECT_NEAR(whole->region()->u, 0, 1e-9);
    EXPECT_NEAR(whole->region()->w, 720, 1e-9);
    // The 640 by 960 content is scaled by 0.75 to fit 720, so the window is 960 units wide and
    // reaches 160 beyond the content on both sides.
    expectBox(*whole, {-160, 0, 800, 960}, "square");
}

TEST_F(UiTest, TextWithUnderbarDrawsItsLinesFourPixelsApart) {
    auto g = lib::newTextWithUnderbar(gg, nullptr, "Hello", 24, {.widthLimit = 40, .nLines = 3});
    // "Hello" at 24 is 60 by 30 in the test metrics, squeezed to 40.
    ASSERT_EQ(g->numChildren(), 4u);
    expectBox(*g->child(0), {0, 0, 40, 30}, "text");
    // Child 0 is the text, so line k is child k + 1. The lines start at the text's bottom and lie
    // at 30, 34 and 38, as wide as the squeezed text.
    for (int k = 0; k < 3; ++k) {
        const auto& line = static_cast<const platform::Line&>(*g->child(k + 1));
        EXPECT_EQ(line.y(), 30 + 4 * k);
        EXPECT_EQ(line.points().back().x, 40);
        EXPECT_EQ(line.strokeWidth(), 2);
    }
}

TEST_F(UiTest, GradientPairAndRingedRoundRect) {
    // The last argument is the share of the upper part: 60 * 0.4 = 24. The lower part has the two
    // colours swapped, so the second one meets itself at the seam.
    auto g = lib::newRectWithGradient2V(gg, 99, 99, 100, 60, {0, 0, 0, 255}, {255, 255, 255, 255}, 0.4);
    ASSERT_EQ(g->numChildren(), 2u);
    expectBox(*g->child(0), {0, 0, 100, 24}, "top");
    expectBox(*g->child(1), {0, 24, 100, 60}, "bottom");
    const auto& bottom = static_cast<const platform::Rect&>(*g->child(1));
    EXPECT_EQ(bottom.fill().top, (platform::Color{255, 255, 255, 255}));
    EXPECT_EQ(bottom.fill().bottom, (platform::Color{0, 0, 0, 255}));

    auto r = lib::newRoundRectWithEffect(gg, nullptr, 10, 10, 100, 50, 8, {1, 2, 3, 255},
                                         {{{255, 0, 0, 255}, 5}, {{0, 255, 0, 255}, 10}},
                                         platform::BlendMode::Add);
    ASSERT_EQ(r->numChildren(), 3u);
    expectBox(*r->child(1), {10, 10, 110, 60}, "first ring");
    // Growth comes from the rings before, not from a ring's own width: 0.8 * 5 = 4, so 10 becomes
    // 6 and 110 becomes 114.
    expectBox(*r->child(2), {6, 6, 114, 64}, "second ring, grown by 0.8 of the first's width");
    EXPECT_EQ(r->child(2)->blendMode(), platform::BlendMode::Add);
}

TEST_F(UiTest, SpinnerTurnsOnceASecondWithSharedPulse) {
    const double made = h.clock().nowMs();
    auto s = lib::newLoadingIcon(gg);
    ASSERT_EQ(s->numChildren(), 4u);
    EXPECT_EQ(s->x(), 320);
    EXPECT_EQ(s->y(), 480);
    h.advanceMs(1001);
    const double t = h.clock().nowMs() - made - 1; // the tweens start after a millisecond
    for (int i = 0; i < 4; ++i) {
        const auto& copy = *s->child(i);
        // Each copy starts 10 degrees ahead of the one before, and 0.36 degrees per ms makes 360
        // in 1000 ms. Alpha and scale depend on the time alone, so the four pulse together.
        EXPECT_NEAR(copy.rotation(), 10.0 * (i + 1) + 0.36 * t, 1e-6);
        EXPECT_NEAR(copy.alpha(), lib::easeRot(t, 0, 0, 0), 1e-9);
        EXPECT_NEAR(copy.xScale(), lib::easeScaleX(t, 0, 0, 0), 1e-9);
        EXPECT_EQ(copy.width(), 80);
    }
}

TEST_F(UiTest, ActivityIndicatorModeIsRememberedAndShown) {
    EXPECT_FALSE(lib::GetNativeActivityIndicatorMode(gg));
    // The setter both remembers the mode in the context and passes it to the native side; the two
    // checks below cover one each.
    lib::SetNativeActivityIndicator(gg, true);
    EXPECT_TRUE(lib::GetNativeActivityIndicatorMode(gg));
    EXPECT_TRUE(h.nativeUi().activityIndicator());
}

} // namespace
