#pragma once

#include "platform/geometry.h"

#include <array>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lib {
class JsonFiles;
}

namespace animation {

// A pair of per-frame values: horizontal and vertical scale, or a position.
using XY = platform::Point;

// One picture's life in a timeline: drawn on the frames start to stop (inclusive), with one value of each
// list per frame (entry k, from 0, belongs to frame start + k). Nothing is interpolated.
struct SpriteTrack {
    std::string name; // picture file inside the timeline's folder
    int start = 0;
    int stop = 0;
    int blendtype = 0; // 0 and 3 normal, 1 additive, 2 multiply
    std::vector<XY> scale;
    std::vector<double> alpha; // clamped to 0..1 when drawn
    std::vector<double> angle; // degrees; 0 leaves the rotation as it was
    std::vector<XY> pos;       // the picture's centre, from the animation's origin
    // The display size in content units; the picture's own size when absent.
    std::optional<int> width;
    std::optional<int> height;

    int frames() const { return stop - start + 1; }
    friend bool operator==(const SpriteTrack&, const SpriteTrack&) = default;
};

// Tracks in drawing order: a later track is drawn above an earlier one.
using SpriteTimeline = std::vector<SpriteTrack>;

// The timeline of a JSON list of tracks; none, with the reason in error, when the form is broken (a list
// of the wrong length, a stop before its start, width without height, ...).
std::optional<SpriteTimeline> parseTimeline(const nlohmann::json& json, std::string* error = nullptr);
nlohmann::json timelineJson(const SpriteTimeline& timeline);

// The shipped timelines of data/animation, one file "<name>.json" each, whose pictures lie in the same
// folder. Each is read once; GetData answers the same list every time, and players keep references to it.
class Timelines {
public:
    static constexpr const char* kFolder = "data/animation";
    // Every timeline the game ships.
    static constexpr std::array<std::string_view, 13> kNames = {"anewchallenger",
                                                                "complete",
                                                                "congratulations",
                                                                "fight",
                                                                "great",
                                                                "ko",
                                                                "levelup",
                                                                "lose",
                                                                "openingmovie",
                                                                "rage",
                                                                "vs",
                                                                "vs02",
                                                                "win"};

    explicit Timelines(lib::JsonFiles& files) : files_(files) {}

    struct Data {
        std::shared_ptr<const SpriteTimeline> timeline; // none when it cannot be read
        std::string error;
    };
    Data GetData(std::string_view name);

    static std::string fileOf(std::string_view name) {
        return std::string(kFolder) + "/" + std::string(name) + ".json";
    }

private:
    lib::JsonFiles& files_;
    std::map<std::string, std::shared_ptr<const SpriteTimeline>, std::less<>> loaded_;
};

} // namespace animation
