/*
 * Caps the rage value on the way up, empties it when full, and carries it to and from JSON along
 * with the stored keys it does not use.
 */
#include "game/rage.h"

#include "game/jsonfields.h"

#include <algorithm>

namespace game {

namespace jf = jsonfields;

bool RageMeter::addRage(double amount) {
    rage = std::min(rage + amount, maxRage);
    // Exact comparison works because std::min returns maxRage itself once the cap is reached.
    return rage == maxRage;
}

void RageMeter::activate() {
    if (rage >= maxRage) rage = 0;
}

nlohmann::json RageMeter::CloneForRead() const {
    return {{"rage", jf::numberJson(rage)}};
}

nlohmann::json RageMeter::toJson() const {
    nlohmann::json j = {{"rage", jf::numberJson(rage)}, {"maxRage", jf::numberJson(maxRage)}};
    jf::addOtherKeys(j, other);
    return j;
}

void RageMeter::copyFrom(const nlohmann::json& stored) {
    rage = jf::numberOr(stored, "rage", rage);
    maxRage = jf::numberOr(stored, "maxRage", maxRage);
    jf::keepOtherKeys(other, stored, {"rage", "maxRage"});
}

} // namespace game
