/*
 * Joins the server's and the client's gym tables into one list of levels per gym when constructed,
 * then answers lookups from it. The pointers returned point into those lists, so they must not
 * outlive this object; null means that there is no such level.
 */
#include "game/gymtables.h"

#include "game/jsonfields.h"

namespace game {

namespace jf = jsonfields;

GymTables::GymTables(const nlohmann::json& server, const nlohmann::json& client) {
    if (!server.is_object()) return;
    for (const auto& [id, levels] : server.items()) {
        if (!levels.is_array()) continue;
        // A gym that the client table lacks gets an empty list here, so its levels still exist,
        // with empty names and images.
        const nlohmann::json looks =
            client.is_object() ? client.value(id, nlohmann::json::array()) : nlohmann::json();
        auto& out = gyms_[id];
        for (std::size_t i = 0; i < levels.size(); ++i) {
            const auto& j = levels[i];
            GymLevel g;
            // The position in the array makes the level: the first element is level 1, and level()
            // subtracts 1 again to find it.
            g.level = static_cast<std::int64_t>(i) + 1;
            g.unlockRank = jf::integerOr(j, "unlock rank", 1);
            if (auto p = j.find("price"); j.is_object() && p != j.end()) g.price = Price::fromJson(*p);
            if (looks.is_array() && i < looks.size()) {
                g.name = jf::text(looks[i], "name").value_or("");
                g.image = jf::text(looks[i], "image").value_or("");
            }
            out.push_back(std::move(g));
        }
    }
}

const GymLevel* GymTables::level(const std::string& gymId, std::int64_t level) const {
    auto it = gyms_.find(gymId);
    if (it == gyms_.end() || level < 1 || level > static_cast<std::int64_t>(it->second.size()))
        return nullptr;
    return &it->second[static_cast<std::size_t>(level - 1)];
}

const GymLevel* GymTables::last(const std::string& gymId) const {
    auto it = gyms_.find(gymId);
    return it == gyms_.end() || it->second.empty() ? nullptr : &it->second.back();
}

const GymLevel* GymTables::next(const std::string& gymId, std::int64_t current,
                                std::int64_t fighterLevel) const {
    // A current level of 0 leads to level 1; at the last level the lookup gives null.
    const GymLevel* n = level(gymId, current + 1);
    return n && fighterLevel >= n->unlockRank ? n : nullptr;
}

std::optional<std::string> GymTables::backdrop(const std::string& gymId, std::int64_t level) const {
    const GymLevel* g = this->level(gymId, level);
    if (!g || g->image.empty()) return std::nullopt;
    return std::string(kImageFolder) + g->image;
}

} // namespace game
