/*
 * Hashes the formatted unadjusted time together with the salt into a key and keeps it by name in
 * keys_, where making a name again replaces its earlier key.
 */
#include "game/securitykeys.h"

#include "platform/digest.h"

namespace game {

std::optional<std::string> SecurityKeys::makeKey(const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    const std::string key =
        platform::md5Hex(clock_.GetFormattedTime(clock_.GetCurrentTimeUTCWithoutAdjustment()) + salt_);
    keys_[*name] = key;
    return key;
}

std::optional<std::string> SecurityKeys::getKey(const std::string& name) const {
    auto it = keys_.find(name);
    if (it == keys_.end()) return std::nullopt;
    return it->second;
}

} // namespace game
