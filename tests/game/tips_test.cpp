/*
 * Checks which advice the tips rules give for a given player state and a set of fight figures. A
 * fake player holds each value the rules read as a plain field, starting from a state in which no
 * rule holds, so a test changes one or two fields and sees which rule reacts. Since equal rules
 * are drawn at random, the fixture asks many times and compares counts by tip name. The last test
 * goes through the step before that: whether a fight calls for a tip, and with what chance.
 */
#include "game/tips.h"
#include "modelfakes.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>

using nlohmann::json;

namespace {

// A player who neglects nothing the rules look at, until a test says otherwise.
struct FakeTipsPlayer final : game::TipsPlayer {
    FakeTipsPlayer()
        : set(game::TrophySet::New(
              {gametest::dataTable("achievements/achievementServer"),
               gametest::dataTable("achievements/modeServer"),
               json{{"tro_a", json::object()}, {"tro_b", json::object()}, {"tro_c", json::object()}}})) {
        // Each physical stat starts at 100 fixed and 400 trained, well above what the training
        // rule asks for.
        for (auto name : game::PhysicalData)
            stats[std::string(name)] = {.base = 100, .current = 400};
    }
    std::int64_t level() const override { return lvl; }
    std::int64_t bonusPoints() const override { return points; }
    game::StatRecord physical(std::string_view name) const override { return stats.at(std::string(name)); }
    std::int64_t nApprentices() const override { return apprentices; }
    std::int64_t nMaxApprentices() const override { return maxApprentices; }
    std::vector<double> businessEfficiencies() const override { return efficiencies; }
    const std::vector<json>& inventory() const override { return owned; }
    bool isEquipped(const json& a) const override { return a.value("worn", false); }
    const game::TrophySet& achievements() const override { return set; }
    // A stat missing from the map counts as 24 limit breaks bought, which keeps the limit break
    // rule quiet. A test has to enter a smaller number to wake it.
    std::int64_t limitBreaksBought(std::string_view name) const override {
        const auto it = bought.find(std::string(name));
        return it == bought.end() ? 24 : it->second;
    }
    bool firstQuestAreaFinished() const override { return questAreaDone; }

    // Unlocking comes first and receiving second. A trophy that is unlocked but not received stays
    // claimable, and three of those already trigger "UnclaimedChallenges", so tests that just need
    // a screen opened go through this helper.
    void receive(const std::string& id) {
        set.unlock(id);
        set.receive(id);
    }

    std::int64_t lvl = 1;
    std::int64_t points = 0;
    std::map<std::string, game::StatRecord> stats;
    std::int64_t apprentices = 3;
    std::int64_t maxApprentices = 3;
    std::vector<double> efficiencies = {100, 100};
    // The suffix "*" makes this the prize glove, and the worn flag keeps it from counting as a
    // spare one for apprentices. Replacing the list therefore affects two rules at once.
    std::vector<json> owned = {{{"rarity", "rare"}, {"suffix", "*"}, {"worn", true}}};
    game::TrophySet set;
    std::map<std::string, std::int64_t> bought;
    bool questAreaDone = false;
};

// Every drink used and a critical hit landed.
const json kCareful = {{"hpDrink", 1}, {"rageDrink", 1}, {"critical", 2}};

// Members are built in the order they are declared, and tips takes both rng and limitBreak, so it
// has to stay below them.
struct TipsFixture {
    // Asks n times with unchanged input and counts the answers by name, with "none" standing for
    // no tip. Comparing the whole map also catches a tip that nobody expected.
    std::map<std::string, int> tally(const json& figures, int n = 2000) {
        std::map<std::string, int> out;
        for (int i = 0; i < n; ++i)
            ++out[tips.getTips(player, figures).value_or("none")];
        return out;
    }
    lib::Rng rng{3};
    game::LimitBreak limitBreak{gametest::dataTable("training/limitbreakServer")};
    game::Tips tips{gametest::dataTable("tips/tipsServer"), limitBreak, true, rng};
    FakeTipsPlayer player;
};

} // namespace

TEST(Tips, APlayerWhoNeglectsNothingGetsNoTip) {
    TipsFixture f;
    EXPECT_EQ(f.tally(kCareful, 50), (std::map<std::string, int>{{"none", 50}}));
}

TEST(Tips, TheLowestPriorityWinsAndEqualOnesShareTheChance) {
    TipsFixture f;
    // Seven unallocated points beat every priority-2 rule that holds at the same time.
    f.player.points = 7;
    EXPECT_EQ(f.tally({{"rageDrink", 1}, {"critical", 1}}),
              (std::map<std::string, int>{{"UnusedSkillPoints", 2000}}));
    // Six points are below the limit and seven reach it, so these two checks pin the threshold
    // from both sides.
    f.player.points = 6;
    EXPECT_EQ(f.tally(kCareful, 50), (std::map<std::string, int>{{"none", 50}}));

    // No stamina drink: the second and third rule compete; the first once "ChampionshipUnlock" is in.
    const json noDrink = {{"rageDrink", 1}, {"critical", 1}};
    auto t = f.tally(noDrink);
    EXPECT_EQ(t.size(), 2u);
    // Two rules share 2000 draws, about 1000 each. The spread of such a count is roughly 22, so a
    // margin of 120 leaves ample room for chance.
    EXPECT_NEAR(t["UsedStaminadrink2"], 1000, 120);
    EXPECT_NEAR(t["UsedStaminadrink3"], 1000, 120);
    f.player.receive("ChampionshipUnlock");
    // The received trophy also opens the rule on gloves for apprentices. With three apprentices
    // and no spare glove it would join the draw and spoil the even split in three.
    f.player.apprentices = 0; // nobody to lend a glove to
    t = f.tally(noDrink, 3000);
    EXPECT_EQ(t.size(), 3u);
    for (const char* id : {"UsedStaminadrink", "UsedStaminadrink2", "UsedStaminadrink3"})
        EXPECT_NEAR(t[id], 1000, 130) << id;
}

TEST(Tips, EachRuleReadsItsFigure) {
    const struct {
        const char* name;
        std::function<void(FakeTipsPlayer&)> set;
        const char* tip; // none: no tip
    } cases[] = {
        {"two receivable trophies are not enough",
         [](FakeTipsPlayer& p) { p.set.unlock("tro_a"), p.set.unlock("tro_b"); }, nullptr},
        {"three are",
         [](FakeTipsPlayer& p) { p.set.unlock("tro_a"), p.set.unlock("tro_b"), p.set.unlock("tro_c"); },
         "UnclaimedChallenges"},
        {"a business at 5 percent is no idle business",
         [](FakeTipsPlayer& p) { p.efficiencies = {5}, p.receive("BusinessScreenUnlock"); }, nullptr},
        {"one at 0 percent is, once the screen is open",
         [](FakeTipsPlayer& p) {
             // One idle business is enough even beside one at 100, because the rule looks at the
             // lowest value and not at the average.
             p.efficiencies = {100, 0}, p.receive("BusinessScreenUnlock");
         },
         "MinimumBusinessEfficiency"},
        {"an idle business before the screen opens", [](FakeTipsPlayer& p) { p.efficiencies = {0}; },
         nullptr},
        {"untrained stamina once training is open",
         [](FakeTipsPlayer& p) {
             // With nothing trained, the rate's upper part is the base of 100 alone, while level
             // 50 adds the limit breaks to its lower part.
             p.lvl = 50, p.stats["Stamina"].current = 0, p.receive("TrainingScreenUnlock");
         },
         "StaminaRate"},
        {"the same before it is open", [](FakeTipsPlayer& p) { p.lvl = 50, p.stats["Stamina"].current = 0; },
         nullptr},
        {"no apprentices: nothing to equip",
         [](FakeTipsPlayer& p) { p.apprentices = 0, p.receive("ChampionshipUnlock"); }, nullptr},
        {"one spare glove for three apprentices",
         [](FakeTipsPlayer& p) {
             p.owned.push_back({{"rarity", "rare"}});
             p.receive("ChampionshipUnlock");
         },
         "ApprenticeEquippedRate"},
        {"two spare gloves for three apprentices",
         [](FakeTipsPlayer& p) {
             // One spare glove for three apprentices is too few, two are enough. The second is of
             // common rarity, so rarity does not keep a glove from counting.
             p.owned.push_back({{"rarity", "rare"}});
             p.owned.push_back({{"rarity", "common"}});
             p.receive("ChampionshipUnlock");
         },
         nullptr},
        {"no prize glove in the inventory",
         [](FakeTipsPlayer& p) {
             p.owned = {{{"rarity", "rare"}, {"worn", true}}}, p.receive("ChampionshipUnlock");
         },
         "PlayerHasChampionshipEquipment"},
        {"no slots for apprentices: the rate is no number",
         [](FakeTipsPlayer& p) { p.apprentices = 0, p.maxApprentices = 0, p.questAreaDone = true; }, nullptr},
        {"few apprentices after the first area",
         [](FakeTipsPlayer& p) { p.apprentices = 0, p.maxApprentices = 10, p.questAreaDone = true; },
         "ApprenticeRate"},
        {"a limit break that the level allows",
         [](FakeTipsPlayer& p) {
             p.bought = {{"Defense", 0}}, p.receive("TrainingScreenUnlock");
         },
         "DefenseLimitBreakable"},
        {"one that it does not",
         [](FakeTipsPlayer& p) {
             // With one limit break bought the rule looks at the next one, which level 1 does not
             // yet allow.
             p.bought = {{"Defense", 1}}, p.receive("TrainingScreenUnlock");
         },
         nullptr},
        {"no social link after the first tournament",
         [](FakeTipsPlayer& p) { p.receive("Finished1stTournament"); }, "NoFacebookConnect"},
        {"a linked player",
         [](FakeTipsPlayer& p) { p.receive("Finished1stTournament"), p.receive("facebookConnect"); },
         nullptr},
    };
    for (const auto& c : cases) {
        // A new fixture for each case keeps trophies and changed fields from leaking into the next
        // one.
        TipsFixture f;
        c.set(f.player);
        const auto tips = f.tally(kCareful, 40);
        if (!c.tip) {
            EXPECT_EQ(tips, (std::map<std::string, int>{{"none", 40}})) << c.name;
        } else {
            // Other rules may hold as well and share the draws, as in the case without a prize
            // glove, so the expected tip just has to turn up. "none" must not, because one
            // matching rule is enough for an answer.
            EXPECT_GT(tips.at(c.tip), 0) << c.name;
            EXPECT_FALSE(tips.contains("none")) << c.name;
        }
    }
}

TEST(Tips, TrainingRatesCountTheLimitBreaksOfTheLevel) {
    TipsFixture f;
    f.player.stats["Stamina"] = {.base = 294, .current = 50, .inWorking = 6};
    f.player.lvl = 4;
    // Value over ceiling: 294 fixed, 50 trained and 6 from the running training make 350. Level 4
    // allows one limit break of 10, level 10 two more of 25 and 50, so the rate falls from about
    // 1.15 to 0.92.
    EXPECT_DOUBLE_EQ(f.tips.trainingRate(f.player, "Stamina"), 350.0 / (294 + 10));
    f.player.lvl = 10;
    EXPECT_DOUBLE_EQ(f.tips.trainingRate(f.player, "Stamina"), 350.0 / (294 + 10 + 25 + 50));
}

TEST(Tips, WithoutTheSocialNetworkItsRuleIsGoneAndWonFightsGetNoTip) {
    TipsFixture f;
    game::Tips offline(gametest::dataTable("tips/tipsServer"), f.limitBreak, false, f.rng);
    EXPECT_EQ(offline.rules().size(), f.tips.rules().size() - 1);
    FakeTipsPlayer finished;
    finished.receive("Finished1stTournament");
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(offline.getTips(finished, kCareful));

    // Nine points make a tip certain whenever the rules are asked, so the refusals below come from
    // the win, the missing chance and the chance of zero.
    f.player.points = 9;
    json lost = {{"win", false}};
    EXPECT_FALSE(f.tips.afterFight(f.player, {{"win", true}}, 1.0));
    EXPECT_FALSE(f.tips.afterFight(f.player, lost, std::nullopt));
    EXPECT_FALSE(f.tips.afterFight(f.player, lost, 0.0));
    EXPECT_EQ(f.tips.afterFight(f.player, lost, 1.0), "UnusedSkillPoints");

    const json values = gametest::dataTable("gamevalues");
    const struct {
        const char* type;
        // Counts fights against the same opponent from 1. The fifth uses the same key as a second
        // rematch, so later rematches do not need keys of their own.
        std::int64_t match;
        const char* key;
    } chances[] = {{"SF", 1, "TipsChanceStreetFightNoRematch"},
                   {"SF", 2, "TipsChanceStreetFight1Rematch"},
                   {"SF", 5, "TipsChanceStreetFight2Rematch"},
                   {"News", 1, "TipsChanceNews"},
                   {"LG", 1, "TipsChanceChampionship"},
                   {"SP", 1, "TipsChanceSparring"},
                   {"SC", 1, "TipsChanceScout"},
                   {"Quest", 1, "TipsChanceQuest"}};
    for (const auto& c : chances)
        EXPECT_EQ(game::Tips::chanceFor(values, c.type, c.match), values[c.key].get<double>()) << c.type;
    // A type without a chance gives an empty result, which afterFight takes as no tip.
    EXPECT_FALSE(game::Tips::chanceFor(values, "TN", 1));
}
