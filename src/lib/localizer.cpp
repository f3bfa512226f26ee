/*
 * Looks texts up in a JSON table held in memory, by key for the row and then by language_ for the
 * column. The constructor takes that language from the table's own row of codes, so the table must
 * be complete in that row when it is passed in. A miss gives back the key and, in check mode,
 * passes through reportMissing into missing_, which a repeating timer writes out whole whenever
 * newKeys_ is set.
 */
#include "lib/localizer.h"

#include "game/jsonfields.h"
#include "lib/util.h"

#include <algorithm>

namespace lib {

namespace jf = game::jsonfields;
using nlohmann::json;

namespace {

// The column of the "Language Code" row that holds the code, in column order.
std::optional<std::string> languageWithCode(const json& codes, std::string_view code) {
    // A cell without a text equals no code, and when two columns hold the same code the first in
    // kLanguages wins.
    for (std::string_view id : Localizer::kLanguages)
        if (jf::text(codes, id) == code) return std::string(id);
    return std::nullopt;
}

} // namespace

Localizer::Localizer(json table, const platform::DeviceInfo& device, platform::NativeUi& nativeUi,
                     platform::Timers& timers, JsonFiles& files)
    : table_(table.is_object() ? std::move(table) : json::object()), nativeUi_(nativeUi), timers_(timers),
      files_(files) {
    const auto codes = table_.find("Language Code");
    if (codes == table_.end() || !codes->is_object()) return;
    // The interface language is tried on every column before the locale's. With "fr" under "FR",
    // an unlisted uiLanguage and localeLanguage "fr" give "FR".
    for (const std::string& code : {device.uiLanguage, device.localeLanguage})
        if (auto id = languageWithCode(*codes, code)) {
            language_ = std::move(*id);
            return;
        }
}

std::string Localizer::localize(std::string_view key) {
    if (key.empty()) return {};
    if (const auto* row = jf::find(table_, key))
        if (auto text = jf::text(*row, language_)) return *std::move(text);
    if (checkMode_ == "On") reportMissing(key);
    return std::string(key);
}

void Localizer::reportMissing(std::string_view key) {
    // A debug aid: the alert is left to the tester to close.
    nativeUi_.showAlert("not found localized", std::string(key), {"Done."}, {}).release();
    // Only a key new to the set raises the flag, so repeated misses alert again but cause no
    // further write.
    if (missing_.insert(std::string(key)).second) newKeys_ = true;
}

std::optional<json> Localizer::GetInAllLanguages(std::string_view key) const {
    const auto row = table_.find(key);
    if (row == table_.end()) return std::nullopt;
    return TableClone(*row);
}

void Localizer::updateLocalizedText(const json& patch) {
    TableCopyProperties(table_, patch);
}

void Localizer::SetCheckLocalized(std::optional<std::string> mode) {
    if (!mode) {
        writer_.cancel();
        return;
    }
    checkMode_ = std::move(*mode);
    writer_ = timers_.performWithDelay(
        1000,
        [this] {
            if (!newKeys_) return;
            newKeys_ = false;
            writeMissing();
        },
        0);
}

void Localizer::writeMissing() {
    files_.save(kUnlocalizedFile, json(missing_));
}

std::vector<std::string> Localizer::GetLanguages() const {
    std::vector<std::string> ids;
    // Only the first row is read: a language found just in later rows is not listed, and an empty
    // table gives an empty list.
    if (table_.empty() || !table_.begin()->is_object()) return ids;
    for (const auto& [id, text] : table_.begin()->items())
        ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace lib
