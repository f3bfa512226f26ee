/*
 * Tests the daily login bonus: a record counts play days and straight days, two rule functions
 * turn those counts into bonus infos, and a last step merges the infos into one reward. The first
 * test drives the whole path through Update on a single record, so its steps depend on their
 * order. The others call the rule functions directly, with values loaded from the data folder and
 * then altered in memory.
 */
#include "game/login.h"
#include "support/harness.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using game::LoginRecord;
using nlohmann::json;
constexpr std::int64_t kDay = LoginRecord::kDay;
// Divides evenly by 86,400 seconds, so the step offsets count from a UTC midnight.
constexpr std::int64_t kStart = 1'767'225'600;

// A missing or unreadable file makes parse throw, which fails the test instead of running it on
// empty rules.
json shippedValues() {
    return json::parse(std::ifstream(support::sourceDir() / "data" / "gamevalues.json"));
}

struct Rules {
    json values = shippedValues();
    double draw = 0;
    std::int64_t level = 1;
    // The draw function captures this and reads draw when it is called, so the result must not
    // outlive the Rules object.
    game::LoginBonusRules get() const {
        return {values, level, [this] { return draw; }};
    }
};

// The reward must hold _info.bonusInfo: reading a missing key of a const json is undefined. An
// empty bundle is therefore compared separately by the caller.
json reasons(const json& reward) {
    json out = json::array();
    for (const auto& info : reward["_info"]["bonusInfo"])
        out.push_back(info["reason"]);
    return out;
}

// Days walked on one record: the answer of each check, and the counts after it.
TEST(LoginRecord, CountsStraightAndPlayDaysAcrossGapsAndClockSteps) {
    struct Step {
        const char* what;
        std::int64_t at;
        std::optional<json> reasons; // none: the check answers none
        std::int64_t play, inRow;
    };
    const Step steps[] = {
        {"first check", 0, json::array(), 0, 0},
        {"same day", 3600, std::nullopt, 0, 0},
        {"next day", kDay + 10, json{"straight day"}, 1, 1},
        {"day after", 2 * kDay, json{"straight days"}, 2, 2},
        {"a day missed: total day 3 pays, the streak breaks", 4 * kDay, json{"total days"}, 3, 0},
        {"the streak starts again", 5 * kDay + 5, json{"straight day"}, 4, 1},
        // A clock correction of a minute at midnight: the time lies before the day last counted.
        {"clock stepped back", 5 * kDay - 60, std::nullopt, 4, 1},
        {"before the first check", -kDay - 1, std::nullopt, 4, 1},
        {"three days away: one play day", 9 * kDay, json::array(), 5, 0},
    };
    Rules rules;
    LoginRecord login;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        const auto answer = login.Update(kStart + s.at, rules.get());
        ASSERT_EQ(answer.has_value(), s.reasons.has_value());
        // No answer means no new day was counted. An empty object means a day was counted but had
        // nothing to pay, as on day 9.
        if (answer && s.reasons->empty()) {
            EXPECT_EQ(*answer, json::object()) << "an empty bundle";
        } else if (answer) {
            EXPECT_EQ(reasons(*answer), *s.reasons);
        }
        EXPECT_EQ(login.nDaysPlay, s.play);
        EXPECT_EQ(login.nDaysInRow, s.inRow);
    }
    // The day number runs from the first check, and a check exactly on a day boundary leaves a
    // full day to wait.
    EXPECT_EQ(login.lastDay, 9);
    EXPECT_EQ(login.secToNextBonus, kDay);
}

TEST(LoginRecord, StraightRowsCycleAndDollarsFollowTheLevel) {
    Rules rules;
    rules.level = 12;
    const auto first = game::straightDaysBonus(1, rules.get());
    ASSERT_TRUE(first);
    // The row's amount is multiplied by the level: 6000 at level 12 is 500 a level, and the 100
    // set below gives 1200.
    EXPECT_EQ(*first, json({{"reason", "straight day"}, {"type", "dollar"}, {"amount", 6000}, {"days", 1}}));
    EXPECT_EQ(game::straightDaysBonus(8, rules.get()), first) << "seven rows: day 8 is day 1 again";
    EXPECT_EQ((*game::straightDaysBonus(7, rules.get()))["days"], 7);
    EXPECT_TRUE(game::straightDaysBonus(7, rules.get())->contains("gloveBonusInfo"));
    rules.values["DailyBonus_StraightBonusInfo"][0]["amount"] = 100;
    EXPECT_EQ((*game::straightDaysBonus(1, rules.get()))["amount"], 1200);
    // A drink row draws one of the four drinks.
    for (const auto& [draw, drink] :
         {std::pair{0.0, "energyDrink"}, {0.3, "spiritDrink"}, {0.6, "staminaDrink"}, {0.99, "rageDrink"}}) {
        rules.draw = draw;
        EXPECT_EQ((*game::straightDaysBonus(3, rules.get()))["type"], drink);
    }
    rules.values.erase("DailyBonus_StraightBonusInfo");
    EXPECT_FALSE(game::straightDaysBonus(1, rules.get()));
}

TEST(LoginRecord, TheRepeatingMaxRowGoesBeforeTheDayRows) {
    Rules rules;
    // This row collides with the repeating one on day 40, where 10 gold, not 1 dollar, must come
    // out. A null amount in the cases means no bonus.
    rules.values["DailyBonus_DaysBonusInfo"].push_back({{"days", 40}, {"type", "dollar"}, {"amount", 1}});
    const std::pair<std::int64_t, json> cases[] = {
        {3, 2}, {21, 10}, {29, json()}, {30, 10}, {31, json()}, {40, 10}, {50, 10}, {0, json()},
    };
    for (const auto& [day, gold] : cases) {
        SCOPED_TRACE(day);
        const auto bonus = game::totalDaysBonus(day, rules.get());
        ASSERT_EQ(bonus.has_value(), !gold.is_null());
        if (!bonus) continue;
        EXPECT_EQ(*bonus,
                  json({{"reason", "total days"}, {"type", "gold"}, {"amount", gold}, {"days", day}}));
    }
}

TEST(LoginRecord, OneRewardShowsEveryInfoAndBooksTheLaterAmountOfAType) {
    const json infos = {
        {{"reason", "total days"}, {"type", "gold"}, {"amount", 5}, {"days", 7}},
        {{"reason", "straight days"}, {"type", "gold"}, {"amount", 2}, {"days", 5}},
        {{"reason", "straight days"}, {"type", "glove"}, {"amount", 1}, {"gloveBonusInfo", {{{"rare", 1}}}}}};
    const json reward = game::bonusInfoToReward(infos, 5, 7);
    // The later 2 replaces the 5 and is not added to it, though both infos stay listed.
    EXPECT_EQ(reward["gold"], 2);
    EXPECT_EQ(reward["glove"], json({{{"rare", 1}}}));
    EXPECT_EQ(reward["_info"], json({{"bonusInfo", infos}, {"nDaysInRow", 5}, {"nDaysPlay", 7}}));
}

} // namespace
