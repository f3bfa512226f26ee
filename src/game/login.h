#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

namespace game {

// What a day's bonus is made of: the tuning table's bonus rows (DailyBonus_StraightBonusInfo,
// DailyBonus_DaysBonusInfo, DailyBonus_DaysBonusMaxInfo), the player's level for dollar rows and the draw
// of a drink row's kind.
struct LoginBonusRules {
    const nlohmann::json& gameValues;
    std::int64_t level = 1;
    std::function<double()> randomFraction; // uniform in [0, 1)
};

// The bonus of the nth straight day: the straight rows repeat in a cycle. None without rows.
std::optional<nlohmann::json> straightDaysBonus(std::int64_t n, const LoginBonusRules& rules);
// The milestone bonus of the nth play day, the repeating max row first; none on other days.
std::optional<nlohmann::json> totalDaysBonus(std::int64_t n, const LoginBonusRules& rules);
// The reward bundle of the bonus infos: a glove info's drop rates under "glove" until it is rolled, every
// other info's amount under its type (a later one of the same type replaces it), and "_info".
nlohmann::json bonusInfoToReward(const nlohmann::json& infos, std::int64_t daysInRow, std::int64_t daysPlay);

// The daily login counter kept in the player record's "login": play days counted from the first check in
// steps of a day. Its fields are its saved form.
struct LoginRecord {
    static constexpr std::int64_t kDay = 86400;

    std::int64_t firstTime = -1;
    std::int64_t lastDay = -1;
    std::int64_t nDaysPlay = 0;
    std::int64_t nDaysInRow = 0;
    std::int64_t secToNextBonus = 0;
    nlohmann::json toRedeem = nlohmann::json::object();
    nlohmann::json other = nlohmann::json::object();

    static LoginRecord New() { return {}; }
    std::int64_t getDaysInARow() const { return nDaysInRow; }
    // The first check starts the count and answers an empty bundle; a later day answers its reward (an
    // empty bundle when a broken streak pays nothing); the same day, or a time before the last counted day
    // (a clock stepped back), answers none and changes nothing.
    std::optional<nlohmann::json> Update(std::int64_t now, const LoginBonusRules& rules);
    // One more straight day and play day, with their bonuses.
    nlohmann::json Debug_AddStraightDay(const LoginBonusRules& rules);
    // One more play day, with its milestone bonus.
    nlohmann::json Debug_AddTotalPlayDay(const LoginBonusRules& rules);

    nlohmann::json toJson() const;
    // Copies the stored fields over this record's; absent or mistyped ones keep their value.
    void copyFrom(const nlohmann::json& stored);
};

} // namespace game
