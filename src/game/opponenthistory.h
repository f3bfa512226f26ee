#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace game {

// Per opponent user id, the server times of the battles recorded against them, oldest first. Saved with
// the player record as {"history": {...}}.
class OpponentHistory {
public:
    using Map = std::map<std::string, std::vector<std::int64_t>>;

    void add(const std::string& opponent, std::int64_t time) { history_[opponent].push_back(time); }
    // How many battles are recorded against the opponent.
    std::int64_t check(const std::string& opponent) const;
    const Map& history() const { return history_; }

    nlohmann::json toJson() const;
    void copyFrom(const nlohmann::json& stored);

protected:
    Map history_;
    nlohmann::json other_ = nlohmann::json::object();
};

} // namespace game
