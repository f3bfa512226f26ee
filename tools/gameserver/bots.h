#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace gameserver {

// Where the pool's own bots come from: fighter records with text user ids, a level at a time. The pool asks
// for a level once, and for the level of a user id when it is asked for that fighter before its level.
class BotSource {
public:
    virtual ~BotSource() = default;
    virtual std::vector<nlohmann::json> botsOfLevel(std::int64_t level) const = 0;
    // None for an id that is none of these bots.
    virtual std::optional<std::int64_t> levelOf(const std::string& uid) const = 0;
};

// The server's own bots until the game's bot generator fills the pool: kPerLevel fighters of every level
// from 1 to kMaxLevel, made the way the generator makes them (a rank drawn from the level, a base character,
// skill points spread by a fighting style, physical values trained by a share) from a small built-in
// roster. The same level always gives the same bots; user ids run from 1 in level order, and every bot has a
// name of its own.
class StandInBots final : public BotSource {
public:
    static constexpr std::int64_t kPerLevel = 25;
    static constexpr std::int64_t kMaxLevel = 200;

    std::vector<nlohmann::json> botsOfLevel(std::int64_t level) const override;
    std::optional<std::int64_t> levelOf(const std::string& uid) const override;
};

// floor(S + P x 3 / 4) over the record's own, equipment and apprentice parts; missing values count 0.
std::int64_t fightingPower(const nlohmann::json& fighter);

} // namespace gameserver
