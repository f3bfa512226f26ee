/*
 * Counts owned items against a point table fixed at construction. The constructor gives every
 * table id a count of 0, load replaces the counts from the user's file, and add raises one and
 * saves at once. Counts for ids outside the table sit in unknown_, so they survive a load and save
 * without entering the total. Call load before the first add, or the save in add writes a file
 * without the stored counts.
 */
#include "game/rankitem.h"

#include "game/jsonfields.h"

namespace game {

namespace jf = jsonfields;

namespace {
constexpr const char* kRankItemPrefix = "rankitem_";
}

RankItemSet::RankItemSet(const nlohmann::json& table, const ModelEnv* env) : env_(env) {
    if (!table.is_object()) return;
    for (const auto& [id, row] : table.items())
        items_[id] = {jf::integerOr(row, "point", 0), 0};
}

bool RankItemSet::add(const std::string& id, std::int64_t count) {
    auto it = items_.find(id);
    if (it == items_.end() || count <= 0) return false;
    it->second.own += count;
    save();
    return true;
}

std::int64_t RankItemSet::getOwn(const std::string& id) const {
    auto it = items_.find(id);
    return it == items_.end() ? 0 : it->second.own;
}

std::optional<std::int64_t> RankItemSet::getPoint(const std::string& id) const {
    auto it = items_.find(id);
    if (it == items_.end()) return std::nullopt;
    return it->second.point;
}

std::int64_t RankItemSet::getTotal() const {
    std::int64_t total = 0;
    for (const auto& [id, item] : items_)
        total += item.own * item.point;
    return total;
}

void RankItemSet::load() {
    if (!env_) return;
    auto stored = loadUserFile(*env_, kRankItemPrefix);
    if (!stored || !stored->is_object()) return;
    // The file leaves out items with no count, so an item absent from it has to fall back to 0
    // here.
    for (auto& [id, item] : items_)
        item.own = 0;
    unknown_.clear();
    for (const auto& [id, count] : stored->items()) {
        auto it = items_.find(id);
        if (it == items_.end())
            unknown_[id] = count;
        else
            it->second.own = jf::toInteger(count).value_or(0);
    }
}

bool RankItemSet::save() {
    if (!env_) return false;
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [id, count] : unknown_)
        out[id] = count;
    for (const auto& [id, item] : items_)
        if (item.own > 0) out[id] = item.own;
    return writer_.write(*env_, kRankItemPrefix, out);
}

} // namespace game
