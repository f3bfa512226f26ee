/*
 * Numbers the rows of a table from 1 by position, then finds ranks by points, number or title,
 * with rank n held at rows_[n - 1].
 */
#include "game/ranktitle.h"

#include "game/jsonfields.h"

namespace game {

namespace jf = jsonfields;

nlohmann::json RankInfo::toJson() const {
    nlohmann::json j = {{"index", index},
                        {"title", title},
                        {"range", range},
                        {"apprentice", apprentice},
                        {"friend", friends}};
    jf::addOtherKeys(j, other);
    return j;
}

RankTitle::RankTitle(const nlohmann::json& rows) {
    if (!rows.is_array()) return;
    for (const auto& j : rows) {
        RankInfo r;
        r.index = static_cast<std::int64_t>(rows_.size()) + 1;
        r.title = jf::text(j, "title").value_or("");
        r.range = jf::integerOr(j, "range", 0);
        r.apprentice = jf::integerOr(j, "apprentice", 0);
        r.friends = jf::integerOr(j, "friend", 0);
        // A row's own "index" is listed so that it does not end up in other; position alone
        // decides the rank.
        r.other = jf::otherKeys(j, {"title", "range", "apprentice", "friend", "index"});
        rows_.push_back(std::move(r));
    }
}

std::int64_t RankTitle::getRankFromPoint(std::int64_t points) const {
    std::int64_t rank = 1;
    // Ranges must not fall from row to row, as the search stops at the first one above the points.
    // With ranges 0, 10 and 30, 15 points give rank 2. Rank 1 is not tested, so it is the answer
    // even for an empty table.
    for (std::int64_t r = 2; r <= count(); ++r) {
        if (rows_[static_cast<std::size_t>(r - 1)].range > points) break;
        rank = r;
    }
    return rank;
}

std::optional<RankInfo> RankTitle::getRankInfo(std::int64_t rank) const {
    if (rank < 1 || rank > count()) return std::nullopt;
    return rows_[static_cast<std::size_t>(rank - 1)];
}

std::int64_t RankTitle::getRankFromTitle(const std::string& title) const {
    for (const auto& r : rows_)
        if (r.title == title) return r.index;
    return 1;
}

} // namespace game
