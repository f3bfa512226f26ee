/*
 * Checks that a JSON list of steps is either refused with a message or played as input on the
 * right frames. parse returns a variant of the script and an error text. feed passes the input due
 * at one frame to the platform, so the caller feeds a frame number first and then runs that frame.
 */
#include "inputscript.h"
#include "support/harness.h"

#include <gtest/gtest.h>

namespace {

using platform::TouchPhase;

TEST(InputScript, RefusesWhatItCannotPlayAndSaysWhichStep) {
    // Frames count from 1, so 0 is refused. The huge frame numbers and the drag length of
    // 4000000000 must be refused as out of range, not cut down to a small number that would pass.
    const struct {
        const char* text;
        const char* error; // a part of the message
    } cases[] = {
        {"{}", "not a JSON list"},
        {"[{\"tap\": [1, 2]}]", "step 1: needs a frame"},
        {"[{\"frame\": 0, \"tap\": [1, 2]}]", "step 1: needs a frame"},
        {"[{\"frame\": 3, \"tap\": [1, 2]}, {\"frame\": 4, \"tap\": [1]}]", "step 2: tap needs [x, y]"},
        {"[{\"frame\": 3, \"drag\": {\"from\": [1, 2]}}]", "drag needs"},
        {"[{\"frame\": 3, \"key\": \"home\"}]", "the key is none of"},
        {"[{\"frame\": 3, \"key\": \"back\", \"phase\": \"sideways\"}]", "neither down nor up"},
        {"[{\"frame\": 3, \"text\": 5}]", "text needs a string"},
        {"[{\"frame\": 3, \"scene\": \"\"}]", "scene needs a scene's name"},
        {"[{\"frame\": 3}]", "nothing to do"},
        {"[{\"frame\": 1, \"key\": \"menu\", \"phase\": [1]}]", "step 1: the phase is neither"},
        {"[{\"frame\": 1, \"drag\": {\"from\": [0, 0], \"to\": [1, 1], \"frames\": 4000000000}}]",
         "step 1: drag needs"},
        {"[{\"frame\": 18446744073709551615, \"tap\": [1, 2]}]", "step 1: needs a frame from 1 to"},
        {"[{\"frame\": 2, \"tap\": [1, 2]}, {\"frame\": 1e30, \"tap\": [1, 2]}]", "step 2: needs a frame"},
    };
    for (const auto& c : cases) {
        const auto parsed = app::InputScript::parse(c.text);
        // The pointer is null if parse accepted the text, which fails the case.
        const auto* error = std::get_if<std::string>(&parsed);
        ASSERT_TRUE(error) << c.text;
        EXPECT_NE(error->find(c.error), std::string::npos) << c.text << ": " << *error;
    }
}

// Taps, drags, keys and text reach the display's objects at their frames, in the order given.
TEST(InputScript, PlaysEachInputAtItsFrame) {
    support::Harness h;
    auto parsed = app::InputScript::parse(R"([
        {"frame": 5, "drag": {"from": [100, 100], "to": [200, 100], "frames": 2}},
        {"frame": 2, "tap": [320, 480]},
        {"frame": 9, "key": "back"},
        {"frame": 9, "text": "Ken"},
        {"frame": 10, "scene": "shop.scene_shop"}])");
    // The message after the assertion is evaluated only on failure; on success std::get would
    // throw, since the variant then holds the script.
    ASSERT_TRUE(std::holds_alternative<app::InputScript>(parsed)) << std::get<std::string>(parsed);
    auto script = std::get<app::InputScript>(std::move(parsed));
    // The steps are not sorted by frame, 5 stands before 2, so the last frame is the highest
    // number.
    EXPECT_EQ(script.lastFrame(), 10u);

    auto& d = h.display();
    std::vector<std::string> seen;
    // The frame being run: the platform counts it once it is over.
    const auto frame = [&] { return std::to_string(h.platform().frameCount() + 1); };
    // The rectangle covers every point the script touches, so no touch misses the listener.
    auto cover = d.newRect(nullptr, 0, 0, 640, 960);
    cover->addTouchListener([&](const platform::TouchEvent& e) {
        // Indexed by the phase's number, so the names must keep the order of the enumerators.
        static const char* kPhase[] = {"began", "moved", "ended", "cancelled"};
        seen.push_back(frame() + " " + kPhase[int(e.phase)] + " " + std::to_string(int(e.x)));
        return true;
    });
    auto keys = h.platform().input().addKeyListener([&](const platform::KeyEvent& e) {
        seen.push_back(frame() + " key " + (e.phase == platform::KeyPhase::Down ? "down" : "up"));
        return true;
    });
    auto text = h.platform().input().addTextListener(
        [&](const std::string& t) { seen.push_back(frame() + " text " + t); });
    for (std::uint64_t n = 1; n <= 10; ++n) {
        // Feeding comes before the frame runs. At that moment n - 1 frames are counted, so the
        // label frameCount() + 1 equals n.
        script.feed(n, h.platform().input(),
                    [&](const std::string& scene) { seen.push_back(frame() + " " + scene); });
        h.frames(1);
    }
    EXPECT_TRUE(script.finished());
    // A tap begins on its frame and ends on the next. The drag from 100 to 200 over 2 frames
    // begins at 5, moves by 50 at 6 and 7, and ends at 8. A key without a phase goes down and up
    // within one frame, before the text that follows it in the script.
    EXPECT_EQ(seen, (std::vector<std::string>{"2 began 320", "3 ended 320", "5 began 100", "6 moved 150",
                                              "7 moved 200", "8 ended 200", "9 key down", "9 key up",
                                              "9 text Ken", "10 shop.scene_shop"}));
}

} // namespace
