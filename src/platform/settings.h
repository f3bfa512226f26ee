#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

enum class Environment { Device, Simulator };

// The build settings: hosts, ports, keys, salts, app ids and the like, read from one JSON object at start.
// Values are secrets: nothing here prints them, and errors name the file and the key, never a value.
class Settings {
public:
    struct Error {
        std::string message;
    };
    using Loaded = std::variant<Settings, Error>;

    Settings() = default;
    static Loaded load(const std::filesystem::path& file);
    static Loaded fromText(std::string_view text, std::string_view source = "settings");

    bool has(std::string_view name) const;
    // None when the key is missing or holds another kind of value.
    std::optional<std::string> text(std::string_view name) const;
    std::optional<std::int64_t> integer(std::string_view name) const;
    // A whole number from 1 to 65535.
    std::optional<int> port(std::string_view name) const;

    // "environment": "device" (the default) or "simulator"; debug features exist only in the simulator.
    Environment environment() const { return environment_; }
    bool isSimulator() const { return environment_ == Environment::Simulator; }

private:
    const nlohmann::json* find(std::string_view name) const;

    nlohmann::json values_ = nlohmann::json::object();
    Environment environment_ = Environment::Device;
};

// For a program at start: the settings of the file, or none once the reason has gone to standard error.
std::optional<Settings> loadSettingsOrReport(const std::filesystem::path& file);

// The settings file: the path given on the command line, else the one in the environment variable
// FC_SETTINGS, else config/settings.json in the resource directory.
inline constexpr const char* kSettingsEnvironmentVariable = "FC_SETTINGS";
std::filesystem::path settingsPath(const std::optional<std::filesystem::path>& fromCommandLine,
                                   const std::optional<std::string>& fromEnvironment,
                                   const std::filesystem::path& resourceDir);

} // namespace platform
