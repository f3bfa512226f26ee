#pragma once

#include "battle/battlerandom.h"
#include "battle/battlesystem.h"

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace battle {

// The move table, by move id.
class MoveTable {
public:
    MoveTable() = default;
    // A record of id -> row; rows that cannot be read are left out.
    explicit MoveTable(const nlohmann::json& table);
    const SpecialMove* find(const std::string& id) const;
    std::size_t size() const { return moves_.size(); }

private:
    std::map<std::string, SpecialMove, std::less<>> moves_;
};

// One plate of the slot: the move it gives, the record its view is drawn from and its sort key.
struct Plate {
    std::string id;        // a move table id
    nlohmann::json record; // {id, name, description, ...}: the achievement row for an earned move
    double value = 0;
};

// What the plate choice reads.
struct PlateChoice {
    const game::FightParameters& fighter; // its received move achievements
    int count = 6;
    const nlohmann::json& allowedSet; // the allowed skills, with "Dollar" and "Exp" while they may be won
    Positions positions;
    const MoveTable& moves;
    const nlohmann::json& moveAchievements; // the ordered achievement rows {id, name, kind, level, ...}
    // The move an achievement gives; none when it gives none.
    std::function<std::optional<std::string>(const std::string& achievementId)> moveOfAchievement;
    bool demo = false; // the trade-show build offers the demo moves
};

// The plates of one spin, in reel order: earned moves (best combo first) after a bonus plate, default
// specials behind them, random repeats to fill, shuffled so that no plate keeps its place. Empty when the
// table offers nothing for the allowed stances.
std::vector<Plate> choosePlates(const PlateChoice& choice, RandomSource& random);

} // namespace battle
