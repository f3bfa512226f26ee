/*
 * Drives a carousel of plain rectangles with simulated touches and checks where the entries stand,
 * which one is in front and which callbacks run. Its position, coverflowX, is 100 for each entry
 * past the first, and a finger moves it by a third of its own way. Lifting the finger may leave
 * the carousel coasting on a frame tick, so tests run frames until it has snapped to an entry
 * before they read the final position. A touch the carousel does not take is counted by a
 * rectangle lying below it.
 */
#include "lib/coverflow.h"
#include "toolkit_fixture.h"

namespace {

using platform::Point;

constexpr double kBottom = 600; // the entries' bottom line

struct CoverflowTest : toolkittest::ToolkitTest {
    std::vector<int> changes, picks;
    int under = 0; // touches that went through to the screen below
    std::shared_ptr<platform::Rect> screen = d.newRect(nullptr, 0, 0, 640, 960);
    std::vector<std::shared_ptr<platform::DisplayObject>> entries;

    CoverflowTest() {
        // Counts single events, not gestures: a tap adds two, its press and its release.
        screen->addTouchListener([this](const platform::TouchEvent&) { return ++under, true; });
    }
    // Entries are numbered from 1, as in the callbacks. Building already reports the start entry,
    // so changes begins with it. The group is moved to the bottom line before enabling.
    std::shared_ptr<lib::Coverflow> make(int n, int start = 1, bool enable = true) {
        entries.clear();
        for (int i = 0; i < n; ++i)
            entries.push_back(d.newRect(nullptr, 0, 0, 100, 200));
        auto c = lib::coverflow::New(
            gg, nullptr, entries, [this](int i) { changes.push_back(i); },
            [this](int i) { picks.push_back(i); }, start);
        c->group->setY(kBottom);
        if (enable) c->enable();
        return c;
    }
    double x(int entry) const { return entries[std::size_t(entry - 1)]->x(); }
    bool coasting() const { return gg.toolkit.coverflow.tick.active(); }
    void settle() {
        // The bound of 600 frames makes a carousel that never comes to rest fail the checks that
        // follow instead of hanging the test.
        for (int i = 0; i < 600 && coasting(); ++i)
            h.frames(1);
    }
};

TEST_F(CoverflowTest, TheFrontEntryStandsInTheMiddleWithLowerIndicesToTheRight) {
    auto c = make(5, 3, false);
    EXPECT_EQ(changes, std::vector<int>{3});
    EXPECT_EQ(c->coverflowX(), 200);
    EXPECT_EQ(c->group->x(), 320);
    // The neighbours stand 250 from the middle and each further entry 100 beyond: 250, then 350.
    EXPECT_EQ(x(3), 0);
    EXPECT_EQ(x(2), 250);
    EXPECT_EQ(x(4), -250);
    EXPECT_EQ(x(1), 350);
    EXPECT_EQ(x(5), -350);
    EXPECT_EQ(entries[2]->contentBounds().yMax, kBottom); // by its bottom centre on the line
    // Drawn from the back: the outer pair, a shade, the neighbours, a shade, the front entry.
    const auto& kids = c->group->children();
    // Counts from the top of the drawing order. With five entries and two shades, 0 is the front
    // entry, 2 and 3 are its neighbours, and 5 and 6 the outer pair.
    const auto at = [&](std::size_t fromTop) { return kids[kids.size() - 1 - fromTop]; };
    EXPECT_EQ(at(0), entries[2]);
    EXPECT_EQ(at(1), c->shade2);
    EXPECT_EQ(at(4), c->shade1);
    EXPECT_EQ(c->shade1->contentBounds().yMax, kBottom); // no letterbox band here
    EXPECT_EQ(c->shade1->contentBounds().yMin, kBottom - 960);

    // Built disabled: deaf until enabled.
    EXPECT_FALSE(c->enabled);
    h.tap({320, 500});
    EXPECT_TRUE(picks.empty());
    EXPECT_EQ(under, 2);
    c->enable();
    h.tap({320, 500});
    EXPECT_EQ(picks, std::vector<int>{3});
}

TEST_F(CoverflowTest, ADragOf150PixelsBringsTheNextEntryToTheFront) {
    auto c = make(5);
    h.press({320, 500});
    // The limit is inclusive: 75 pixels still count as a tap and 76 end it for good, so the
    // release at the end of this drag picks nothing.
    h.move({395, 500}); // 75 pixels: still a tap
    EXPECT_TRUE(c->Selected);
    h.move({396, 500});
    EXPECT_FALSE(c->Selected);
    h.move({470, 500});
    // 150 pixels make 50, the halfway point between entries 1 and 2, and the half already belongs
    // to the higher one.
    EXPECT_EQ(c->coverflowX(), 50);
    EXPECT_EQ(c->currentIndex, 2);
    EXPECT_EQ(changes, (std::vector<int>{1, 2}));
    h.move({470, 500}); // the finger rests before it lifts: no flick
    h.release({470, 500});
    settle();
    EXPECT_EQ(c->coverflowX(), 100);
    EXPECT_EQ(x(2), 0);
    EXPECT_TRUE(picks.empty());
}

TEST_F(CoverflowTest, ATapPicksOnlyWhenItBeginsNearTheFront) {
    struct Case {
        double x; // from the centre line
        bool picks;
    };
    // Both ends are inclusive and the range is lopsided: from 150 left of the centre line to 300
    // right of it.
    for (const auto& t : {Case{-151, false}, Case{-150, true}, Case{300, true}, Case{301, false}}) {
        picks.clear();
        auto c = make(5, 2);
        h.tap({320 + t.x, 500});
        EXPECT_EQ(picks, t.picks ? std::vector<int>{2} : std::vector<int>{}) << t.x;
        // A tap leaves no inertia: the carousel does not coast.
        h.frames(1);
        EXPECT_FALSE(coasting());
        EXPECT_EQ(c->coverflowX(), 100);
        // Takes the carousel off the screen, so that it does not answer the next case's tap.
        c->group->removeSelf();
    }
}

TEST_F(CoverflowTest, AFlickPastTheLastEntryStopsAtTheLimitAndSnapsBack) {
    auto c = make(5, 5);
    h.drag({200, 500}, {440, 500}, 4); // 60 pixels a frame to the right
    // The drag of 240 pixels would lead from 400 to 480. The limit is 449, the last position that
    // still rounds to entry 5.
    EXPECT_EQ(c->coverflowX(), 449);
    EXPECT_EQ(c->touchInertia.x, 0);
    EXPECT_TRUE(coasting());
    h.advanceMs(1000);
    EXPECT_FALSE(coasting());
    EXPECT_EQ(c->coverflowX(), 400);
    EXPECT_EQ(c->currentIndex, 5);
    EXPECT_EQ(x(5), 0);

    // A flick to the left coasts over several entries and settles on one.
    changes.clear();
    // The drag itself moves just 30, from 400 to 370, which is still entry 5. Ending below 300 on
    // a multiple of 100 therefore proves that the flick's momentum carried it on.
    h.drag({480, 500}, {390, 500}, 2);
    settle();
    EXPECT_LT(c->coverflowX(), 300);
    EXPECT_EQ(std::fmod(c->coverflowX(), 100), 0);
    EXPECT_GE(changes.size(), 2u);
    EXPECT_TRUE(picks.empty());
}

TEST_F(CoverflowTest, OneEntryAlwaysSnapsBackToItself) {
    auto c = make(1);
    h.drag({320, 500}, {620, 500}, 3);
    // With one entry the range is -50 to 49, the positions that round to entry 1. The drags ask
    // for 100 and then far below -50, and both are cut off there, so no change is reported after
    // the first.
    EXPECT_EQ(c->coverflowX(), 49);
    h.drag({620, 500}, {20, 500}, 3);
    EXPECT_EQ(c->coverflowX(), -50);
    settle();
    EXPECT_EQ(c->coverflowX(), 0);
    EXPECT_EQ(changes, std::vector<int>{1});
}

TEST_F(CoverflowTest, ACarouselWithoutEntriesShowsAndAnswersNothing) {
    auto c = make(0);
    EXPECT_FALSE(c->shade1->isVisible());
    EXPECT_FALSE(c->shade2->isVisible());
    c->update();
    h.drag({320, 500}, {500, 500}, 3);
    h.tap({320, 500});
    settle();
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(picks.empty());
    // A drag of three steps is a press, three moves and a release, five events; the tap adds two.
    EXPECT_EQ(under, 7); // every touch went through
}

TEST_F(CoverflowTest, DisablingHidesItAndStopsItsCoasting) {
    auto c = make(5);
    h.drag({320, 500}, {400, 500}, 2);
    EXPECT_TRUE(coasting());
    c->disable();
    EXPECT_FALSE(coasting());
    EXPECT_FALSE(c->group->isVisible());
    h.tap({320, 500});
    EXPECT_TRUE(picks.empty());
    c->enable();
    EXPECT_TRUE(c->group->isVisible());
}

} // namespace
