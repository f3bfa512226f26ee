#pragma once

#include "setting/sidescreen.h"

#include <string>
#include <utility>
#include <vector>

namespace setting {

// The languages offered: the entry "Language Name List" in all languages, as (language id, name) in the
// order of the table's columns.
std::vector<std::pair<std::string, std::string>> languageList(const lib::Localizer& localizer);

// Switches the app to the language: the localiser, the stored choice (written at once), every scene but
// the current one purged, the header's texts, and "LanguageChanged".
void changeLanguage(const Context& ctx, const std::string& id);

// The language screen ("setting.scene_language"): a tap on a language switches to it and returns to the
// settings screen.
void registerSceneLanguage(const Context& ctx);

} // namespace setting
