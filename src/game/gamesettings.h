#pragma once

#include "lib/jsonExtension.h"
#include "lib/localizer.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>

namespace game {

// What loading the settings sets in the audio service: each volume 0 or 1.
struct VolumeControls {
    std::function<void(double)> setSEVolume;
    std::function<void(double)> setBGMMasterVolume;
};

// The player's switches in "settings.json" (not per user): 1 is on, 2 is off. "count_down_mode" picks one
// of the header's two count-down styles, "language" is "default" or a language id.
class GameSettings {
public:
    static constexpr const char* kFile = "settings.json";

    // Loads the file over the defaults, then applies the sound and music switches and the language.
    GameSettings(lib::JsonFiles& files, lib::Localizer& localizer, const VolumeControls& volumes = {});

    // The stored value; a name never stored reads 1.
    nlohmann::json Get(std::string_view name) const;
    // Stores the value; nothing is written until Save.
    void Set(std::string_view name, nlohmann::json value);
    // Writes the file when something changed since the last successful write.
    void Save();

private:
    lib::JsonFiles& files_;
    nlohmann::json values_;
    int changes_ = 0;
};

} // namespace game
