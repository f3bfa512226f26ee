/*
 * Reads sprite timelines from JSON, writes them back, and keeps the parsed ones by name. GetData
 * looks in loaded_ first; otherwise it loads the file and gives it to parseTimeline, which checks
 * the tracks in order and stops at the first that does not fit. The reason travels back as text,
 * with the track number and then the file name put before it on the way.
 */
#include "animation/timelines.h"

#include "game/jsonfields.h"
#include "lib/jsonExtension.h"

#include <cmath>

namespace animation {

namespace {

using nlohmann::json;
namespace jf = game::jsonfields;

bool isNumber(const json& v) {
    return v.is_number() && std::isfinite(v.get<double>());
}

std::optional<XY> pairOf(const json& v) {
    if (!v.is_array() || v.size() != 2 || !isNumber(v[0]) || !isNumber(v[1])) return std::nullopt;
    return XY{v[0].get<double>(), v[1].get<double>()};
}

// Reads a per-frame list of `frames` entries with `read`; false with the reason when it does not fit.
template <class T, class Read>
bool readList(const json& track, const char* key, int frames, Read read, std::vector<T>& out,
              std::string& error) {
    const json* list = jf::find(track, key);
    // The length must match exactly, because the player later picks entries by frame number
    // without checking the size.
    if (!list || !list->is_array() || list->size() != static_cast<std::size_t>(frames)) {
        error =
            std::string(key) + " must list one value for each of the " + std::to_string(frames) + " frames";
        return false;
    }
    out.reserve(list->size());
    for (const auto& v : *list) {
        auto value = read(v);
        if (!value) {
            error = std::string("a value of ") + key + " is malformed: " + v.dump();
            return false;
        }
        out.push_back(*value);
    }
    return true;
}

std::optional<double> numberOf(const json& v) {
    return isNumber(v) ? std::optional<double>(v.get<double>()) : std::nullopt;
}

std::optional<SpriteTrack> parseTrack(const json& j, std::string& error) {
    SpriteTrack t;
    auto name = jf::text(j, "name");
    auto start = jf::integer(j, "start"), stop = jf::integer(j, "stop");
    // The limits are tested before the casts below, so the values fit an int, and the upper one
    // also bounds how long the per-frame lists can be.
    if (!name || name->empty() || !start || !stop || *start < 0 || *stop < *start || *stop > 1'000'000) {
        error = "a track needs a name and whole frames 0 <= start <= stop";
        return std::nullopt;
    }
    t.name = *name;
    t.start = static_cast<int>(*start);
    t.stop = static_cast<int>(*stop);
    // A track without a blendtype gets 0, which the player draws with normal blending.
    t.blendtype = static_cast<int>(jf::integerOr(j, "blendtype", 0));
    const int n = t.frames();
    // The chain stops at the first list that fails, so error keeps the reason for that list.
    if (!readList(j, "scale", n, pairOf, t.scale, error) ||
        !readList(j, "alpha", n, numberOf, t.alpha, error) ||
        !readList(j, "angle", n, numberOf, t.angle, error) || !readList(j, "pos", n, pairOf, t.pos, error))
        return std::nullopt;
    auto width = jf::integer(j, "width"), height = jf::integer(j, "height");
    // The player reads the height whenever a width is set, so one without the other is refused.
    // The first test also guarantees that the height is there when the second reads it.
    if (width.has_value() != height.has_value() || (width && (*width <= 0 || *height <= 0))) {
        error = "width and height come together, above 0";
        return std::nullopt;
    }
    if (width) {
        t.width = static_cast<int>(*width);
        t.height = static_cast<int>(*height);
    }
    return t;
}

json pairJson(const XY& p) {
    return json::array({jf::numberJson(p.x), jf::numberJson(p.y)});
}

} // namespace

std::optional<SpriteTimeline> parseTimeline(const json& j, std::string* error) {
    std::string why;
    SpriteTimeline timeline;
    if (!j.is_array() || j.empty()) why = "a timeline is a list of tracks";
    // An empty why means that all is well so far, so the first bad track ends the loop. Tracks are
    // counted from 1 in the message: a failure at index 2 reads "track 3: ...".
    for (std::size_t i = 0; why.empty() && i < j.size(); ++i) {
        auto track = parseTrack(j[i], why);
        if (track)
            timeline.push_back(std::move(*track));
        else
            why = "track " + std::to_string(i + 1) + ": " + why;
    }
    if (why.empty()) return timeline;
    if (error) *error = why;
    return std::nullopt;
}

json timelineJson(const SpriteTimeline& timeline) {
    json out = json::array();
    for (const auto& t : timeline) {
        json track = {{"name", t.name}, {"start", t.start}, {"stop", t.stop}, {"blendtype", t.blendtype}};
        // Written only as a pair, the form that parseTrack accepts; a track without a size leaves
        // both keys out.
        if (t.width && t.height) {
            track["width"] = *t.width;
            track["height"] = *t.height;
        }
        json scale = json::array(), alpha = json::array(), angle = json::array(), pos = json::array();
        // The four lists are indexed by frame without a check, so a timeline built by hand must
        // have them at full length before it comes here.
        for (int k = 0; k < t.frames(); ++k) {
            const auto i = static_cast<std::size_t>(k);
            scale.push_back(pairJson(t.scale[i]));
            alpha.push_back(jf::numberJson(t.alpha[i]));
            angle.push_back(jf::numberJson(t.angle[i]));
            pos.push_back(pairJson(t.pos[i]));
        }
        track["scale"] = std::move(scale);
        track["alpha"] = std::move(alpha);
        track["angle"] = std::move(angle);
        track["pos"] = std::move(pos);
        out.push_back(std::move(track));
    }
    return out;
}

Timelines::Data Timelines::GetData(std::string_view name) {
    // Callers asking for the same name share one unchanging timeline. Failures are not stored, so
    // a name that failed is loaded and parsed afresh at the next call.
    if (auto it = loaded_.find(name); it != loaded_.end()) return {it->second, {}};
    const std::string file = fileOf(name);
    const auto j = files_.loadDefault(file);
    if (!j) return {nullptr, "maybe not found: " + file};
    std::string error;
    auto timeline = parseTimeline(*j, &error);
    if (!timeline) return {nullptr, file + ": " + error};
    auto shared = std::make_shared<const SpriteTimeline>(std::move(*timeline));
    loaded_.emplace(std::string(name), shared);
    return {shared, {}};
}

} // namespace animation
