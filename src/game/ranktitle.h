#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace game {

// A rank: its title (a localisation key), the rank-item points from which it holds, and the apprentice
// and friend slots it allows.
struct RankInfo {
    std::int64_t index = 1; // the rank, from 1
    std::string title;
    std::int64_t range = 0;
    std::int64_t apprentice = 0;
    std::int64_t friends = 0; // "friend" in the table
    nlohmann::json other = nlohmann::json::object();
    nlohmann::json toJson() const;
};

// The rank-title table and its lookups.
class RankTitle {
public:
    explicit RankTitle(const nlohmann::json& rows);

    // The last rank whose range is at most the points.
    std::int64_t getRankFromPoint(std::int64_t points) const;
    std::optional<RankInfo> getRankInfo(std::int64_t rank) const;
    // 1 when no rank has the title.
    std::int64_t getRankFromTitle(const std::string& title) const;
    std::int64_t count() const { return static_cast<std::int64_t>(rows_.size()); }

private:
    std::vector<RankInfo> rows_;
};

} // namespace game
