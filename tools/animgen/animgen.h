#pragma once

#include "animation/timelines.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// The timelines are stored frame by frame; designers write them as keyframes, and this tool fills in every
// frame between them. A keyframe file is {"tracks": [...]}, each track with `name`, `start`, `stop`,
// optional `blendtype`, `width` and `height`, and the channels `scale`, `alpha`, `angle` and `pos`. A channel
// is a constant (a number, or an [x, y] pair; a number of `scale` is the same on both axes) or a list of
// keyframes [frame, value] or [frame, value, easing] in rising frame order. Between two keyframes the value
// moves linearly, or with the easing "in", "out" or "inout" of the later keyframe; before the first and after
// the last it holds. Absent channels hold scale 1, alpha 1 and angle 0; `pos` is required. Every value is
// rounded to 5 decimal places, and a scale of 0 is refused (0.0001 is the picture that has shrunk away).
namespace animgen {

std::optional<animation::SpriteTimeline> expand(const nlohmann::json& keyframes,
                                                std::string* error = nullptr);
// The file the game reads: one track per block, one list per line.
std::string format(const animation::SpriteTimeline& timeline);

// Every keyframe file "<name>.json" of the folder: its timeline text, or the reason it has none.
struct Output {
    std::string name;
    std::string text;
    std::string error;
};
std::vector<Output> expandFolder(const std::filesystem::path& keyframes);

} // namespace animgen
