/*
 * Keeps the player's settings as one JSON object: the defaults, with the stored file merged over
 * them. The constructor passes the result on once to the audio callbacks and the localizer; a
 * later Set changes only memory and a count, from which Save decides whether to write.
 */
#include "game/gamesettings.h"

#include "lib/util.h"

namespace game {

using nlohmann::json;

namespace {

const json& defaults() {
    static const json kDefaults = {
        {"sound", 1}, {"bgm", 1}, {"tips", 1}, {"notifications", 1}, {"language", "default"}};
    return kDefaults;
}

double volumeOf(const json& value) {
    // Compares with the number 2 alone, so a value of another type gives full volume too.
    return value == 2 ? 0.0 : 1.0;
}

} // namespace

GameSettings::GameSettings(lib::JsonFiles& files, lib::Localizer& localizer, const VolumeControls& volumes)
    : files_(files), values_(defaults()) {
    // Keys that an older file lacks keep their defaults.
    if (auto stored = files_.load(kFile)) lib::TableCopyProperties(values_, *stored);
    if (volumes.setSEVolume) volumes.setSEVolume(volumeOf(Get("sound")));
    if (volumes.setBGMMasterVolume) volumes.setBGMMasterVolume(volumeOf(Get("bgm")));
    if (const json language = Get("language"); language.is_string() && language != "default")
        localizer.SetLanguage(language.get<std::string>());
}

json GameSettings::Get(std::string_view name) const {
    const auto it = values_.find(name);
    return it == values_.end() ? json(1) : *it;
}

void GameSettings::Set(std::string_view name, json value) {
    values_[std::string(name)] = std::move(value);
    // Storing the value already held counts as well, so the next Save writes.
    ++changes_;
}

void GameSettings::Save() {
    // A failed write keeps the count, so the next Save tries again.
    if (changes_ > 0 && files_.save(kFile, values_)) changes_ = 0;
}

} // namespace game
