/*
 * Reads the build settings from a JSON file and answers typed look-ups on them. A load goes from
 * the file's text through the parser to a check of the top-level object and the environment, and
 * any failure comes back as an error value instead of a half-filled object. The typed getters all
 * go through one look-up that gives null for a missing key.
 */
#include "platform/settings.h"

#include "platform/files.h"
#include "platform/json.h"

#include <cstdio>

namespace platform {

Settings::Loaded Settings::load(const std::filesystem::path& file) {
    const auto text = readWholeFile(file);
    if (!text) return Error{"cannot read the settings file " + file.string()};
    return fromText(*text, file.string());
}

Settings::Loaded Settings::fromText(std::string_view text, std::string_view source) {
    // The parser's own messages quote the text near the fault, which may be a secret: say only where.
    auto value = parseJson(text);
    if (!value) return Error{std::string(source) + " is not valid JSON"};
    if (!value->is_object()) return Error{std::string(source) + " does not hold a JSON object"};
    Settings s;
    s.values_ = std::move(*value);
    // Without the key the environment stays at the device default. A value of another kind, such
    // as 1, equals neither string and is refused.
    if (const auto* env = s.find("environment")) {
        if (*env == "simulator")
            s.environment_ = Environment::Simulator;
        else if (*env != "device")
            return Error{std::string(source) + ": \"environment\" must be \"device\" or \"simulator\""};
    }
    return s;
}

// The pointer leads into this object's own values, so it must not outlive them.
const nlohmann::json* Settings::find(std::string_view name) const {
    auto it = values_.find(name);
    return it == values_.end() ? nullptr : &*it;
}

bool Settings::has(std::string_view name) const {
    return find(name) != nullptr;
}

std::optional<std::string> Settings::text(std::string_view name) const {
    const auto* v = find(name);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<std::int64_t> Settings::integer(std::string_view name) const {
    const auto* v = find(name);
    // A number written with a fraction, such as 80.0, is stored as floating point and gives none.
    if (!v || !v->is_number_integer()) return std::nullopt;
    return v->get<std::int64_t>();
}

std::optional<int> Settings::port(std::string_view name) const {
    auto n = integer(name);
    // The range is checked on 64 bits before the narrowing: 65535 passes, 0 and 65536 give none.
    if (!n || *n < 1 || *n > 65535) return std::nullopt;
    return static_cast<int>(*n);
}

std::optional<Settings> loadSettingsOrReport(const std::filesystem::path& file) {
    auto loaded = Settings::load(file);
    if (auto* error = std::get_if<Settings::Error>(&loaded)) {
        std::fprintf(stderr, "%s\n", error->message.c_str());
        return std::nullopt;
    }
    return std::get<Settings>(std::move(loaded));
}

std::filesystem::path settingsPath(const std::optional<std::filesystem::path>& fromCommandLine,
                                   const std::optional<std::string>& fromEnvironment,
                                   const std::filesystem::path& resourceDir) {
    if (fromCommandLine) return *fromCommandLine;
    // A variable that is set but empty counts as unset.
    if (fromEnvironment && !fromEnvironment->empty()) return *fromEnvironment;
    return resourceDir / "config" / "settings.json";
}

} // namespace platform
