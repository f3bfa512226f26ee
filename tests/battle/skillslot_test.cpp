/*
 * Checks choosePlates, which picks the special-move plates a fighter is offered, against the
 * shipped move table. A test fills a Slot with earned moves, allowed skills and stances, then
 * draws with seeded randomness, mostly through ids(), which sorts the result so that only
 * membership and repeats count. The shuffle test calls choose() directly because it needs the
 * drawn order. Since the draw is random, most rules are tried over a run of seeds, and a failure
 * comes back on every run.
 */
#include "battle/skillslot.h"
#include "battlefixture.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace battle;

namespace {

const MoveTable& moves() {
    return battletest::shippedTables().moves;
}

// The move-achievement rows and the moves they give, for the families a test names.
struct Achievements {
    nlohmann::json rows = nlohmann::json::array();
    std::map<std::string, std::string> gives;
    // Keeps the two tables in step: the row carries kind and level, while gives maps the same id
    // to its move. Adding an id twice would leave two rows but only the later move.
    void add(const std::string& id, const std::string& kind, int level, const std::string& move) {
        rows.push_back({{"id", id}, {"name", id + "_name"}, {"kind", kind}, {"level", level}});
        gives[id] = move;
    }
};

struct Slot {
    game::FightParameters fighter;
    Achievements achievements;
    nlohmann::json allowed = battletest::allSkills();
    Positions positions{true, true};
    bool demo = false;

    std::vector<Plate> choose(RandomSource& random) const {
        return choosePlates({fighter, 6, allowed, positions, moves(), achievements.rows,
                             [this](const std::string& id) -> std::optional<std::string> {
                                 // An id without an entry in gives answers nullopt rather than an
                                 // empty move name.
                                 auto it = achievements.gives.find(id);
                                 if (it == achievements.gives.end()) return std::nullopt;
                                 return it->second;
                             },
                             demo},
                            random);
    }
    std::vector<std::string> ids(std::uint64_t seed) const {
        SeededRandom random(seed);
        std::vector<std::string> out;
        for (const auto& p : choose(random))
            out.push_back(p.id);
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Pads to two digits, so 3 becomes "03" and text order equals number order. Numbers must be passed
// in ascending order, because the result is compared with the sorted list from ids().
std::vector<std::string> range(const std::string& prefix, std::initializer_list<int> numbers) {
    std::vector<std::string> out;
    for (int n : numbers)
        out.push_back(prefix + (n < 10 ? "0" : "") + std::to_string(n));
    return out;
}

TEST(SkillSlot, WithoutEarnedMovesTheSixDefaultSpecials) {
    Slot slot;
    EXPECT_EQ(slot.ids(1), range("Default_Special_", {1, 2, 3, 4, 5, 6}));
}

TEST(SkillSlot, TheShuffleIsOneCycleSoNoPlateKeepsItsPlace) {
    Slot slot;
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        SeededRandom random(seed);
        const auto plates = slot.choose(random);
        auto sorted = plates;
        // Sorting by falling value rebuilds the order to compare the shuffled plates with. This
        // relies on the six plates having distinct values and ids: plates of equal value would
        // keep their shuffled order here and could match their own place.
        std::stable_sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.value > b.value; });
        for (std::size_t i = 0; i < plates.size(); ++i)
            ASSERT_NE(plates[i].id, sorted[i].id) << "seed " << seed << " place " << i;
    }
}

TEST(SkillSlot, OneStanceKeepsItsDefaultsAndEarnedMovesAndRepeatsToFill) {
    Slot slot;
    slot.positions = {true, false};
    slot.fighter.receivedMoves = {"box_03", "jiu_02"};
    slot.achievements.add("box_03", "Boxing", 3, "Boxing_Special_03");
    slot.achievements.add("jiu_02", "Jujutsu", 2, "Jujutsu_Special_02"); // on the ground: left out
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        auto ids = slot.ids(seed);
        ASSERT_EQ(ids.size(), 6u);
        // One earned move and three defaults make four plates for six places, so two places must
        // hold repeats.
        const std::vector<std::string> found = {"Boxing_Special_03", "Default_Special_01",
                                                "Default_Special_03", "Default_Special_05"};
        for (const auto& f : found)
            EXPECT_NE(std::find(ids.begin(), ids.end(), f), ids.end()) << f;
        for (const auto& id : ids)
            EXPECT_NE(std::find(found.begin(), found.end(), id), found.end())
                << id << " repeats a found plate";
    }
}

Slot withBonuses() {
    Slot slot;
    // dol_03 is received before dol_01, but its row is added after it below, so neither the last
    // move received nor the first row leads to the level 3 plate by accident.
    slot.fighter.receivedMoves = {"box_01", "kar_02", "kun_03", "jiu_04",
                                  "wre_05", "dol_03", "exp_05", "dol_01"};
    slot.achievements.add("box_01", "Boxing", 1, "Boxing_Special_01");
    slot.achievements.add("kar_02", "Karate", 2, "Karate_Special_02");
    slot.achievements.add("kun_03", "KungFu", 3, "KungFu_Special_03");
    slot.achievements.add("jiu_04", "Jujutsu", 4, "Jujutsu_Special_04");
    slot.achievements.add("wre_05", "Wrestling", 5, "Wrestling_Special_05");
    slot.achievements.add("dol_01", "Dollar", 1, "Dollar_Special_01");
    slot.achievements.add("dol_03", "Dollar", 3, "Dollar_Special_03");
    slot.achievements.add("exp_05", "Exp", 5, "Exp_Special_05");
    slot.allowed["Dollar"] = true;
    slot.allowed["Exp"] = true;
    return slot;
}

TEST(SkillSlot, EarnedMovesComeFirstWithOneBonusPlateOfTheBestLevel) {
    const Slot slot = withBonuses();
    int dollar = 0, exp = 0;
    for (std::uint64_t seed = 1; seed <= 400; ++seed) {
        const auto ids = slot.ids(seed);
        // The five earned moves outrank every default special.
        EXPECT_EQ(std::count_if(ids.begin(), ids.end(), [](auto& id) { return id.starts_with("Default"); }),
                  0);
        const bool d = std::count(ids.begin(), ids.end(), "Dollar_Special_03") == 1;
        const bool e = std::count(ids.begin(), ids.end(), "Exp_Special_05") == 1;
        // Five earned moves leave one of the six places, which goes to Dollar or Exp. Both,
        // neither, or a doubled plate fails here.
        ASSERT_NE(d, e) << "exactly one bonus plate";
        EXPECT_EQ(std::count(ids.begin(), ids.end(), "Dollar_Special_01"), 0);
        dollar += d;
        exp += e;
    }
    // Allows 160 to 240 Dollar draws out of 400, an even choice with room for chance.
    EXPECT_NEAR(dollar / 400.0, 0.5, 0.1);
    EXPECT_EQ(dollar + exp, 400);
}

TEST(SkillSlot, SparringOffersNoBonusPlate) {
    Slot slot = withBonuses();
    slot.allowed["Dollar"] = false;
    slot.allowed["Exp"] = false;
    for (std::uint64_t seed = 1; seed <= 50; ++seed)
        for (const auto& id : slot.ids(seed))
            EXPECT_FALSE(id.starts_with("Dollar") || id.starts_with("Exp")) << id;
}

TEST(SkillSlot, TheDemoOffersTheDemoMovesOfTheAllowedStances) {
    Slot slot = withBonuses();
    slot.demo = true;
    slot.positions = {false, true};
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        const auto ids = slot.ids(seed);
        ASSERT_EQ(ids.size(), 6u);
        // The ids are sorted and capitals come before small letters, so a Boxing or Default plate
        // would take the front. Seeing demo_04 there shows that no earned or default move got in.
        EXPECT_EQ(ids.front(), "demo_04");
        EXPECT_EQ(ids.back(), "demo_05");
    }
}

TEST(SkillSlot, NoStanceAllowedOffersBothAndAnEmptyTableNothing) {
    Slot slot;
    slot.positions = {};
    EXPECT_EQ(slot.ids(3), range("Default_Special_", {1, 2, 3, 4, 5, 6}));
    MoveTable empty;
    SeededRandom random(1);
    EXPECT_TRUE(
        choosePlates({slot.fighter, 6, slot.allowed, slot.positions, empty, slot.achievements.rows, {}},
                     random)
            .empty());
}

} // namespace
