#pragma once

#include "lib/console.h"
#include "lib/jsonExtension.h"
#include "platform/device.h"

#include <optional>
#include <string>
#include <string_view>

namespace game {

// The platform and store part of the user id, worked out from the device at every call.
std::string UidPrefix(std::string_view platformName, std::string_view targetStore);

// The name of a per-user file: prefix + user id + ".json".
std::string userFileName(std::string_view prefix, std::string_view uid);

// The user id: prefix + the device id first seen on this installation (kept in "_uid.tag") + a debug
// suffix. Per-user file names use it as it is; the game server gets it in lower case.
class Uid {
public:
    static constexpr const char* kFile = "_uid.tag";

    Uid(lib::JsonFiles& files, const platform::DeviceInfo& device, const lib::Console& console)
        : files_(files), device_(device), console_(console) {}

    // Takes the stored device id, else the platform's, and stores it; false when there is none.
    bool InitUID();
    // Runs InitUID first when no device id is known yet; none when that fails.
    std::optional<std::string> GetUID();
    // "" by default; the debug profiles use "_1" to "_7". Not stored.
    void _Debug_SetSuffix(std::string suffix) { suffix_ = std::move(suffix); }

private:
    lib::JsonFiles& files_;
    const platform::DeviceInfo& device_;
    const lib::Console& console_;
    std::optional<std::string> deviceId_;
    std::string suffix_;
};

} // namespace game
