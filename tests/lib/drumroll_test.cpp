/*
 * Drives a drum of labels by touch and checks where it comes to rest and which callbacks fire.
 * Each label takes 60 pixels of travel, so the drum's position is 60 times the front index less
 * one. One callback reports a new front label, the other a tap near the axis. Tests that drag wait
 * in settle() before they read the final position.
 */
#include "lib/drumroll.h"
#include "toolkit_fixture.h"

namespace {

constexpr double kAxis = 500;

struct DrumTest : toolkittest::ToolkitTest {
    std::vector<int> changes, picks;
    // Labels are named from L1 and indices start at 1, so a start of 3 puts "L3" in front.
    std::shared_ptr<lib::DrumRoll> make(int n, int start = 1) {
        std::vector<std::string> labels;
        for (int i = 1; i <= n; ++i)
            labels.push_back("L" + std::to_string(i));
        auto drum = lib::drumroll::New(
            gg, nullptr, labels, [this](int i) { changes.push_back(i); },
            [this](int i) { picks.push_back(i); }, start);
        drum->group->setY(kAxis);
        return drum;
    }
    static const platform::Text& label(const lib::DrumRoll& drum, int i) {
        return *drum.labels[std::size_t(i - 1)];
    }
    void settle(const lib::DrumRoll& drum) {
        // Stops once the offset is exactly zero, or after 600 frames so that a drum that never
        // rests cannot hang the test.
        for (int i = 0; i < 600 && std::abs(drum.motion.offset()) > 0; ++i)
            h.frames(1);
        h.frames(2);
    }
};

TEST_F(DrumTest, TheFrontLabelSitsOnTheAxisAndItsNeighboursShrinkTowardsTheEdges) {
    auto drum = make(6, 3);
    EXPECT_EQ(changes, std::vector<int>{3});
    // Label 3 is two steps from the first: 2 * 60 = 120.
    EXPECT_EQ(drum->drumrollY(), 120);
    const auto& front = label(*drum, 3);
    EXPECT_NEAR(front.y(), 0, 1e-9);
    EXPECT_NEAR(front.yScale(), 1, 1e-9);
    // Lower indices below the axis, higher ones above, each band thinner than the one nearer the axis.
    EXPECT_GT(label(*drum, 2).y(), 0);
    EXPECT_GT(label(*drum, 1).y(), label(*drum, 2).y());
    EXPECT_LT(label(*drum, 4).y(), 0);
    EXPECT_LT(label(*drum, 5).y(), label(*drum, 4).y());
    EXPECT_GT(label(*drum, 2).yScale(), label(*drum, 1).yScale());
    EXPECT_NEAR(label(*drum, 2).yScale(), label(*drum, 4).yScale(), 1e-9);
    // On a circle of radius 100 the front band reaches 30 either side, an angle of asin(0.3). The
    // next band ends at three times that angle, at height 79.2, so it is 49.2 high, or 0.82 of 60.
    EXPECT_NEAR(label(*drum, 2).yScale(), (100 * std::sin(3 * std::asin(0.3)) - 30) / 60, 1e-9);
    EXPECT_FALSE(label(*drum, 6).isVisible());
    EXPECT_EQ(drum->background->numChildren(), 201u);
}

TEST_F(DrumTest, DraggingDownBringsTheLabelAboveToTheFront) {
    auto drum = make(6);
    h.press({320, kAxis});
    // Up to 15 pixels of movement still count as a tap; the sixteenth turns the touch into a drag.
    h.move({320, kAxis + 15});
    EXPECT_TRUE(drum->Selected);
    h.move({320, kAxis + 16});
    EXPECT_FALSE(drum->Selected);
    h.move({320, kAxis + 60});
    EXPECT_EQ(drum->currentIndex, 2);
    EXPECT_NEAR(label(*drum, 2).y(), 0, 1e-9);
    h.frames(3); // the finger rests: no inertia left
    h.move({320, kAxis + 60});
    h.release({320, kAxis + 60});
    settle(*drum);
    EXPECT_EQ(drum->drumrollY(), 60);
    EXPECT_EQ(changes, (std::vector<int>{1, 2}));
    EXPECT_TRUE(picks.empty());
}

TEST_F(DrumTest, ATapNearTheAxisPicksTheFrontLabel) {
    auto drum = make(6, 2);
    // The reach of a tap is 30 pixels either side of the axis, so 31 picks nothing.
    h.tap({320, kAxis + 31});
    EXPECT_TRUE(picks.empty());
    h.tap({320, kAxis - 30});
    EXPECT_EQ(picks, std::vector<int>{2});
    EXPECT_EQ(drum->drumrollY(), 60);
}

TEST_F(DrumTest, AFlickCoastsAndRestsOnALabel) {
    auto drum = make(20);
    h.drag({320, kAxis - 50}, {320, kAxis + 70}, 3); // 40 pixels a frame
    const double released = drum->drumrollY();
    settle(*drum);
    // Resting on the nearest label may turn the drum back by up to half a label, 30 pixels, but no
    // further.
    EXPECT_GT(drum->drumrollY(), released - 30);
    EXPECT_EQ(std::fmod(drum->drumrollY(), 60), 0);
    EXPECT_EQ(changes.back(), drum->currentIndex);

    // The drag alone covered two labels, so the index was past the end of the new list and has to
    // fall back to its last entry.
    drum->updateLabels({"a", "b"});
    EXPECT_EQ(drum->labels.size(), 2u);
    EXPECT_EQ(drum->currentIndex, 2);
    EXPECT_EQ(label(*drum, 2).text(), "b");
    drum->disable();
    h.tap({320, kAxis});
    EXPECT_TRUE(picks.empty());
}

TEST_F(DrumTest, ADrumWithoutLabelsAnswersNothing) {
    // The start index of 1 has no label here, so even the first change callback stays away.
    auto drum = make(0);
    h.drag({320, kAxis}, {320, kAxis + 100}, 3);
    h.tap({320, kAxis});
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(picks.empty());
}

} // namespace
