/*
 * Checks how the blow tables are loaded, looked up and turned into timed steps. Small tables built
 * in place pin the rules for splitting damage, carrying effects over, choosing a reaction and
 * refusing bad wind-ups; the last test then runs the shipped tables through the same lookups. A
 * row's key joins a skill and stance, or a special move's own name, with a suffix for its phase,
 * such as box_str_dmg for the normal reaction to a standing Boxing blow.
 */
#include "battle/damagepatterns.h"
#include "battlefixture.h"

#include <gtest/gtest.h>

using namespace battle;

namespace {

DamagePatterns table(const nlohmann::json& t) {
    return DamagePatterns(t);
}

// No percent leaves the key out altogether, which is a different input from a percent of 0. Keys
// in extra are merged last and win over the defaults.
nlohmann::json damageStep(std::optional<double> percent, nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json s = {{"kind", "damage"}, {"time", 0}};
    if (percent) s["percent"] = *percent;
    s.update(extra);
    return s;
}

DamageInfo drawn(std::int64_t damage, bool critical = false) {
    DamageInfo d;
    d.skill = "Boxing";
    d.strength = std::string(kStandingStrength);
    d.damage = damage;
    d.critical = critical;
    d.combo = 2;
    d.nEffect = 2;
    return d;
}

// Splits one normal standing Boxing blow over the given steps and keeps just the damage steps'
// shares, with an empty value where a step has none.
std::vector<std::optional<std::int64_t>> shares(const nlohmann::json& steps, std::int64_t damage) {
    auto patterns = table({{"box_str_dmg", steps}});
    std::vector<std::optional<std::int64_t>> out;
    for (const auto& s : patterns.damage(drawn(damage), false))
        if (s.kind == PatternStep::Kind::Damage) out.push_back(s.damage);
    return out;
}

// Percents are weights against their own sum and need not reach 100. Each share is rounded up and
// limited to what is left, so the shares add up to the blow: 60 % of 101 is 60.6, which becomes 61
// and leaves 40.
TEST(DamagePatterns, TheSplitCases) {
    using V = std::vector<std::optional<std::int64_t>>;
    EXPECT_EQ(shares({damageStep(50), damageStep(50)}, 1), (V{1, 0})) << "a later step may carry 0";
    EXPECT_EQ(shares({damageStep(60), damageStep(40)}, 101), (V{61, 40}));
    // Three equal weights of 10 are 3.33 each, rounded up to 4 and 4, with 2 left for the last
    // step.
    EXPECT_EQ(shares({damageStep(1), damageStep(1), damageStep(1)}, 10), (V{4, 4, 2}));
    EXPECT_EQ(shares({damageStep(std::nullopt), damageStep(0)}, 10), (V{std::nullopt, std::nullopt}))
        << "no share at all: the bar does not move";
    // The step without a percent has no weight, so 30 out of 30 gives the first step the whole
    // blow.
    EXPECT_EQ(shares({damageStep(30), damageStep(std::nullopt)}, 9), (V{9, std::nullopt}));
}

TEST(DamagePatterns, EffectsBoxesAndScalesCarryOverFromEarlierSteps) {
    auto patterns = table({{"box_str_dmg",
                            {damageStep(50, {{"effect", {"com_str_01", "shake_S"}},
                                             {"range1", {-40, -180}},
                                             {"range2", {-20, -100}},
                                             {"scale", 1.5}}),
                             damageStep(50), damageStep(0, {{"effect", "com_str_02"}})}}});
    const auto steps = patterns.damage(drawn(10, true), false);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[1].effects, (std::vector<std::string>{"com_str_01", "shake_S"}));
    EXPECT_TRUE(steps[1].effectList);
    ASSERT_TRUE(steps[1].range);
    // The two ranges are opposite corners. The box keeps their midpoint, (-40 - 20) / 2 = -30 and
    // (-180 - 100) / 2 = -140, and half the distance between them, 10 and 40.
    EXPECT_DOUBLE_EQ(steps[1].range->x, -30);
    EXPECT_DOUBLE_EQ(steps[1].range->y, -140);
    EXPECT_DOUBLE_EQ(steps[1].range->width, 10);
    EXPECT_DOUBLE_EQ(steps[1].range->height, 40);
    EXPECT_EQ(steps[1].scale, 1.5);
    // A step with its own effect replaces the inherited list and does not add to it.
    EXPECT_EQ(steps[2].effects, std::vector<std::string>{"com_str_02"});
    for (const auto& s : steps) {
        EXPECT_TRUE(s.critical);
        EXPECT_EQ(s.nEffect, 2);
        EXPECT_EQ(s.combo, 2);
    }
}

TEST(DamagePatterns, TheReactionByCriticalAndFinishingFallsBackToTheNormalOne) {
    // Spelled as an array because a brace list with one element may be taken as a copy of that
    // element. The rows have one, two and three steps, so the size of the result tells which row
    // was chosen.
    const nlohmann::json one = nlohmann::json::array({damageStep(100)});
    auto patterns = table({{"box_str_dmg", one},
                           {"box_str_cri", {damageStep(100), damageStep(0)}},
                           {"box_spe_03_dmg", {damageStep(100), damageStep(0), damageStep(0)}}});
    EXPECT_EQ(patterns.damage(drawn(5, true), false).size(), 2u);
    // The critical row of two steps is passed over as well: a missing finishing row does not lead
    // to the plain critical one.
    EXPECT_EQ(patterns.damage(drawn(5, true), true).size(), 1u) << "no _fin_cri: the normal reaction";
    EXPECT_EQ(patterns.damage(drawn(5), true).size(), 1u);
    auto special = drawn(5);
    special.special = true;
    special.move = "box_spe_03";
    EXPECT_EQ(patterns.damage(special, false).size(), 3u);
    // The move's own three-step row is not used for a finishing blow; the lookup goes to the
    // normal row of Boxing standing.
    EXPECT_EQ(patterns.damage(special, true).size(), 1u) << "the special's skill and stance";
}

TEST(DamagePatterns, StepsAreNormalisedAtLoad) {
    // The first step gives single values and the second gives pairs. A single distance or easing
    // applies to x alone, leaving y at 0 and linear.
    auto patterns = table({{"box_str_atk",
                            {{{"kind", "attacker"}, {"time", 5}, {"distance", 200}, {"easing", "inExpo"}},
                             {{"kind", "attackee"},
                              {"time", 0},
                              {"distance", {10, -20}},
                              {"easing", {"outQuad", "inQuad"}},
                              {"duration", 50},
                              {"stay", 30}}}}});
    AttackInfo a;
    a.skill = "Boxing";
    a.strength = std::string(kStandingStrength);
    const auto& steps = patterns.attack(a);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].dx, 200);
    EXPECT_EQ(steps[0].dy, 0);
    EXPECT_EQ(steps[0].easeX, "inExpo");
    EXPECT_EQ(steps[0].easeY, "linear");
    EXPECT_EQ(steps[1].dy, -20);
    EXPECT_EQ(steps[1].easeY, "inQuad");
    // The length is the latest end, not the sum of the steps: the second ends at 0 + 50 + 30 = 80,
    // the first starts at 5.
    EXPECT_EQ(timelineLength(steps), 80);
}

// The two damage steps mark where the window for the player's tap opens and closes; the attacker
// step sets how long the whole wind-up lasts.
nlohmann::json windUp(double begin, double end, double length) {
    return {{{"kind", "attacker"}, {"time", 0}, {"duration", length}},
            {{"kind", "damage"}, {"time", begin}, {"effect", "beginTouch"}},
            {{"kind", "damage"}, {"time", end}, {"effect", "endTouch"}}};
}

TEST(DamagePatterns, AWindUpWithoutAFairWindowIsRefusedAndCountsAsMissing) {
    // The first row is good. The second has a window of only 140, the third closes at 1300 after
    // the wind-up has ended at 1200, and the fourth has no marks, which makes the three faults.
    nlohmann::json table = {{"box_str_draw", windUp(100, 1100, 1200)},
                            {"box_gra_draw", windUp(100, 240, 1200)},
                            {"kar_str_draw", windUp(100, 1300, 1200)},
                            {"kar_gra_draw", {{{"kind", "attacker"}, {"time", 0}, {"duration", 500}}}}};
    const auto faults = DamagePatterns::validate(table);
    EXPECT_EQ(faults.size(), 3u);
    std::vector<std::string> printed;
    DamagePatterns patterns(table, 150, lib::Console([&](std::string_view l) { printed.emplace_back(l); }));
    EXPECT_TRUE(patterns.find("box_str_draw"));
    AttackInfo a;
    a.skill = "Boxing";
    a.strength = std::string(kGroundStrength);
    // Drops anything loading may have printed, so the comparison below sees only what the lookup
    // says.
    printed.clear();
    EXPECT_TRUE(patterns.draw(a).empty());
    EXPECT_EQ(printed, std::vector<std::string>{"draw BoxingGround Strength has no command data."});
    // A window mark inside a list of effects is no mark.
    auto listed = windUp(100, 1100, 1200);
    listed[2]["effect"] = nlohmann::json::array({"endTouch"});
    EXPECT_EQ(DamagePatterns::validate({{"x_draw", listed}}).size(), 1u);
}

TEST(DamagePatterns, TheShippedTableIsValidAndCoversEveryBlowTheRulesCanDraw) {
    const auto table = battletest::dataFile("attacks.json");
    EXPECT_EQ(DamagePatterns::validate(table), std::vector<std::string>{});
    const auto& tables = battletest::shippedTables();
    const auto& patterns = tables.patterns;
    // Looks up the wind-up, the attack and all four reactions of one blow. The shares must add up
    // to the full 10 each time, so neither rounding nor a fallback row may lose damage.
    auto check = [&](AttackInfo a) {
        SCOPED_TRACE(a.move.value_or(a.skill + " " + a.strength));
        EXPECT_FALSE(patterns.draw(a).empty());
        EXPECT_FALSE(patterns.attack(a).empty());
        for (bool critical : {false, true})
            for (bool finishing : {false, true}) {
                DamageInfo d;
                d.skill = a.skill;
                d.strength = a.strength;
                d.special = a.special;
                d.move = a.move;
                d.critical = critical;
                d.damage = 10;
                const auto steps = patterns.damage(d, finishing);
                std::int64_t sum = 0;
                for (const auto& s : steps)
                    sum += s.damage.value_or(0);
                EXPECT_EQ(sum, 10) << critical << finishing;
            }
    };
    for (auto skill : game::FightingSkills)
        for (auto stance : {kStandingStrength, kGroundStrength}) {
            AttackInfo a;
            a.skill = skill;
            a.strength = stance;
            check(a);
        }
    for (std::string id : {"Boxing", "Karate", "KungFu", "Jujutsu", "Wrestling", "Default", "demo"}) {
        for (int k = 1; k <= 8; ++k) {
            const auto* m = tables.moves.find(id == "demo" ? "demo_0" + std::to_string(k)
                                                           : id + "_Special_0" + std::to_string(k));
            // Not every family has eight moves; numbers without an entry are skipped.
            if (!m) continue;
            AttackInfo a;
            a.skill = m->skill;
            a.strength = m->position == "Ground" ? kGroundStrength : kStandingStrength;
            a.special = true;
            a.move = m->attack;
            check(a);
        }
    }
    // Counts the whole move table, independently of the 56 names tried above.
    EXPECT_EQ(tables.moves.size(), 61u);
}

} // namespace
