/*
 * Pins the arithmetic and turn order of a battle by scripting its random draws. A drawn blow takes
 * two steps: attack picks a skill, then a stance, and gathers the points of both sides; damage
 * turns that into hit points, a combo and a change of turn. Tests push draws in that same order,
 * or hand damage an attack built by hand when only the formula matters. Draws that are not
 * scripted come out as 0.5.
 */
#include "battle/battlesystem.h"
#include "battlefixture.h"

#include <gtest/gtest.h>

using namespace battle;
using battletest::ScriptedRandom;

namespace {

struct Rules {
    // Must stay above the rules: members are built in declaration order, and the rules receive
    // this object in their constructor.
    ScriptedRandom random;
    BattleSystem rules;
    Rules(game::FightParameters player, game::FightParameters enemy,
          nlohmann::json skills = battletest::allSkills(), Positions positions = battletest::bothStances(),
          lib::Console console = {})
        : rules(std::move(player), std::move(enemy), std::move(skills), positions,
                battletest::shippedGameValues(), random, std::move(console)) {
        // Fixes the first turn before a test pushes its draws, so the first scripted value goes to
        // the choice of skill.
        rules.reset(Side::Player);
    }
};

TEST(BattleRules, TheWorkedExample) {
    Rules r(battletest::fighter({{"Boxing", 100}, {"KungFu", 40}, {"Wrestling", 20}},
                                {{"Standing Strength", 60}}),
            battletest::fighter({{"Boxing", 80}}, {{"Defense", 50}}));
    r.random.push(0);   // the first band: Boxing
    r.random.push(0.5); // Boxing always stands
    auto attack = r.rules.attack();
    EXPECT_EQ(attack.skill, "Boxing");
    EXPECT_EQ(attack.strength, "Standing Strength");
    // Boxing counts in full and the other allowed skills at 0.075: 100 + 0.075 * (40 + 20) =
    // 104.5.
    EXPECT_DOUBLE_EQ(attack.skillsPoint, 104.5);
    attack.timingMultiplier = 1.1;
    const auto blow = r.rules.damage(attack);
    // The numbers fit 104.5 * 1.1 = 114.95 points times a rate of (60 + 0.8 * 100) / (50 + 0.8 *
    // 80) = 140 / 114, about 141.17 in all. Against the skill of 100 that is a ratio of 1.41,
    // hence a combo of 1.
    EXPECT_EQ(blow.damage, 141);
    EXPECT_EQ(blow.combo, 1);
    EXPECT_EQ(blow.nEffect, 1);
    EXPECT_EQ(r.rules.GetTurn(), Side::Enemy);
}

// The pairs of draws sit on either side of each skill's limit: Karate still stands at 0.72 and
// goes to the ground at 0.73. Boxing stands even at 0.999 and Wrestling goes down even at 0,
// unless the only stance allowed is the other one, which then overrides the odds.
TEST(BattleRules, TheStanceFollowsTheSkillsOddsOrTheOnlyStanceAllowed) {
    struct Case {
        const char* skill;
        double draw;
        Positions allowed;
        const char* stance;
    } cases[] = {
        {"Boxing", 0.999, {true, true}, "Standing Strength"},
        {"Wrestling", 0, {true, true}, "Ground Strength"},
        {"Karate", 0.72, {true, true}, "Standing Strength"},
        {"Karate", 0.73, {true, true}, "Ground Strength"},
        {"Jujutsu", 0.27, {true, true}, "Standing Strength"},
        {"Jujutsu", 0.28, {true, true}, "Ground Strength"},
        {"KungFu", 0.49, {true, true}, "Standing Strength"},
        {"KungFu", 0.5, {true, true}, "Ground Strength"},
        {"Boxing", 0, {false, true}, "Ground Strength"},
        {"Wrestling", 0.9, {true, false}, "Standing Strength"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.skill) + " " + std::to_string(c.draw));
        Rules r(battletest::fighter({{c.skill, 50}}, {}), battletest::fighter({{c.skill, 50}}, {}),
                {{c.skill, true}}, c.allowed);
        // With a single skill allowed this draw cannot change the skill, but it must be there, or
        // the stance draw would be spent on the skill.
        r.random.push(0.1);
        r.random.push(c.draw);
        EXPECT_EQ(r.rules.attack().strength, c.stance);
    }
}

TEST(BattleRules, NoStanceAllowedFightsInBothAndSaysSo) {
    // Declared before the rules because the console writes into it by reference.
    std::vector<std::string> lines;
    Rules r(battletest::fighter({{"Wrestling", 50}}, {}), battletest::fighter({{"Wrestling", 50}}, {}),
            {{"Wrestling", true}}, {}, lib::Console([&](std::string_view l) { lines.emplace_back(l); }));
    EXPECT_EQ(r.rules.attack().strength, "Ground Strength");
    EXPECT_EQ(lines, std::vector<std::string>{"Allowed Position is not set!!!"});
}

// The cumulative bands of the draw table, by skill name.
std::vector<std::pair<std::string, double>> bands(const BattleSystem& rules) {
    std::vector<std::pair<std::string, double>> out;
    for (const auto& b : rules.drawTable())
        out.emplace_back(game::FightingSkills[static_cast<std::size_t>(b.skill)], b.probability);
    return out;
}

TEST(BattleRules, BandsAreTheMeanOfBothSidesSharesAndSkillsNotAllowedCountNothing) {
    // Within the allowed skills the player's shares are Boxing 0.75 and KungFu 0.25, the
    // opponent's Boxing 0.25 and Wrestling 0.75. Their means are 0.5, 0.125 and 0.375, which add
    // up to the limits 0.5, 0.625 and 1. Karate's 99 points are left out of the shares as well as
    // the table.
    Rules r(battletest::fighter({{"Boxing", 30}, {"KungFu", 10}, {"Karate", 99}}, {}),
            battletest::fighter({{"Boxing", 10}, {"Wrestling", 30}, {"Karate", 99}}, {}),
            {{"Boxing", true}, {"KungFu", true}, {"Wrestling", true}, {"Karate", false}});
    const auto table = bands(r.rules);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].first, "Boxing");
    EXPECT_DOUBLE_EQ(table[0].second, 0.5);
    EXPECT_DOUBLE_EQ(table[1].second, 0.625);
    EXPECT_DOUBLE_EQ(table[2].second, 1);
    // A side may draw a skill it has nothing in: only the other side's points and its strength count.
    r.random.push(0.7); // Wrestling
    r.random.push(0.5);
    const auto attack = r.rules.attack();
    EXPECT_EQ(attack.skill, "Wrestling");
    EXPECT_EQ(attack.attackerFightingSkill, 0);
    // The 40 is the player's Boxing 30 plus KungFu 10; Karate is not allowed, so it adds nothing
    // here either.
    EXPECT_DOUBLE_EQ(attack.skillsPoint, 0.075 * 40);
}

TEST(BattleRules, ASideWithNothingInTheAllowedSkillsLeavesTheBandsToTheOther) {
    // The player has nothing: the opponent's shares decide alone.
    Rules one(battletest::fighter({}, {}), battletest::fighter({{"Boxing", 10}, {"Karate", 30}}, {}));
    auto table = bands(one.rules);
    ASSERT_EQ(table.size(), 5u);
    EXPECT_DOUBLE_EQ(table[0].second, 0.25);
    // Skills that neither side has keep their entry with a band of no width, so the running sum
    // stays at 0.25 until Karate takes the remaining 0.75.
    EXPECT_DOUBLE_EQ(table[3].second, 0.25);
    EXPECT_DOUBLE_EQ(table[4].second, 1);
    // Nobody has anything: every allowed skill is as likely, and blows still do their minimum.
    Rules none(battletest::fighter({}, {}), battletest::fighter({}, {}),
               {{"KungFu", true}, {"Jujutsu", true}});
    table = bands(none.rules);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_DOUBLE_EQ(table[0].second, 0.5);
    EXPECT_DOUBLE_EQ(table[1].second, 1);
    none.random.push(0.9);
    auto attack = none.rules.attack();
    EXPECT_EQ(attack.skill, "Jujutsu");
    EXPECT_EQ(none.rules.damage(attack).damage, 1);
}

// Makes an attack without drawing it, so damage can be tested on exact numbers. The level minimum
// keeps its default unless the caller sets it.
AttackInfo blow(double skill, double strength, double defSkill, double defense, double points,
                double timing = 1) {
    AttackInfo a;
    a.skill = "Boxing";
    a.attackerFightingSkill = skill;
    a.attackerStrength = strength;
    a.attackeeFightingSkill = defSkill;
    a.attackeeDefense = defense;
    a.skillsPoint = points;
    a.timingMultiplier = timing;
    return a;
}

TEST(BattleRules, TheRateStaysInItsBoundsAndDivisionsByZeroHaveAnAnswer) {
    Rules r(battletest::fighter({}, {}), battletest::fighter({}, {}));
    struct Case {
        const char* name;
        AttackInfo attack;
        std::int64_t damage;
    } cases[] = {
        {"far stronger: 1.65", blow(500, 500, 1, 1, 100), 165},
        {"far weaker: 0.5", blow(1, 1, 500, 500, 100), 50},
        {"nothing to defend with: 1.65", blow(10, 10, 0, 0, 100), 165},
        {"nothing against nothing: 1", blow(0, 0, 0, 0, 100), 100},
        {"a weak blow does 1", blow(1, 1, 500, 500, 0.5), 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.rules.damage(c.attack).damage, c.damage);
    }
    // 1 point at the lowest rate of 0.5 would be 0.5 damage; the minimum is applied after the rate
    // and lifts it to 4.
    auto floor = blow(1, 1, 500, 500, 1);
    floor.minimumDamage = 4; // level 35
    EXPECT_EQ(r.rules.damage(floor).damage, 4);
}

TEST(BattleRules, TheLevelMinimumIsTheCeilingOfATenthOfTheLevel) {
    // 10 and 11 straddle a step: 1.0 stays 1, while 1.1 goes up to 2. The enemy stays at level 10,
    // so the minimum must come from the attacker's level.
    for (auto [level, minimum] : {std::pair{1, 1}, {10, 1}, {11, 2}, {35, 4}, {100, 10}}) {
        Rules r(battletest::fighter({{"Boxing", 1}}, {}, level), battletest::fighter({{"Boxing", 1}}, {}));
        EXPECT_EQ(r.rules.attack().minimumDamage, minimum) << level;
    }
}

TEST(BattleRules, TheComboOfADrawnBlowFollowsItsRatioAndUnboundedWithoutSkill) {
    Rules r(battletest::fighter({}, {}), battletest::fighter({}, {}));
    // 105 damage over the skill gives ratios of 1.05, 1.75, 2.625 and 3.5 for combos 1 to 4. A
    // skill of 0 has no ratio and takes the highest of these combos.
    for (auto [skill, combo] : {std::pair{100.0, 1}, {60.0, 2}, {40.0, 3}, {30.0, 4}, {0.0, 4}}) {
        // An even rate: 105 damage against the attacker's skill.
        const auto d = r.rules.damage(blow(skill, 50, 0, 50 + 0.8 * skill, 105));
        EXPECT_EQ(d.damage, 105);
        EXPECT_EQ(d.combo, combo) << skill;
    }
}

TEST(BattleRules, SpecialsCountTheirMultiplierOrDealTheirConstant) {
    Rules r(battletest::fighter({{"Boxing", 100}, {"KungFu", 40}}, {{"Standing Strength", 60}}, 35),
            battletest::fighter({{"Boxing", 80}}, {{"Defense", 50}}));
    SpecialMove skillMove{"Boxing_Special_05", "Boxing", "Standing", "box_spe_05", 14, 5,
                          std::nullopt,        "",       ""};
    auto a = r.rules.attack(&skillMove);
    EXPECT_TRUE(a.special);
    EXPECT_EQ(a.move, "box_spe_05");
    // A multiplier of 14 counts the move's own skill 14 times: once in the normal points and 13
    // times more. The other skills still add their 0.075 only once, giving 1403.
    EXPECT_DOUBLE_EQ(a.skillsPoint, 100 + 0.075 * 40 + 13 * 100);
    // The combo is the move's own 5, not one worked out from the damage ratio.
    EXPECT_EQ(r.rules.damage(a).combo, 5);

    SpecialMove fixed{"Default_Special_02", "No Skill", "Ground", "box_spe_00", 0, 2, 50.0, "", ""};
    r.rules.SetPlayerTurn(false);
    a = r.rules.attack(&fixed);
    EXPECT_EQ(a.attacker, Side::Player) << "a special is the player's whatever the turn";
    EXPECT_EQ(a.strength, "Ground Strength");
    EXPECT_FALSE(a.attackerFightingSkill);
    // A constant move skips the rate but not the timing: 50 * 1.2 = 60. At 0.01 it would be 0.5,
    // so the level 35 minimum of 4 takes over.
    a.timingMultiplier = 1.2;
    auto d = r.rules.damage(a);
    EXPECT_EQ(d.damage, 60);
    EXPECT_EQ(d.combo, 2);
    EXPECT_FALSE(d.nEffect);
    a.timingMultiplier = 0.01;
    EXPECT_EQ(r.rules.damage(a).damage, 4) << "never below the level minimum";
}

TEST(BattleRules, TheTurnAlternatesOnlyWithDamageAndResetDecidesTheFirst) {
    Rules r(battletest::fighter({{"Boxing", 10}}, {}), battletest::fighter({{"Boxing", 10}}, {}));
    EXPECT_EQ(r.rules.attack().attacker, Side::Player);
    // Asking for a second attack without dealing the first leaves the turn where it was.
    EXPECT_EQ(r.rules.attack().attacker, Side::Player);
    r.rules.damage(r.rules.attack());
    EXPECT_EQ(r.rules.GetTurn(), Side::Enemy);
    r.rules.reset(Side::Enemy);
    EXPECT_EQ(r.rules.GetTurn(), Side::Enemy);
    // The attacks above ran on the fallback value, so the queue is empty and this draw reaches
    // reset. Below 0.5 the player starts, from 0.5 on the enemy.
    r.random.push(0.49);
    r.rules.reset();
    EXPECT_EQ(r.rules.GetTurn(), Side::Player);
    r.random.push(0.5);
    r.rules.reset();
    EXPECT_EQ(r.rules.GetTurn(), Side::Enemy);
}

} // namespace
