/*
 * Gathers what the app reports about the machine it runs on: desktopDeviceInfo() joins the stored
 * device id, the languages from the environment, the build settings, the hardware model and the
 * kernel's answers into one DeviceInfo. A source that gives nothing has a fallback or leaves its
 * field empty. The one thing kept between runs is the id file in the documents directory, which is
 * read first and written when it holds no valid id.
 */
#include "platform/device.h"

#include "platform/digest.h"
#include "platform/files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <random>
#include <sys/utsname.h>

namespace platform {

namespace {

constexpr const char* kDeviceIdFile = "device.id";
constexpr const char* kPlatformBuild = "2026.1";

// Accepts just the form that newDeviceId() makes, so a truncated, edited or newline-ended file
// counts as no id and is replaced.
bool isDeviceId(std::string_view id) {
    return id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Four words of four bytes each make 16 bytes, which hexEncode() turns into the 32 digits that
// isDeviceId() wants.
std::string newDeviceId() {
    std::random_device rd;
    std::string bytes;
    for (int i = 0; i < 4; ++i) {
        const auto word = rd();
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<char>((word >> (8 * b)) & 0xff));
    }
    return hexEncode(bytes);
}

std::string deviceId(Files& files) {
    if (auto stored = files.read(kDeviceIdFile, BaseDirectory::Documents); stored && isDeviceId(*stored))
        return *stored;
    std::string id = newDeviceId();
    // When it cannot be kept the id still serves this run; the app keeps its own copy of the first one.
    (void)files.write(kDeviceIdFile, BaseDirectory::Documents, id);
    return id;
}

// A file that cannot be opened reads as an empty line, which desktopDeviceInfo() takes as no
// model.
std::string firstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.pop_back();
    return line;
}

// The first variable that yields a language wins; one set to "C" is passed over, so LC_ALL=C with
// LANG=fr_FR.UTF-8 gives "fr".
std::optional<std::string> firstLanguage(const EnvironmentLookup& env,
                                         std::initializer_list<const char*> vars) {
    for (const char* var : vars) {
        auto value = env(var);
        if (!value) continue;
        // LANGUAGE is a list of preferences separated by colons.
        const std::string first = value->substr(0, value->find(':'));
        if (auto lang = languageOfLocale(first)) return lang;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::size_t> anonymousMemoryBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("RssAnon:", 0) != 0) continue;
        std::size_t kib = 0;
        // The figure follows the eight characters of the label and is in KiB: 1000 kB gives
        // 1024000 bytes.
        if (std::sscanf(line.c_str() + 8, "%zu", &kib) == 1) return kib * 1024;
    }
    return std::nullopt;
}

DeviceInfo testDeviceInfo() {
    DeviceInfo d;
    d.deviceId = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
    d.model = "Test Device";
    d.platformVersion = "1.0";
    d.architecture = "x86_64";
    d.platformBuild = kPlatformBuild;
    return d;
}

std::optional<std::string> languageOfLocale(std::string_view locale) {
    // With no separator the position is npos and the whole name is kept; "PT-br" is cut to "PT"
    // and lowered to "pt" below.
    const std::size_t end = locale.find_first_of("_.@-");
    std::string lang(locale.substr(0, end));
    if (lang.empty() || lang == "C" || lang == "POSIX") return std::nullopt;
    if (!std::all_of(lang.begin(), lang.end(), [](unsigned char c) { return std::isalpha(c); }))
        return std::nullopt;
    std::transform(lang.begin(), lang.end(), lang.begin(), [](unsigned char c) { return std::tolower(c); });
    return lang;
}

DeviceInfo desktopDeviceInfo(Files& files, const Settings& settings, const EnvironmentLookup& env) {
    DeviceInfo d;
    d.environment = settings.environment();
    d.deviceId = deviceId(files);
    d.localeLanguage = firstLanguage(env, {"LC_ALL", "LANG"}).value_or("en");
    // LANGUAGE counts for the interface alone: with LANGUAGE=de:en, LANG=fr_FR.UTF-8 and LC_ALL
    // unset, this gives "de" and the locale's language is "fr".
    d.uiLanguage = firstLanguage(env, {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}).value_or("en");
    d.targetStore = settings.text("targetStore").value_or("none");
    d.model = firstLine("/sys/class/dmi/id/product_name");
    if (d.model.empty()) d.model = "PC";
    if (utsname u{}; uname(&u) == 0) {
        d.platformVersion = u.release;
        d.architecture = u.machine;
    }
    d.platformBuild = kPlatformBuild;
    return d;
}

} // namespace platform
