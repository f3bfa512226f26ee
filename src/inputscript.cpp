/*
 * Turns a JSON script into steps ordered by frame and plays them into the input queue. parse wraps
 * parseSteps, which checks each entry, expands taps and drags into single touches and sorts the
 * result. The first bad entry rejects the whole script, with a message in place of the script.
 * feed walks the sorted steps with a cursor that only moves forward, so a parsed script plays
 * once.
 */
#include "inputscript.h"

#include "platform/json.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace app {

namespace {

using nlohmann::json;
using platform::TouchPhase;

std::optional<platform::Point> pointOf(const json& j) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return std::nullopt;
    return platform::Point{j[0].get<double>(), j[1].get<double>()};
}

const std::map<std::string, platform::Key, std::less<>> kKeys = {{"back", platform::Key::Back},
                                                                 {"menu", platform::Key::Menu},
                                                                 {"volumeup", platform::Key::VolumeUp},
                                                                 {"volumedown", platform::Key::VolumeDown}};

// Bounds that keep a script's expansion small and its frame arithmetic far from wrapping: about 190 days of
// frames, and a drag of at most a minute.
constexpr std::uint64_t kLastFrame = 1'000'000'000;
// With both bounds kept, the latest frame a step can get is 1'000'000'000 + 3600 + 1, the release
// of the longest drag.
constexpr std::uint64_t kMostDragFrames = 3600;

const std::map<std::string, TouchPhase, std::less<>> kTouches = {
    {"press", TouchPhase::Began}, {"move", TouchPhase::Moved}, {"release", TouchPhase::Ended}};

} // namespace

std::variant<InputScript, std::string> InputScript::parse(std::string_view jsonText) {
    try {
        return parseSteps(jsonText);
    } catch (const json::exception& e) {
        // The checks below should leave nothing to throw; a script is outside input all the same.
        return std::string("the input script cannot be read: ") + e.what();
    }
}

std::variant<InputScript, std::string> InputScript::parseSteps(std::string_view jsonText) {
    const auto list = platform::parseJson(jsonText);
    if (!list || !list->is_array()) return std::string("the input script is not a JSON list");
    InputScript script;
    auto add = [&](std::uint64_t frame, auto what) { script.steps_.push_back({frame, std::move(what)}); };
    for (std::size_t i = 0; i < list->size(); ++i) {
        const json& step = (*list)[i];
        const std::string where = "input step " + std::to_string(i + 1) + ": ";
        // The order of the tests matters: operator[] on a const json needs the key to exist, and
        // get is reached only for a number. Negative and fractional frames are not unsigned and
        // fail here.
        if (!step.is_object() || !step.contains("frame") || !step["frame"].is_number_unsigned() ||
            step["frame"].get<std::uint64_t>() < 1 || step["frame"].get<std::uint64_t>() > kLastFrame)
            return where + "needs a frame from 1 to " + std::to_string(kLastFrame);
        const std::uint64_t frame = step["frame"].get<std::uint64_t>();
        bool known = false;
        // The map iterates by name, so one entry holding several of these adds move, then press,
        // then release, whatever order the script gives them in.
        for (const auto& [name, phase] : kTouches) {
            if (!step.contains(name)) continue;
            const auto at = pointOf(step[name]);
            if (!at) return where + name + " needs [x, y]";
            add(frame, Touch{phase, *at});
            known = true;
        }
        if (step.contains("tap")) {
            const auto at = pointOf(step["tap"]);
            if (!at) return where + "tap needs [x, y]";
            add(frame, Touch{TouchPhase::Began, *at});
            add(frame + 1, Touch{TouchPhase::Ended, *at});
            known = true;
        }
        if (step.contains("drag")) {
            const json& d = step["drag"];
            const auto from = d.is_object() && d.contains("from") ? pointOf(d["from"]) : std::nullopt;
            const auto to = d.is_object() && d.contains("to") ? pointOf(d["to"]) : std::nullopt;
            const json frames = d.is_object() ? d.value("frames", json(5)) : json();
            if (!from || !to || !frames.is_number_unsigned() || frames.get<std::uint64_t>() < 1 ||
                frames.get<std::uint64_t>() > kMostDragFrames)
                return where + "drag needs from, to and a number of frames from 1 to " +
                       std::to_string(kMostDragFrames);
            const auto n = frames.get<std::uint64_t>();
            add(frame, Touch{TouchPhase::Began, *from});
            for (std::uint64_t k = 1; k <= n; ++k) {
                // From y 700 to 300 over 5 frames, k from 1 to 5 gives 620, 540, 460, 380 and 300.
                // The last move therefore lies on the end point and the release adds no motion.
                // Started at frame 80, the moves fall on 81 to 85 and the release on 86.
                const double f = double(k) / double(n);
                add(frame + k, Touch{TouchPhase::Moved,
                                     {from->x + (to->x - from->x) * f, from->y + (to->y - from->y) * f}});
            }
            add(frame + n + 1, Touch{TouchPhase::Ended, *to});
            known = true;
        }
        if (step.contains("key")) {
            // A value that is not a string takes the same end iterator as an unknown name, so one
            // message covers both.
            const auto key =
                step["key"].is_string() ? kKeys.find(step["key"].get<std::string>()) : kKeys.end();
            if (key == kKeys.end()) return where + "the key is none of back, menu, volumeup, volumedown";
            // value() throws when the stored type does not fit, so a phase of another type is
            // turned away here with a message that names the step.
            if (step.contains("phase") && !step["phase"].is_string())
                return where + "the phase is neither down nor up";
            const std::string phase = step.value("phase", std::string());
            std::vector<platform::KeyPhase> phases;
            // A phase that is absent or an empty string matches both tests and gives down, then
            // up. Any other word matches neither and leaves the list empty, which is the error
            // below.
            if (phase.empty() || phase == "down") phases.push_back(platform::KeyPhase::Down);
            if (phase.empty() || phase == "up") phases.push_back(platform::KeyPhase::Up);
            if (phases.empty()) return where + "the phase is neither down nor up";
            add(frame, KeyPress{key->second, std::move(phases)});
            known = true;
        }
        if (step.contains("text")) {
            if (!step["text"].is_string()) return where + "text needs a string";
            add(frame, Typed{step["text"].get<std::string>()});
            known = true;
        }
        if (step.contains("scene")) {
            if (!step["scene"].is_string() || step["scene"].get<std::string>().empty())
                return where + "scene needs a scene's name";
            add(frame, SceneChange{step["scene"].get<std::string>()});
            known = true;
        }
        // One entry may carry several actions for its frame. An entry with no known action is an
        // error, so a lone misspelt name does not pass unnoticed.
        if (!known) return where + "nothing to do (tap, press, move, release, drag, key, text or scene)";
    }
    // Expanded steps can run past later entries: a drag at 80 over 5 frames releases at 86, after
    // a tap at 82. The sort must be stable so that steps sharing a frame keep the order they were
    // added in, such as a press before its release. feed and lastFrame both rely on this order.
    std::stable_sort(script.steps_.begin(), script.steps_.end(),
                     [](const Step& a, const Step& b) { return a.frame < b.frame; });
    return script;
}

std::variant<InputScript, std::string> InputScript::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return "cannot read the input script " + file.string();
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str());
}

void InputScript::feed(std::uint64_t frame, platform::Input& input,
                       const std::function<void(const std::string&)>& gotoScene) {
    // Steps of frames already gone (a late start) are played at once rather than lost.
    for (; next_ < steps_.size() && steps_[next_].frame <= frame; ++next_) {
        std::visit(
            [&](const auto& s) {
                using T = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<T, Touch>) {
                    input.queueTouch(s.phase, s.at);
                } else if constexpr (std::is_same_v<T, KeyPress>) {
                    for (auto phase : s.phases)
                        input.queueKey(s.key, phase);
                } else if constexpr (std::is_same_v<T, Typed>) {
                    input.queueText(s.text);
                } else if (gotoScene) {
                    gotoScene(s.name);
                }
            },
            steps_[next_].what);
    }
}

} // namespace app
