/*
 * Ages out recorded wins by a limit from the tuning table and removes opponents left with none.
 */
#include "game/winhistory.h"

#include "game/jsonfields.h"

#include <algorithm>

namespace game {

namespace {
// The shipped value, for a tuning table that lacks it.
constexpr double kShippedHospitalizedSec = 300;
} // namespace

bool WinHistory::Update(std::int64_t now, const nlohmann::json& gameValues) {
    const double duration = jsonfields::numberOr(gameValues, "HospitalizedDuration", kShippedHospitalizedSec);
    bool dropped = false;
    for (auto it = history_.begin(); it != history_.end();) {
        // At the default of 300, a win at 1000 stays while now is 1299 and goes at 1300.
        std::erase_if(it->second, [&](std::int64_t t) { return static_cast<double>(now - t) >= duration; });
        if (it->second.empty()) {
            // erase returns the following entry, so only the other branch steps the iterator.
            it = history_.erase(it);
            dropped = true;
        } else {
            ++it;
        }
    }
    return dropped;
}

} // namespace game
