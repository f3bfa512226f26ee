/*
 * Rewrites the sound list for the platform, decodes its files over several calls and builds the
 * sound map from both. The constructor collects the distinct files, `Preload_Data` walks them with
 * `position_`, which persists between calls, and `map` joins the rows to the loaded handles by
 * file name. Callers repeat `Preload_Data` until it returns a map.
 */
#include "lib/sounddata.h"

#include "game/jsonfields.h"
#include "platform/clock.h"

#include <algorithm>

namespace lib {

namespace {

std::optional<std::string> rowFile(const nlohmann::json& row) {
    return game::jsonfields::text(row, "SoundFileName");
}

} // namespace

std::string SoundData::fileName(const std::string& soundFileName, const std::string& platformName) {
    if (platformName == "iPhone OS" || platformName == "Tizen") return "aac/" + soundFileName + ".aac";
    return "ogg/" + soundFileName + ".ogg";
}

SoundData::SoundData(const nlohmann::json& soundList, const std::string& platformName,
                     std::string soundBaseDir, platform::AudioDevice& device, std::function<double()> nowMs)
    : list_(soundList.is_object() ? soundList : nlohmann::json::object()), baseDir_(std::move(soundBaseDir)),
      device_(device),
      nowMs_(nowMs ? std::move(nowMs) : [clock = platform::RealClock()] { return clock.nowMs(); }) {
    for (auto& [id, row] : list_.items()) {
        auto file = rowFile(row);
        if (!file) continue;
        // Stored back into the row so that `map` can look the file up by the same name: "click"
        // becomes "aac/click.aac" on Tizen.
        row["SoundFileName"] = fileName(*file, platformName);
        const std::string name = row["SoundFileName"];
        auto it = std::find_if(files_.begin(), files_.end(), [&](const File& f) { return f.name == name; });
        if (it == files_.end()) it = files_.insert(files_.end(), File{name});
        // Rows may share a file, which is then loaded once. The mere presence of "Stream" counts,
        // whatever its value, and one such row keeps the file from being decoded.
        it->stream = it->stream || row.contains("Stream");
    }
    std::sort(files_.begin(), files_.end(), [](const File& a, const File& b) { return a.name > b.name; });
}

std::optional<SoundMap> SoundData::Preload_Data() {
    const double start = nowMs_();
    while (position_ < files_.size()) {
        File& file = files_[position_++];
        if (!file.stream) file.handle = device_.loadSound(baseDir_ + file.name);
        // Checked after a load, so each call makes progress. With loads of 20 ms a call stops
        // after the second, at 40 ms. After the last file the map is returned even if the slice is
        // used up.
        if (position_ < files_.size() && nowMs_() - start > kSliceMs) return std::nullopt;
    }
    return map();
}

SoundMap SoundData::map() const {
    SoundMap sounds;
    for (const auto& [id, row] : list_.items()) {
        auto name = rowFile(row);
        if (!name) continue;
        SoundEntry entry;
        if (const auto loop = row.find("Loop"); loop != row.end() && loop->is_number_integer())
            entry.loops = loop->get<int>();
        if (const auto volume = row.find("Volume"); volume != row.end() && volume->is_number())
            entry.volume = volume->get<double>();
        entry.stream = row.contains("Stream");
        entry.path = baseDir_ + *name;
        const auto file =
            std::find_if(files_.begin(), files_.end(), [&](const File& f) { return f.name == *name; });
        if (file != files_.end() && !file->stream) entry.handle = file->handle;
        sounds.emplace(id, std::move(entry));
    }
    return sounds;
}

} // namespace lib
