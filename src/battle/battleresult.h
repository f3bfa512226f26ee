#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace battle {

// The record of one fight, handed to every handler of the battle mode and to closeBattle.
struct BattleResult {
    std::optional<double> bonusDollar;
    std::optional<double> bonusExp;
    std::map<std::string, std::int64_t> myDamage;       // the opponent's blows on the player, per skill
    std::map<std::string, std::int64_t> opponentDamage; // the player's blows on the opponent
    bool firstCritical = false;
    bool sawFirstSuccess = false;
    bool sawSecondSuccess = false;
    bool sawFirstFail = false;
    int critical = 0;
    int normal = 0;
    int miss = 0;
    int hpDrink = 0;
    int rageDrink = 0;
    bool skipped = false;
    int match = 0;
    int nAttacked = 0;
    int nReceived = 0;
    int continueCount = 0; // "continue"
    std::optional<bool> win;
    std::optional<bool> finishBlow;
    std::optional<bool> overKill;
    std::optional<double> healthPercent;
    std::optional<std::string> message;

    // The record after a continue (same match, bonuses, criticals and drinks kept) or for a new match.
    static BattleResult reset(const BattleResult& old, bool isContinue);
    nlohmann::json toJson() const;
};

} // namespace battle
