#pragma once

#include "lib/jsonExtension.h"
#include "platform/device.h"
#include "platform/nativeui.h"
#include "platform/timers.h"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lib {

// Every visible text is a key looked up in one translation table (key -> language id -> text) for the
// current language; a key without a text shows itself. The starting language follows the device.
class Localizer {
public:
    // The language ids, in the order of the table's columns.
    static constexpr std::array<std::string_view, 10> kLanguages = {"US", "JP",  "FR",  "IT",  "GER",
                                                                    "SP", "KOR", "CHI", "RUS", "Por"};
    static constexpr const char* kUnlocalizedFile = "Unlocalized.txt";

    // Picks the starting language: the column of the "Language Code" row that holds the device's interface
    // language, else its locale's language, else "US".
    Localizer(nlohmann::json table, const platform::DeviceInfo& device, platform::NativeUi& nativeUi,
              platform::Timers& timers, JsonFiles& files);

    // The key's text in the current language, or the key itself. In check mode "On" a miss also alerts and
    // is collected for "Unlocalized.txt".
    std::string localize(std::string_view key);
    // Any id is taken; one without a column makes every lookup miss.
    void SetLanguage(std::string id) { language_ = std::move(id); }
    const std::string& GetCurrentLanguage() const { return language_; }
    // A copy of the key's row (language id -> text), or none.
    std::optional<nlohmann::json> GetInAllLanguages(std::string_view key) const;
    // Deep-merges key -> (language id -> text) into the table; other languages of a row stay.
    void updateLocalizedText(const nlohmann::json& patch);
    // With a mode, sets it and writes the collected keys every second while new ones came; none stops that.
    void SetCheckLocalized(std::optional<std::string> mode);
    const std::string& checkMode() const { return checkMode_; }
    // The language ids of the first row, sorted.
    std::vector<std::string> GetLanguages() const;

private:
    void reportMissing(std::string_view key);
    void writeMissing();

    nlohmann::json table_;
    platform::NativeUi& nativeUi_;
    platform::Timers& timers_;
    JsonFiles& files_;
    std::string language_ = "US";
    std::string checkMode_ = "Off";
    std::set<std::string, std::less<>> missing_;
    bool newKeys_ = false;
    platform::TimerHandle writer_;
};

} // namespace lib
