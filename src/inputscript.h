#pragma once

#include "platform/input.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace app {

// Timed inputs played into a run, so that a road through the game can be driven from outside: a JSON list
// of steps, each at a frame (counted from 1) and at content coordinates.
//
//   [{"frame": 60, "tap": [320, 480]},
//    {"frame": 70, "press": [100, 200]}, {"frame": 71, "move": [120, 200]}, {"frame": 72, "release": [120,
//    200]},
//    {"frame": 80, "drag": {"from": [320, 700], "to": [320, 300], "frames": 5}},
//    {"frame": 90, "key": "back"}, {"frame": 91, "key": "menu", "phase": "down"},
//    {"frame": 100, "text": "Ken"}, {"frame": 400, "scene": "shop.scene_shop"}]
//
// A tap presses at its frame and releases on the next; a drag presses, moves over its frames (5 when not
// given) and releases on the frame after. Keys are "back", "menu", "volumeup" and "volumedown"; without a
// phase a key goes down and up in its frame. A scene is gone to at the start of its frame, with no effect,
// as the simulator's --scene goes (see gotoSceneForDebugging).
class InputScript {
public:
    // The script, or what is wrong with the text.
    static std::variant<InputScript, std::string> parse(std::string_view jsonText);
    static std::variant<InputScript, std::string> load(const std::filesystem::path& file);

    // Queues the inputs of that frame; its scene, if it has one, goes to `gotoScene`.
    void feed(std::uint64_t frame, platform::Input& input,
              const std::function<void(const std::string&)>& gotoScene = {});
    bool finished() const { return next_ >= steps_.size(); }
    std::uint64_t lastFrame() const { return steps_.empty() ? 0 : steps_.back().frame; }

private:
    static std::variant<InputScript, std::string> parseSteps(std::string_view jsonText);

    struct Touch {
        platform::TouchPhase phase;
        platform::Point at;
    };
    struct KeyPress {
        platform::Key key;
        std::vector<platform::KeyPhase> phases;
    };
    struct Typed {
        std::string text;
    };
    struct SceneChange {
        std::string name;
    };
    struct Step {
        std::uint64_t frame = 0;
        std::variant<Touch, KeyPress, Typed, SceneChange> what;
    };

    std::vector<Step> steps_; // by frame, in the order given
    std::size_t next_ = 0;
};

} // namespace app
