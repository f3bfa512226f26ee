/*
 * Answers whether a sale window is open from a list cached for one character. check rebuilds the
 * list when the character changes, drops the windows that have ended and looks for one that has
 * begun.
 */
#include "customize/accessory/timesalechecker.h"

#include "game/jsonfields.h"
#include "profile/large_character.h"

#include <algorithm>
#include <set>

namespace customize::accessory {

namespace jf = game::jsonfields;
using nlohmann::json;

bool TimeSaleChecker::check() {
    const json id = game_.Player_GetCharacterID();
    if (!id.is_string() || id.get_ref<const std::string&>().empty()) return false;
    const std::int64_t now = gg_.gtimer.GetCurrentTime();
    // An unset builtFor_ differs from any id, so the first call with a character builds the list
    // too.
    if (builtFor_ != id.get_ref<const std::string&>()) rebuild(id.get<std::string>(), now);
    std::erase_if(candidates_, [now](const Window& w) { return w.end < now; });
    return std::any_of(candidates_.begin(), candidates_.end(),
                       [now](const Window& w) { return w.start <= now; });
}

void TimeSaleChecker::rebuild(const std::string& characterId, std::int64_t now) {
    candidates_.clear();
    // Recorded before the lookup, so a character without accessories is not looked up again on
    // every call.
    builtFor_ = characterId;
    const auto character = profile::characterOf(gg_, characterId);
    if (!character || !character->accessorySet.is_array()) return;
    // The catalogue lists an accessory once per variation; its sale is one.
    std::set<std::string> seen;
    for (const auto& entry : character->accessorySet) {
        const auto accessoryId = jf::text(entry, "id");
        if (!accessoryId || !seen.insert(*accessoryId).second) continue;
        const auto info = game_.Accessory_GetAccessoryInfo(characterId, *accessoryId);
        const json* sale = info ? jf::find(*info, "sale") : nullptr;
        const auto end = sale ? jf::number(*sale, "endTime") : std::nullopt;
        if (!end || *end <= now) continue;
        // A sale without a start time gets 0 and counts as already begun. At time 1000, a window 0
        // to 1500 is open, while 1200 to 1500 still waits.
        candidates_.push_back({jf::floorToInt(jf::numberOr(*sale, "startTime", 0)), jf::floorToInt(*end)});
    }
}

} // namespace customize::accessory
