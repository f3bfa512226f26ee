/*
 * Checks the expansion of keyframes into per-frame timelines from three sides: the shipped files
 * against their sources, one small track worked out by hand, and inputs that must be refused. The
 * shipped files are compared as text, so a change in formatting fails as much as a change in
 * values.
 */
#include "animation/timelines.h"
#include "animgen/animgen.h"
#include "platform/files.h"
#include "support/harness.h"

#include <gtest/gtest.h>
#include <set>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

TEST(AnimGen, TheShippedTimelinesAreWhatTheirKeyframesMake) {
    const auto outputs = animgen::expandFolder(support::sourceDir() / "tools/animgen/keyframes");
    std::set<std::string> names;
    for (const auto& o : outputs) {
        names.insert(o.name);
        ASSERT_TRUE(o.error.empty()) << o.name << ": " << o.error;
        const auto file = support::sourceDir() / "data/animation" / (o.name + ".json");
        EXPECT_EQ(platform::readWholeFile(file), o.text) << file << ": run scripts/animations and commit it";
    }
    // Comparing the sets catches both a timeline the game names that has no keyframes and
    // keyframes for a name the game does not know.
    EXPECT_EQ(names, std::set<std::string>(animation::Timelines::kNames.begin(),
                                           animation::Timelines::kNames.end()));
}

TEST(AnimGen, FillsTheFramesBetweenKeyframes) {
    const auto timeline = animgen::expand(json::parse(R"({"tracks": [
        {"name": "a.png", "start": 2, "stop": 8, "blendtype": 1,
         "scale": [[4, 1], [6, [3, 0.0001]]],
         "alpha": [[2, 0], [5, 1], [8, 0, "in"]],
         "pos": [320, 480]}]})"));
    ASSERT_TRUE(timeline);
    const auto& t = timeline->front();
    EXPECT_EQ(t.blendtype, 1);
    // Held before the first keyframe and after the last; linear between; eased into the later one.
    const std::vector<animation::XY> scale = {{1, 1},      {1, 1},      {1, 1},     {2, 0.50005},
                                              {3, 0.0001}, {3, 0.0001}, {3, 0.0001}};
    // Frames 2 to 8 make seven entries, the first being frame 2. Frame 5 lies halfway between the
    // keyframes at 4 and 6: x = (1 + 3) / 2 = 2, y = (1 + 0.0001) / 2 = 0.50005. A single number
    // sets both axes.
    EXPECT_EQ(t.scale, scale);
    // Rounded to five decimals. The "in" easing squares the elapsed share: frame 6 is a third of
    // the way from 5 to 8, so 1 - 1/9 = 0.88889, and frame 7 gives 1 - 4/9 = 0.55556.
    EXPECT_EQ(t.alpha, (std::vector<double>{0, 0.33333, 0.66667, 1, 0.88889, 0.55556, 0}));
    EXPECT_EQ(t.angle, std::vector<double>(7, 0));
    EXPECT_EQ(t.pos, std::vector<animation::XY>(7, {320, 480}));
    // What the game reads back is what was written.
    EXPECT_EQ(animation::parseTimeline(json::parse(animgen::format(*timeline))), timeline);
}

TEST(AnimGen, RefusesKeyframesItCannotExpand) {
    // In order: no tracks, no position, a scale of zero, keyframes going backwards, an unknown
    // easing, plain numbers for keyframes, a stop before the start, an unknown field.
    const char* cases[] = {
        R"({"tracks": []})",
        R"({"tracks": [{"name": "a.png", "start": 0, "stop": 3}]})",
        R"({"tracks": [{"name": "a.png", "start": 0, "stop": 3, "pos": [0, 0], "scale": [[0, 1], [3, 0]]}]})",
        R"({"tracks": [{"name": "a.png", "start": 0, "stop": 3, "pos": [0, 0], "alpha": [[2, 1], [1, 0]]}]})",
        R"({"tracks": [{"name": "a.png", "start": 0, "stop": 3, "pos": [0, 0], "alpha": [[0, 1], [3, 0, "bounce"]]}]})",
        R"({"tracks": [{"name": "a.png", "start": 0, "stop": 3, "pos": [0, 0], "alpha": [1, 2]}]})",
        R"({"tracks": [{"name": "a.png", "start": 3, "stop": 1, "pos": [0, 0]}]})",
        R"({"tracks": [{"name": "a.png", "start": 0, "stop": 1, "pos": [0, 0], "width": 20}]})",
    };
    for (const char* c : cases) {
        // Fresh for each case, so a message left by an earlier one cannot satisfy the check.
        std::string error;
        EXPECT_FALSE(animgen::expand(json::parse(c), &error)) << c;
        EXPECT_FALSE(error.empty()) << c;
    }
}

} // namespace
