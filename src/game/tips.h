#pragma once

#include "game/limitbreak.h"
#include "game/training.h"
#include "game/trophy.h"
#include "lib/util.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// What the tip rules read of the player, afresh at every choice.
class TipsPlayer {
public:
    virtual ~TipsPlayer() = default;
    virtual std::int64_t level() const = 0;
    // Skill points not yet allocated.
    virtual std::int64_t bonusPoints() const = 0;
    // The physical training set's record of a value (base, current, inWorking are read).
    virtual StatRecord physical(std::string_view name) const = 0;
    virtual std::int64_t nApprentices() const = 0;
    virtual std::int64_t nMaxApprentices() const = 0;
    // The efficiency in percent (0 to 100) of every business of the business table; 100 for one not owned.
    virtual std::vector<double> businessEfficiencies() const = 0;
    virtual const std::vector<nlohmann::json>& inventory() const = 0;
    virtual bool isEquipped(const nlohmann::json& accessory) const = 0;
    virtual const TrophySet& achievements() const = 0;
    // Limit-break steps bought for a physical value.
    virtual std::int64_t limitBreaksBought(std::string_view name) const = 0;
    // The first quest area of the quest data has all its quests done (or the quest round is past the first).
    virtual bool firstQuestAreaFinished() const = 0;
};

// After a lost fight, one tip that points at what the player neglects: the winning rule of the ordered tip
// rules ({"id", "condition", "priority"}; the lowest priority wins, equal ones by chance).
class Tips {
public:
    // Without the social network the rule that asks to link it is dropped.
    Tips(const nlohmann::json& rules, const LimitBreak& limitBreak, bool facebookConnect, lib::Rng& random);

    // The id of the chosen tip for the fight's figures ({"hpDrink", "rageDrink", "critical"}), or none.
    std::optional<std::string> getTips(const TipsPlayer& player, const nlohmann::json& battleFigures) const;

    // The chance of a tip after a lost fight of the battle type ("SF" by the fight's match number, "News",
    // "LG", "SP", "SC", and "Quest" for quests and random encounters); none for any other type.
    static std::optional<double> chanceFor(const nlohmann::json& gameValues, std::string_view battleType,
                                           std::int64_t match);
    // None after a won fight; after a lost one the tip of getTips, with the given chance.
    std::optional<std::string> afterFight(const TipsPlayer& player, const nlohmann::json& battleResult,
                                          std::optional<double> chance) const;

    const nlohmann::json& rules() const { return rules_; }
    // The training rate of a physical value: its trained value over its ceiling at the player's level.
    double trainingRate(const TipsPlayer& player, const std::string& name) const;

private:
    nlohmann::json rules_ = nlohmann::json::array();
    const LimitBreak& limitBreak_;
    lib::Rng& random_;
};

} // namespace game
