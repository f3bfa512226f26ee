/*
 * Works out which daily login rewards a check earns and keeps the counters behind them. Update
 * turns the time since the first check into a day number, compares it with the last counted day
 * and raises the play-day count and the streak. Those counts select rows through totalDaysBonus
 * and straightDaysBonus, and bonusInfoToReward folds the rows found into one bundle.
 */
#include "game/login.h"

#include "game/jsonfields.h"
#include "lib/util.h"

#include <array>

namespace game {

namespace jf = jsonfields;
using nlohmann::json;

namespace {

constexpr std::array<const char*, 4> kBonusDrinks = {"energyDrink", "spiritDrink", "staminaDrink",
                                                     "rageDrink"};

const json& rows(const LoginBonusRules& rules, const char* key) {
    static const json kNone = json::array();
    const json* table = jf::find(rules.gameValues, key);
    return table && table->is_array() ? *table : kNone;
}

} // namespace

std::optional<json> straightDaysBonus(std::int64_t n, const LoginBonusRules& rules) {
    const json& cycle = rows(rules, "DailyBonus_StraightBonusInfo");
    if (n < 1 || cycle.empty()) return std::nullopt;
    const auto count = static_cast<std::int64_t>(cycle.size());
    // Days count from 1 but remainders from 0, so a remainder of 0 means the last row. With 7
    // rows, day 7 takes position 7 and day 8 position 1.
    std::int64_t position = n % count;
    if (position == 0) position = count;
    const json& row = cycle[static_cast<std::size_t>(position - 1)];
    std::string type = jf::text(row, "type").value_or("");
    json amount = jf::member(row, "amount");
    if (type == "drink") {
        // A fraction of 0.6 gives 0.6 * 4 = 2.4, so index 2, staminaDrink. Without a random source
        // the first drink is taken; the min keeps a fraction of 1 inside the array.
        const double r = rules.randomFraction ? rules.randomFraction() : 0;
        type = kBonusDrinks[std::min<std::size_t>(static_cast<std::size_t>(r * kBonusDrinks.size()),
                                                  kBonusDrinks.size() - 1)];
    } else if (type == "dollar") {
        // Dollar rows grow with the level, taken as at least 1: level 3 and amount 2.5 give 7.5,
        // floored to 7.
        amount = jf::floorToInt(static_cast<double>(std::max<std::int64_t>(rules.level, 1)) *
                                jf::numberOr(row, "amount", 0));
    }
    json info = {{"reason", position == 1 ? "straight day" : "straight days"},
                 {"type", type},
                 {"amount", amount},
                 {"days", position}};
    if (type == "glove") info["gloveBonusInfo"] = jf::member(row, "gloveBonusInfo");
    return info;
}

std::optional<json> totalDaysBonus(std::int64_t n, const LoginBonusRules& rules) {
    if (n < 1) return std::nullopt;
    auto info = [](const json& row, std::int64_t days) {
        return json{{"reason", "total days"},
                    {"type", jf::member(row, "type")},
                    {"amount", jf::member(row, "amount")},
                    {"days", days}};
    };
    const json& max = jf::member(rules.gameValues, "DailyBonus_DaysBonusMaxInfo");
    const auto from = jf::integer(max, "days");
    const auto each = jf::integer(max, "each");
    // With from 30 and each 10, days 30, 40 and 50 match here. Requiring a positive step also
    // keeps the remainder from dividing by zero.
    if (from && each && *each > 0 && n >= *from && (n - *from) % *each == 0) return info(max, n);
    for (const json& row : rows(rules, "DailyBonus_DaysBonusInfo"))
        if (jf::integer(row, "days") == n) return info(row, n);
    return std::nullopt;
}

json bonusInfoToReward(const json& infos, std::int64_t daysInRow, std::int64_t daysPlay) {
    json reward = json::object();
    for (const json& info : infos) {
        const std::string type = jf::text(info, "type").value_or("");
        if (type == "glove")
            reward["glove"] = jf::member(info, "gloveBonusInfo");
        else if (!type.empty())
            reward[type] = jf::member(info, "amount");
    }
    reward["_info"] = {{"bonusInfo", infos}, {"nDaysInRow", daysInRow}, {"nDaysPlay", daysPlay}};
    return reward;
}

std::optional<json> LoginRecord::Update(std::int64_t now, const LoginBonusRules& rules) {
    const bool first = firstTime <= 0;
    if (first) {
        firstTime = now;
        // Puts the first check on the last counted day, so it pays nothing and nDaysPlay stays as
        // it was; counting begins with the next day.
        lastDay = 0;
    }
    const std::int64_t elapsed = now - firstTime;
    // Days run from firstTime, not from midnight. Rounding down matters for a time before it: an
    // elapsed -1 gives day -1, where plain division would give 0.
    const std::int64_t day = lib::floorDiv(elapsed, kDay);
    // A clock stepped back past midnight is no new day: the streak and the count stay as they are.
    if (day < lastDay) return std::nullopt;
    // An elapsed 90000 is day 1 with 3600 seconds gone, leaving 82800. A repeated check on the
    // same day refreshes this too.
    secToNextBonus = kDay - (elapsed - day * kDay);
    if (day == lastDay) return first ? std::optional<json>(json::object()) : std::nullopt;
    ++nDaysPlay;
    json infos = json::array();
    if (auto total = totalDaysBonus(nDaysPlay, rules)) infos.push_back(std::move(*total));
    // Must be worked out before lastDay is overwritten. The milestone is already collected above,
    // so a broken streak does not lose it.
    const bool inRow = day == lastDay + 1;
    lastDay = day;
    if (!inRow) {
        nDaysInRow = 0;
        return infos.empty() ? json::object() : bonusInfoToReward(infos, 0, nDaysPlay);
    }
    ++nDaysInRow;
    if (auto straight = straightDaysBonus(nDaysInRow, rules)) infos.push_back(std::move(*straight));
    return bonusInfoToReward(infos, nDaysInRow, nDaysPlay);
}

// Leaves firstTime and lastDay alone, so the next real check is still judged by the clock.
json LoginRecord::Debug_AddStraightDay(const LoginBonusRules& rules) {
    ++nDaysInRow;
    ++nDaysPlay;
    json infos = json::array();
    if (auto total = totalDaysBonus(nDaysPlay, rules)) infos.push_back(std::move(*total));
    if (auto straight = straightDaysBonus(nDaysInRow, rules)) infos.push_back(std::move(*straight));
    return bonusInfoToReward(infos, nDaysInRow, nDaysPlay);
}

json LoginRecord::Debug_AddTotalPlayDay(const LoginBonusRules& rules) {
    ++nDaysPlay;
    json infos = json::array();
    if (auto total = totalDaysBonus(nDaysPlay, rules)) infos.push_back(std::move(*total));
    return bonusInfoToReward(infos, nDaysInRow, nDaysPlay);
}

json LoginRecord::toJson() const {
    json j = other;
    j["firstTime"] = firstTime;
    j["lastDay"] = lastDay;
    j["nDaysPlay"] = nDaysPlay;
    j["nDaysInRow"] = nDaysInRow;
    j["secToNextBonus"] = secToNextBonus;
    j["toRedeem"] = toRedeem;
    return j;
}

void LoginRecord::copyFrom(const json& stored) {
    if (!stored.is_object()) return;
    firstTime = jf::integerOr(stored, "firstTime", firstTime);
    lastDay = jf::integerOr(stored, "lastDay", lastDay);
    nDaysPlay = jf::integerOr(stored, "nDaysPlay", nDaysPlay);
    nDaysInRow = jf::integerOr(stored, "nDaysInRow", nDaysInRow);
    secToNextBonus = jf::integerOr(stored, "secToNextBonus", secToNextBonus);
    if (auto it = stored.find("toRedeem"); it != stored.end() && it->is_object()) toRedeem = *it;
    // A new saved field needs its name in this list, besides its lines above and in toJson.
    jf::keepOtherKeys(other, stored,
                      {"firstTime", "lastDay", "nDaysPlay", "nDaysInRow", "secToNextBonus", "toRedeem"});
}

} // namespace game
