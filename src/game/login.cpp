#include "game/login.h"

#include "game/jsonfields.h"

namespace game {

namespace jf = jsonfields;

std::optional<nlohmann::json> LoginRecord::Update(std::int64_t now) {
    if (firstTime > 0) return std::nullopt;
    firstTime = now;
    lastDay = 0;
    return nlohmann::json::object();
}

nlohmann::json LoginRecord::toJson() const {
    nlohmann::json j = other;
    j["firstTime"] = firstTime;
    j["lastDay"] = lastDay;
    j["nDaysPlay"] = nDaysPlay;
    j["nDaysInRow"] = nDaysInRow;
    j["secToNextBonus"] = secToNextBonus;
    j["toRedeem"] = toRedeem;
    return j;
}

void LoginRecord::copyFrom(const nlohmann::json& stored) {
    if (!stored.is_object()) return;
    firstTime = jf::integerOr(stored, "firstTime", firstTime);
    lastDay = jf::integerOr(stored, "lastDay", lastDay);
    nDaysPlay = jf::integerOr(stored, "nDaysPlay", nDaysPlay);
    nDaysInRow = jf::integerOr(stored, "nDaysInRow", nDaysInRow);
    secToNextBonus = jf::integerOr(stored, "secToNextBonus", secToNextBonus);
    if (auto it = stored.find("toRedeem"); it != stored.end() && it->is_object()) toRedeem = *it;
    jf::keepOtherKeys(other, stored,
                      {"firstTime", "lastDay", "nDaysPlay", "nDaysInRow", "secToNextBonus", "toRedeem"});
}

} // namespace game
