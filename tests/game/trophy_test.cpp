/*
 * Exercises trophy rows from their conditions to their rewards. TrophySet::New builds a set from
 * JSON rows; check tests the conditions against a player and skill values and raises counts,
 * unlock raises a count directly, and receive turns a receivable row into a received one. decode
 * and CloneForSave carry that state in and out, with "d" for a received row and a number for a
 * count. Fake services collect log records and printed lines so that side effects can be compared.
 * Many expected figures rest on the default values of the fake player.
 */
#include "game/trophy.h"
#include "modelfakes.h"

#include <algorithm>
#include <gtest/gtest.h>

using game::TrophySet;
using gametest::clause;
using gametest::one;
using nlohmann::json;

namespace {

using FakePlayer = gametest::FakeTrophyPlayer;

// Karate 30 just meets the clause karate >= 30, and Boxing 12 stays below the 15 that the progress
// test asks for.
const game::SkillValues kSkills = {
    {"Boxing", 12}, {"KungFu", 0}, {"Wrestling", 0}, {"Jujutsu", 0}, {"Karate", 30}};

// Rows that the fallback finds: "done_row" received, "open_row" not.
TrophySet setWith(const json& condition, gametest::FakeServices* services = nullptr) {
    // With a target of 1 a single successful check makes the row receivable.
    json probe = {{"max", 1}};
    // A null condition leaves the key out altogether, which is a different input from an empty
    // list, though neither ever holds.
    if (!condition.is_null()) probe["condition"] = condition;
    const json rows = {{"probe", probe},
                       {"done_row", json::object()},
                       {"open_row", json::object()},
                       {"other_open", json::object()}};
    TrophySet set = TrophySet::New({rows}, {}, services);
    // The rows that are not named here keep count 0, so the two open rows stay open.
    set.decode({{"done_row", "d"}});
    return set;
}

// Reads the truth of a condition from the probe row. The row has no WhenAchieved, so check leaves
// it receivable instead of receiving it at once, which would clear the flag.
bool holds(const json& condition, const FakePlayer& player = {}) {
    TrophySet set = setWith(condition);
    set.check(player, kSkills);
    return set.getInfo("probe")->receivable;
}

} // namespace

// The outer list is an OR of groups and each group is an AND of clauses. Hence a list without
// groups is false while an empty group is true. A clause with an unknown operator does not make
// its group fail.
TEST(ConditionLanguage, OperatorsOperandsAndTheTruthRule) {
    // A number stands for itself and text is looked up as a name. Player and skill names ignore
    // letter case; a name found among the rows does not, so done_row is cleared but Done_Row is
    // not. The text "5" is a name without a value and differs from level 5, while two names
    // without values equal each other.
    const struct {
        const char* what;
        json condition;
        bool expected;
    } cases[] = {
        {"greater", one(clause("level", ">", 4)), true},
        {"not greater", one(clause("level", ">", 5)), false},
        {"greater or equal", one(clause("level", ">=", 5)), true},
        {"less", one(clause("level", "<", 6)), true},
        {"not less or equal", one(clause("level", "<=", 4)), false},
        {"equal", one(clause("level", "=", 5)), true},
        {"unequal", one(clause("level", "!=", 5)), false},
        {"numbers on both sides", one(clause(3, "<", 4)), true},
        {"an absent list", nullptr, false},
        {"a list without groups", json::array(), false},
        {"one empty group", json::array({json::array()}), true},
        {"only unknown operators", one({{"operator", "firsttime"}}), true},
        {"AND: one clause fails",
         json::array({json::array({clause("level", "=", 5), clause("dollar", "<", 10)})}), false},
        {"OR: the second group holds",
         json::array({one(clause("level", ">", 9))[0], one(clause("level", "=", 5))[0]}), true},
        {"names in any letter case", one(clause("LeVeL", "=", 5)), true},
        {"days in a row only at the streak", one(clause("DaysInARow", "=", 5)), true},
        {"days in a row one off", one(clause("DaysInARow", "=", 4)), false},
        {"a numeral in text is a name", one(clause("level", "=", "5")), false},
        {"a received row is cleared", one(clause("done_row", "=", "cleared")), true},
        {"an open row is not", one(clause("open_row", "=", "cleared")), false},
        {"true is no literal", one(clause("done_row", "=", "true")), false},
        {"the fallback keeps letter case", one(clause("Done_Row", "=", "cleared")), false},
        {"two absent values are equal", one(clause("open_row", "=", "other_open")), true},
        {"ordering a truth value", one(clause("done_row", ">", 0)), false},
        {"absent rank", one(clause("rank", "=", 1)), false},
        {"legendary gloves: srare and srare+ only", one(clause("LegendaryGloves", "=", 1)), true},
        {"wins of every type", one(clause("win", "=", 4)), true},
        {"street-fight fights", one(clause("sffought", "=", 5)), true},
        {"a type without entry", one(clause("lgwin", "=", 0)), true},
        {"whole hours of play", one(clause("playhour", "=", 1)), true},
        {"training hours of both sets", one(clause("traininghours", "=", 2)), true},
        {"friends and VIPs by status",
         json::array({json::array({clause("friends", "=", 3), clause("vip", "=", 1)})}), true},
        {"apprentices, businesses, audience",
         json::array({json::array({clause("apprentice", "=", 4), clause("business", "=", 2),
                                   clause("audience", "=", 120), clause("boughtaccessories", "=", 6)})}),
         true},
        {"a skill's trained value", one(clause("karate", ">=", 30)), true},
        {"no training equipment", one(clause("trainingequipment", "=", 0)), true},
    };
    // Each case builds its own set, so no count carries over to the next one.
    for (const auto& c : cases)
        EXPECT_EQ(holds(c.condition), c.expected) << c.what;
}

TEST(TrophySet, UnlockCountsToTheTargetOnceAndReceiveTakesOnlyAReceivableRowOnce) {
    gametest::FakeServices services;
    // The rows cover three ways to the target: manual only by unlock, triple by three checks, and
    // auto by one check that also receives it.
    const json rows = {{"manual", json::object()},
                       {"triple", {{"max", 3}, {"condition", one(clause("level", ">=", 1))}}},
                       {"auto",
                        {{"condition", one(clause("level", ">=", 1))},
                         {"WhenAchieved", "receive"},
                         {"WhenReceived", "queueMove"},
                         {"silent", "x"}}}};
    // The second argument names the rows that skills() counts once they are received.
    TrophySet set = TrophySet::New({rows}, {"auto"}, &services);
    std::vector<std::string> achieved;
    std::vector<std::pair<std::optional<std::string>, std::string>> received;
    const TrophySet::OnAchieved onAchieved = [&](const std::string& id) { achieved.push_back(id); };
    // The word is the row's WhenReceived value, which tells the caller what to do with the
    // received id.
    const TrophySet::OnReceived onReceived = [&](const auto& word, const std::string& id) {
        received.emplace_back(word, id);
    };

    FakePlayer player;
    set.check(player, kSkills, onAchieved, onReceived);
    // A row without a condition waits for unlock; a target of 3 gains one count per check.
    EXPECT_EQ(set.getInfo("manual")->got, 0);
    // The player has level 5, so level >= 1 holds at each check and adds one count, up to the
    // target.
    EXPECT_EQ(set.getInfo("triple")->got, 1);
    EXPECT_TRUE(set.getInfo("auto")->received);
    EXPECT_EQ(set.skills(), 1);
    EXPECT_EQ(received, (decltype(received){{"queueMove", "auto"}}));
    // These make four checks in all: the third brings triple to 3 and the fourth must leave it
    // there.
    set.check(player, kSkills, onAchieved, onReceived);
    set.check(player, kSkills, onAchieved, onReceived);
    set.check(player, kSkills, onAchieved, onReceived);
    EXPECT_EQ(set.getInfo("triple")->got, 3);
    EXPECT_TRUE(set.getInfo("triple")->receivable);
    // auto comes first because the first check achieves it, triple at the third. Later checks
    // report neither again.
    EXPECT_EQ(achieved, (std::vector<std::string>{"auto", "triple"}));

    // A locked row cannot be received.
    EXPECT_FALSE(set.receive("manual", onReceived));
    // Without a max one unlock reaches the target. No callback is passed, so the achieved list
    // stays as it is, but the log still gets its record.
    set.unlock("manual");
    ASSERT_TRUE(set.getInfo("manual")->receivable);
    const auto row = set.receive("manual", onReceived);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->received);
    EXPECT_FALSE(row->receivable);
    // Once received, never again: no callback, no record.
    EXPECT_FALSE(set.receive("manual", onReceived));
    // Unlocking a received row must not raise its count, or the row could become receivable a
    // second time.
    set.unlock("manual");
    EXPECT_EQ(set.getInfo("manual")->got, 1);
    // One entry is from auto during check and one from manual.
    EXPECT_EQ(received.size(), 2u);
    // An unknown id gives an empty result, and the callback may be left out.
    EXPECT_FALSE(set.receive("nothing"));

    // The silent row writes nothing; the others one record per step.
    const auto challenges = services.logsOf("challenge");
    // triple has no received record because nothing receives it; auto is silent and is missing
    // from both steps.
    EXPECT_EQ(challenges, (std::vector<json>{{{"varchar:etype", "achieved"}, {"text:chl_id", "triple"}},
                                             {{"varchar:etype", "achieved"}, {"text:chl_id", "manual"}},
                                             {{"varchar:etype", "received"}, {"text:chl_id", "manual"}}}));
    const auto& records = services.logged.records;
    EXPECT_EQ(std::count_if(records.begin(), records.end(), [](const auto& r) { return r.withScene; }), 3);
}

TEST(TrophySet, SavedFormRoundTrip) {
    gametest::FakeServices services;
    const json rows = {{"tro_02", json::object()},
                       {"tro_03", json::object()},
                       {"box_01", {{"condition", one(clause("boxing", ">=", 15))}}},
                       {"big", {{"max", 2}}}};
    TrophySet set = TrophySet::New({rows}, {"box_01"}, &services);
    // Rows still untouched are saved too, with 0.
    EXPECT_EQ(set.CloneForSave(), (json{{"tro_02", 0}, {"tro_03", 0}, {"box_01", 0}, {"big", 0}}));
    set.unlock("tro_02");
    set.receive("tro_02");
    set.unlock("tro_03");
    // Receiving replaces the count by "d", while tro_03 is unlocked but not received and keeps its
    // 1.
    EXPECT_EQ(set.CloneForSave(), (json{{"tro_02", "d"}, {"tro_03", 1}, {"box_01", 0}, {"big", 0}}));

    // The steps above wrote records of their own. Clearing them leaves only what decode causes.
    services.logged.records.clear();
    services.printed.clear();
    TrophySet loaded = TrophySet::New({rows}, {"box_01"}, &services);
    // The saved data holds a count above its target, 5 against 2, and an id that has no row.
    loaded.decode({{"tro_02", "d"}, {"tro_03", 1}, {"box_01", "d"}, {"big", 5}, {"gone", 1}});
    EXPECT_TRUE(loaded.getInfo("tro_02")->received);
    EXPECT_TRUE(loaded.getInfo("tro_03")->receivable);
    EXPECT_EQ(loaded.getInfo("big")->got, 5); // above the target, unchanged
    EXPECT_TRUE(loaded.getInfo("big")->receivable);
    // A restored skill counts at once, without a check of its condition: boxing is never compared
    // with 15 here.
    EXPECT_EQ(loaded.skills(), 1);
    // Restoring is not achieving, so nothing is logged; the unknown id is only printed.
    EXPECT_TRUE(services.logged.records.empty());
    EXPECT_EQ(services.printed, (std::vector<std::string>{"Warning trophy ID gone is missing."}));
    loaded.decode(nullptr); // none counts as empty
    // decode leaves rows alone that its input does not name, so empty input does not reset the
    // set.
    EXPECT_TRUE(loaded.getInfo("tro_02")->received);
}

TEST(TrophySet, RewardsAndProgress) {
    const json rows = {{"box_01",
                        {{"reward", {{{"operator", "="}, {"operand", {"move", "Boxing_Special_01"}}}}},
                         {"condition", json::array({json::array({clause("boxing", ">=", 15),
                                                                 {{"operator", "firsttime"}},
                                                                 clause("level", "!=", 3)}),
                                                    json::array({clause("restored", "=", "cleared")})})}}},
                       {"tro_02",
                        {{"reward",
                          {{{"operator", "="}, {"operand", {"spiritDrink", 2}}},
                           {{"operator", "*"}, {"operand", {"dollar", 1.5}}},
                           {{"operator", "="}, {"operand", {"spiritDrink", 1}}}}}}},
                       {"restored", json::object()}};
    TrophySet set = TrophySet::New({rows});
    EXPECT_EQ(set.getReward("box_01"), (json{{"move", "Boxing_Special_01"}}));
    // The operator = stores the value under its name, so the later spiritDrink 1 replaces the 2.
    // The operator * stores under the name with _multiplier added, which keeps a factor apart from
    // an amount.
    EXPECT_EQ(set.getReward("tro_02"), (json{{"spiritDrink", 1}, {"dollar_multiplier", 1.5}}));
    // A row without a reward gives an empty object, an unknown id gives no value.
    EXPECT_EQ(set.getReward("restored"), json::object());
    EXPECT_FALSE(set.getReward("none"));

    set.decode({{"restored", "d"}});
    const auto progress = set.getProgress(FakePlayer{}, kSkills, "box_01");
    // The result is nested like the condition, one list per group, so the caller can still tell OR
    // from AND.
    ASSERT_EQ(progress.size(), 2u);
    ASSERT_EQ(progress[0].size(), 2u); // the clause with another operator gives no item
    // The condition part repeats the operands as written; the progress part holds their values,
    // here 12 from the skill values against 15.
    EXPECT_EQ(progress[0][0].toJson(),
              (json{{"condition", {{"operand1", "boxing"}, {"operator", ">="}, {"operand2", 15}}},
                    {"progress", {{"operand1", 12}, {"operand2", 15}}}}));
    // Progress spells two operators differently from the condition: != becomes ~= and = becomes
    // ==.
    EXPECT_EQ(progress[0][1].op, "~=");
    // A row restored as received has count 0: completed for the check, not for the progress.
    EXPECT_EQ(progress[1][0].op, "==");
    EXPECT_EQ(progress[1][0].toJson()["progress"], (json{{"operand1", false}, {"operand2", true}}));
    // A row without a condition and an unknown id both give an empty list, so the caller cannot
    // tell them apart.
    EXPECT_TRUE(set.getProgress(FakePlayer{}, kSkills, "tro_02").empty());
    EXPECT_TRUE(set.getProgress(FakePlayer{}, kSkills, "none").empty());
}
