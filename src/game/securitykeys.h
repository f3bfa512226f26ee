#pragma once

#include "game/gtimer.h"

#include <map>
#include <optional>
#include <string>

namespace game {

// Named keys made from the device's local date-time text and a salt of the build ("keyStoreSalt").
class SecurityKeys {
public:
    using Keys = std::map<std::string, std::string>;

    SecurityKeys(const GTimer& clock, std::string salt) : clock_(clock), salt_(std::move(salt)) {}

    // MD5 of the local date-time text and the salt, stored under the name; none without a name.
    std::optional<std::string> makeKey(const std::optional<std::string>& name);
    std::optional<std::string> getKey(const std::string& name) const;
    // Replaces every key; none changes nothing.
    void setKeys(const std::optional<Keys>& keys) {
        if (keys) keys_ = *keys;
    }
    const Keys& getKeys() const { return keys_; }

private:
    const GTimer& clock_;
    std::string salt_;
    Keys keys_;
};

} // namespace game
