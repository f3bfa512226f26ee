#pragma once

#include "lib/audio.h"
#include "platform/audio.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace lib {

// Turns the sound list into the sound map during start-up, a slice at a time, so the start-up screen keeps
// moving while the effects are decoded.
class SoundData {
public:
    static constexpr const char* kSoundList = "data/sound/soundlist.json";
    static constexpr double kSliceMs = 30;

    // `soundList` maps a sound id to {SoundFileName, Volume, Loop, Stream}; files lie under `soundBaseDir`
    // in the resource directory, in the format of the platform. `nowMs` measures the slices (real time).
    SoundData(const nlohmann::json& soundList, const std::string& platformName, std::string soundBaseDir,
              platform::AudioDevice& device, std::function<double()> nowMs = {});

    // Loads files for about one slice (at least one); the map once every file is done, none before.
    std::optional<SoundMap> Preload_Data();

    // The file of a list row on this platform: "ogg/" + name + ".ogg", or AAC on the two platforms that
    // play it.
    static std::string fileName(const std::string& soundFileName, const std::string& platformName);

private:
    struct File {
        std::string name;
        bool stream = false;
        platform::Sound handle;
    };
    SoundMap map() const;

    nlohmann::json list_;
    std::string baseDir_;
    platform::AudioDevice& device_;
    std::function<double()> nowMs_;
    std::vector<File> files_; // by name, descending
    std::size_t position_ = 0;
};

} // namespace lib
