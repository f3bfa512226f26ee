#pragma once

#include "platform/directories.h"
#include "platform/settings.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Files;

// What the device tells about itself. The platform holds one; tests change its fields to play another device.
struct DeviceInfo {
    std::string platformName = "Linux";
    Environment environment = Environment::Device;
    std::string deviceId;
    // Language codes as the device reports them ("en", "fr", "ja"): the user-interface language and the
    // language of the locale, read from the device's preferences.
    std::string uiLanguage = "en";
    std::string localeLanguage = "en";
    std::string model;
    std::string platformVersion;
    std::string targetStore = "none";
    std::string architecture;
    std::string platformBuild;
    // Seconds east of UTC of the device's clock face; none: the system's time zone.
    std::optional<std::int64_t> utcOffsetSeconds;

    bool isSimulator() const { return environment == Environment::Simulator; }
    // "device" or "simulator".
    const char* environmentName() const { return isSimulator() ? "simulator" : "device"; }
};

// The memory the process holds of its own (not mapped from files), in bytes; none where the system does
// not tell.
std::optional<std::size_t> anonymousMemoryBytes();

// A fixed device for tests.
DeviceInfo testDeviceInfo();

// The language part of a POSIX locale name: "fr_FR.UTF-8" gives "fr"; "C", "POSIX" and "" give none.
std::optional<std::string> languageOfLocale(std::string_view locale);

// This desktop as a device. The device id is made once per documents directory and kept there, so each
// profile is a device of its own. The environment and the target store come from the build settings.
DeviceInfo desktopDeviceInfo(Files& files, const Settings& settings, const EnvironmentLookup& env);

} // namespace platform
