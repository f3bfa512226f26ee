/*
 * Expands keyframe tracks into sprite timelines that hold one value per frame, and writes them as
 * JSON text in a fixed layout. `expandFolder` runs each file through `expand` and then `format`;
 * inside, a track's channels are read into keys, sampled on each frame and rounded. Errors travel
 * upwards as text, gaining the channel's and the track's name on the way. The first error ends its
 * file but not the folder.
 */
#include "animgen/animgen.h"

#include "game/jsonfields.h"
#include "platform/files.h"
#include "platform/json.h"

#include <algorithm>
#include <cmath>

namespace animgen {

namespace {

using animation::XY;
using nlohmann::json;
namespace jf = game::jsonfields;

using Value = std::array<double, 2>;

// `easing` shapes the stretch that ends at this key, not the one that starts here; empty means
// linear.
struct Key {
    int frame = 0;
    Value value{};
    std::string easing;
};

// A number (both axes for a pair channel) or an [x, y] pair.
std::optional<Value> valueOf(const json& v, bool pair) {
    // One number fills both axes, so a scale of 2 becomes {2, 2}. Alpha and angle use the same
    // type and later read only the first axis.
    if (v.is_number()) return Value{v.get<double>(), v.get<double>()};
    if (pair && v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number())
        return Value{v[0].get<double>(), v[1].get<double>()};
    return std::nullopt;
}

// Tells keys from a plain pair: `[10, 20]` is a value, `[[0, 10], [5, 20]]` a key list. The empty
// test is needed because `all_of` is true for an empty array.
bool isKeyList(const json& v) {
    return v.is_array() && !v.empty() &&
           std::all_of(v.begin(), v.end(), [](const json& k) { return k.is_array(); });
}

// Maps 0 to 0 and 1 to 1 for each easing. At t = 0.25, "in" gives 0.0625, "out" 0.4375, "inout"
// 0.125 and linear 0.25. Unknown names were already refused by `keysOf`.
double eased(const std::string& easing, double t) {
    if (easing == "in") return t * t;
    if (easing == "out") return 1 - (1 - t) * (1 - t);
    if (easing == "inout") return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    return t;
}

// Keeps five decimals. A value such as -0.000001 rounds to negative zero, which equals 0 and is
// replaced by a plain one.
double rounded(double v) {
    const double r = std::round(v * 100000) / 100000;
    return r == 0 ? 0 : r; // no "-0"
}

// On success the list has at least one key and its frames rise strictly; `at` relies on both. A
// missing channel or a constant becomes a single key, which then holds on every frame.
std::optional<std::vector<Key>> keysOf(const json& channel, bool pair, Value fallback, std::string& error) {
    if (channel.is_null()) return std::vector<Key>{{0, fallback, {}}};
    if (!isKeyList(channel)) {
        auto v = valueOf(channel, pair);
        if (!v) error = "not a value: " + channel.dump();
        return v ? std::optional(std::vector<Key>{{0, *v, {}}}) : std::nullopt;
    }
    std::vector<Key> keys;
    for (const auto& k : channel) {
        // The size is tested before the elements are indexed, and a misshapen key never reaches
        // `valueOf`.
        const bool shaped = (k.size() == 2 || k.size() == 3) && k[0].is_number_integer() &&
                            (k.size() == 2 || k[2].is_string());
        auto v = shaped ? valueOf(k[1], pair) : std::nullopt;
        if (!v) {
            error = "a keyframe is [frame, value] or [frame, value, easing]: " + k.dump();
            return std::nullopt;
        }
        Key key{k[0].get<int>(), *v, k.size() == 3 ? k[2].get<std::string>() : ""};
        if (!key.easing.empty() && key.easing != "in" && key.easing != "out" && key.easing != "inout") {
            error = "unknown easing " + key.easing;
            return std::nullopt;
        }
        // Equal frames are refused too, since `at` divides by the distance between neighbouring
        // keys.
        if (!keys.empty() && key.frame <= keys.back().frame) {
            error = "keyframes must rise: " + channel.dump();
            return std::nullopt;
        }
        keys.push_back(std::move(key));
    }
    return keys;
}

// Holds the first value before the first key and the last value after the last. Between keys [10,
// 0] and [20, 100, "in"], frame 15 gives t = 0.5, eased to 0.25, so the value is 25.
Value at(const std::vector<Key>& keys, int frame) {
    if (frame <= keys.front().frame) return keys.front().value;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const Key &a = keys[i - 1], &b = keys[i];
        if (frame > b.frame) continue;
        const double t = eased(b.easing, double(frame - a.frame) / double(b.frame - a.frame));
        return {a.value[0] + (b.value[0] - a.value[0]) * t, a.value[1] + (b.value[1] - a.value[1]) * t};
    }
    return keys.back().value;
}

// The channel's value on every frame of the track.
std::optional<std::vector<Value>> channel(const json& track, const char* key, bool pair, Value fallback,
                                          const animation::SpriteTrack& t, std::string& error) {
    // The key is looked up first because `operator[]` on a const json object must not meet a
    // missing key. An absent channel goes on as null and takes the fallback.
    auto keys = keysOf(jf::find(track, key) ? track[key] : json(), pair, fallback, error);
    if (!keys) {
        error = std::string(key) + ": " + error;
        return std::nullopt;
    }
    std::vector<Value> out;
    // `stop` is included, and keys count in timeline frames, not from the track's start: a track
    // from 5 to 8 gives four values, the first sampled at frame 5.
    for (int f = t.start; f <= t.stop; ++f) {
        const Value v = at(*keys, f);
        out.push_back({rounded(v[0]), rounded(v[1])});
    }
    return out;
}

std::optional<animation::SpriteTrack> expandTrack(const json& j, std::string& error) {
    animation::SpriteTrack t;
    auto name = jf::text(j, "name");
    auto start = jf::integer(j, "start"), stop = jf::integer(j, "stop");
    if (!name || !start || !stop || *start < 0 || *stop < *start) {
        error = "a track needs a name and frames 0 <= start <= stop";
        return std::nullopt;
    }
    if (!jf::find(j, "pos")) {
        error = *name + ": pos is required";
        return std::nullopt;
    }
    t.name = *name;
    t.start = static_cast<int>(*start);
    t.stop = static_cast<int>(*stop);
    t.blendtype = static_cast<int>(jf::integerOr(j, "blendtype", 0));
    auto width = jf::integer(j, "width"), height = jf::integer(j, "height");
    // Either both are given or neither; the block below can then read `height` after testing only
    // `width`.
    if (width.has_value() != height.has_value()) {
        error = t.name + ": width and height come together";
        return std::nullopt;
    }
    if (width) {
        t.width = static_cast<int>(*width);
        t.height = static_cast<int>(*height);
    }
    // Each channel is expanded only if the one before it succeeded, so `error` keeps the first
    // failure and an empty `pos` stands for a failure in any of the four.
    auto scale = channel(j, "scale", true, {1, 1}, t, error);
    auto alpha = scale ? channel(j, "alpha", false, {1, 1}, t, error) : std::nullopt;
    auto angle = alpha ? channel(j, "angle", false, {0, 0}, t, error) : std::nullopt;
    auto pos = angle ? channel(j, "pos", true, {0, 0}, t, error) : std::nullopt;
    if (!pos) {
        error = t.name + ": " + error;
        return std::nullopt;
    }
    // The four lists have the same length, `stop - start + 1`, so one index serves them all.
    for (std::size_t i = 0; i < scale->size(); ++i) {
        // Tested after rounding and sampling, so 0.000004 counts as 0, and so does a scale going
        // from 1 to -1 over two frames, which is 0 on the middle one.
        if ((*scale)[i][0] == 0 || (*scale)[i][1] == 0) {
            error = t.name + ": a scale of 0 on frame " + std::to_string(t.start + int(i)) + " (use 0.0001)";
            return std::nullopt;
        }
        t.scale.push_back({(*scale)[i][0], (*scale)[i][1]});
        t.alpha.push_back((*alpha)[i][0]);
        t.angle.push_back((*angle)[i][0]);
        t.pos.push_back({(*pos)[i][0], (*pos)[i][1]});
    }
    return t;
}

} // namespace

// `error` may be null and is written only on failure. `why` also drives the control flow: while it
// is empty nothing has failed, so the loop stops at the first bad track.
std::optional<animation::SpriteTimeline> expand(const json& keyframes, std::string* error) {
    std::string why;
    const json* tracks = jf::find(keyframes, "tracks");
    animation::SpriteTimeline timeline;
    if (!tracks || !tracks->is_array() || tracks->empty()) why = "a keyframe file is {\"tracks\": [...]}";
    for (std::size_t i = 0; why.empty() && i < tracks->size(); ++i)
        if (auto t = expandTrack((*tracks)[i], why)) timeline.push_back(std::move(*t));
    // What the game would refuse is refused here.
    if (why.empty()) animation::parseTimeline(animation::timelineJson(timeline), &why);
    if (why.empty()) return timeline;
    if (error) *error = why;
    return std::nullopt;
}

// Writes one field per line with its array kept on that line. Only keys in `kOrder` are written,
// so a field added to `timelineJson` must be added there as well.
std::string format(const animation::SpriteTimeline& timeline) {
    const json tracks = animation::timelineJson(timeline);
    static constexpr const char* kOrder[] = {"name",   "start", "stop",  "blendtype", "width",
                                             "height", "scale", "alpha", "angle",     "pos"};
    std::string out = "[\n";
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        out += "  {\n";
        std::string fields;
        for (const char* key : kOrder) {
            if (!tracks[i].contains(key)) continue;
            // The comma goes before each field but the first, because optional fields may be
            // skipped and the last one isn't known in advance.
            if (!fields.empty()) fields += ",\n";
            fields += "    \"" + std::string(key) + "\": " + tracks[i][key].dump();
        }
        out += fields + "\n  }" + (i + 1 < tracks.size() ? ",\n" : "\n");
    }
    return out + "]\n";
}

std::vector<Output> expandFolder(const std::filesystem::path& keyframes) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With `ec`, a folder that can't be opened gives an empty result instead of an exception.
    for (const auto& e : std::filesystem::directory_iterator(keyframes, ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    // Directory iteration has no specified order; sorting keeps the results in the same order from
    // run to run.
    std::sort(files.begin(), files.end());
    std::vector<Output> out;
    for (const auto& file : files) {
        Output o{file.stem().string(), {}, {}};
        const auto text = platform::readWholeFile(file);
        const auto j = text ? platform::parseJson(*text) : std::nullopt;
        std::string error;
        if (!j)
            o.error = "not JSON";
        else if (auto timeline = expand(*j, &error))
            o.text = format(*timeline);
        else
            o.error = error;
        // A failed file is added too, with its error and no text, so there is one entry for each
        // .json file found.
        out.push_back(std::move(o));
    }
    return out;
}

} // namespace animgen
