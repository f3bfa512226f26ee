/*
 * Keeps the times of battles against each opponent and moves them to and from the saved JSON,
 * where keys it does not know are set aside by copyFrom and put back by toJson.
 */
#include "game/opponenthistory.h"

#include "game/jsonfields.h"

namespace game {

namespace jf = jsonfields;

std::int64_t OpponentHistory::check(const std::string& opponent) const {
    auto it = history_.find(opponent);
    return it == history_.end() ? 0 : static_cast<std::int64_t>(it->second.size());
}

nlohmann::json OpponentHistory::toJson() const {
    nlohmann::json j = {{"history", nlohmann::json::object()}};
    for (const auto& [id, times] : history_)
        j["history"][id] = times;
    jf::addOtherKeys(j, other_);
    return j;
}

void OpponentHistory::copyFrom(const nlohmann::json& stored) {
    jf::keepOtherKeys(other_, stored, {"history"});
    auto it = stored.is_object() ? stored.find("history") : stored.end();
    // Without a history object the times held so far stay.
    if (it == stored.end() || !it->is_object()) return;
    history_.clear();
    for (const auto& [id, times] : it->items()) {
        if (!times.is_array()) continue;
        auto& list = history_[id];
        for (const auto& t : times)
            if (auto v = jf::toInteger(t)) list.push_back(*v);
        // An opponent whose list gives no whole number gets no entry.
        if (list.empty()) history_.erase(id);
    }
}

} // namespace game
