/*
 * Covers turning a fighter into an apprentice record and the roster that holds such records. A
 * record's strength is the sum of its floored skill shares, and upkeep, selling price, replacement
 * and the budget pass are all derived from that strength. Most tests start from started(), which
 * loads the roster and then opens the save lock; changes reach the fake storage in a later
 * onFrame(), not in the call that makes them. Tuning values sit in the fixture, so a test can
 * alter them and reload to see what is recomputed and what comes from the file.
 */
#include "game/apprentices.h"
#include "modelfakes.h"

#include <gtest/gtest.h>

using game::ApprenticeRecord;
using game::ApprenticeRoster;
using nlohmann::json;

namespace {

json skills(int boxing, int kungFu = 0, int wrestling = 0, int jujutsu = 0, int karate = 0) {
    return {{"Boxing", boxing},
            {"KungFu", kungFu},
            {"Wrestling", wrestling},
            {"Jujutsu", jujutsu},
            {"Karate", karate}};
}

// The bonus and apprentice skills, rank and reward are filled on purpose: the tests show that they
// add nothing to the strength and are not carried into the record.
json fighter(const json& uid, const json& self, const char* name = "Ken") {
    return {{"name", name},
            {"uid", uid},
            {"_level", 12},
            {"rank", 3},
            {"team", {{{"id", "pc_ken"}, {"equippedAccessories", json::array()}}}},
            {"fightingSkills", {{"self", self}, {"bonus", skills(50)}, {"apprentice", skills(7)}}},
            {"physicalData", {{"self", {{"Stamina", 420}, {"Defense", 25}}}, {"bonus", {{"Stamina", 9}}}}},
            {"reward", {{"dollar", 50}}}};
}

// A fighter whose apprentice lends the given points, all on Boxing.
json lending(const json& uid, int points) {
    // Inverts the 0.15 share in whole numbers. For 10 points: 200 / 3 = 66, plus 1 is 67, and 67 x
    // 0.15 = 10.05 floors to 10. Without the + 1, 66 would give 9.9 and lend only 9.
    return fighter(uid, skills(points * 20 / 3 + 1));
}

struct RosterFixture : gametest::ModelFixture {
    RosterFixture() {
        // With these values upkeep is 10 for each point above 5, so strength 30 costs 250 and
        // strength 5 costs nothing. The expected numbers in the tests below depend on all three.
        gameValues.update({{"ApprenticeAccumlationRate", 0.15},
                           {"minimumSkillPoints4Upkeep", 5},
                           {"upkeepMultiplier", 10}});
    }
    ApprenticeRecord make(const json& f, bool isApprentice = true) {
        return game::MakeApprentice(f, gameValues, isApprentice);
    }
    ApprenticeRecord lends(const json& uid, int points) { return make(lending(uid, points)); }
    std::vector<std::string> uids() const {
        std::vector<std::string> out;
        for (const auto& a : roster._GetList())
            out.push_back(a.uid);
        return out;
    }
    // Dereferences the user id, so call it only while services.uid is set.
    std::string file() const { return std::string(ApprenticeRoster::kFilePrefix) + *services.uid + ".json"; }
    // The roster as the start-up leaves it: loaded and free to save.
    ApprenticeRoster& started() {
        roster.LoadFromHDD();
        // 0 opens the lock. After a load alone it stands at 1 and onFrame() writes nothing.
        roster.LockSavingToHDD(0);
        return roster;
    }

    // Built before the constructor's body runs, so the tuning values set there come later than the
    // roster itself.
    ApprenticeRoster roster{env};
};

} // namespace

TEST(Apprentice, AnApprenticeLendsAShareOfItsSkillsAndCostsUpkeepAboveTheFreePoints) {
    struct Case {
        const char* what;
        json self;
        bool isApprentice;
        std::int64_t fpi, upkeep;
        std::optional<std::int64_t> sellingPrice;
    };
    // First row: 20, 33, 7 and 6 give 3, 4.95, 1.05 and 0.9, floored to 3 + 4 + 1 + 0 = 8. Upkeep
    // is (8 - 5) x 10 = 30 and the price 100 per point, 800. Flooring the total instead would give
    // 9, since 66 x 0.15 = 9.9.
    const Case cases[] = {
        {"each share floored", skills(20, 33, 7, 6, 0), true, 8, 30, 800},
        {"five points cost nothing", skills(20, 14), true, 5, 0, 500},
        {"a snapshot is no apprentice", skills(20, 33, 7, 6, 0), false, 8, 0, std::nullopt},
        {"missing values count 0", json{{"Boxing", 100}}, true, 15, 100, 1500},
    };
    RosterFixture f;
    for (const auto& c : cases) {
        const ApprenticeRecord a = f.make(fighter("p1", c.self), c.isApprentice);
        EXPECT_EQ(game::GetFPI(a, f.gameValues), c.fpi) << c.what;
        EXPECT_EQ(a.upkeep, c.upkeep) << c.what;
        EXPECT_EQ(a.sellingPrice, c.sellingPrice) << c.what;
        EXPECT_EQ(a.IamAnApprentice, c.isApprentice) << c.what;
        EXPECT_TRUE(a.active) << c.what;
    }
    EXPECT_EQ(
        game::GetEffectiveValue(fighter("p1", skills(20, 33, 7, 6, 0)), f.gameValues),
        (game::StatValues{{"Boxing", 3}, {"KungFu", 4}, {"Wrestling", 1}, {"Jujutsu", 0}, {"Karate", 0}}));

    // Only the fighter's own values and look are copied.
    const json copy = f.make(fighter(1001, skills(20, 33, 7, 6, 0))).toJson();
    EXPECT_EQ(copy["uid"], "1001");
    EXPECT_EQ(copy["name"], "Ken");
    EXPECT_EQ(copy["_level"], 12);
    EXPECT_EQ(copy["team"][0]["id"], "pc_ken");
    // The two other skill blocks stay in the record as empty objects instead of being dropped.
    EXPECT_EQ(
        copy["fightingSkills"],
        (json{{"self", skills(20, 33, 7, 6, 0)}, {"bonus", json::object()}, {"apprentice", json::object()}}));
    EXPECT_EQ(copy["physicalData"]["self"], (json{{"Stamina", 420}, {"Defense", 25}}));
    EXPECT_FALSE(copy.contains("reward"));
    EXPECT_FALSE(copy.contains("rank"));
    // A fighter without a uid still yields a record, under the id "0".
    EXPECT_EQ(f.make(json::object()).uid, "0");
}

TEST(Apprentice, UserIdsAreOneWhetherTheyCameAsTextOrAsNumbers) {
    RosterFixture f;
    auto& roster = f.started();
    ASSERT_EQ(roster.AddApprentice(f.lends(1001, 10), 3), 0);
    EXPECT_TRUE(roster.isApprentice("1001"));
    EXPECT_TRUE(roster.isApprentice(1001));
    EXPECT_TRUE(roster.isApprenticeActive(1001.0));
    // Ids are compared as text once converted, so a leading zero makes a different user.
    EXPECT_FALSE(roster.isApprentice("01001"));
    // The same fighter arriving as text replaces the entry rather than taking a second slot.
    EXPECT_EQ(roster.AddApprentice(f.lends("1001", 12), 3), 0);
    EXPECT_EQ(f.uids(), (std::vector<std::string>{"1001"}));
}

TEST(Apprentice, TheBudgetKeepsTheStrongestWhoseUpkeepFits) {
    struct Case {
        std::int64_t budget;
        std::vector<bool> active; // strength 40 (upkeep 350), 30 (250), 10 (50), 5 (none)
        std::int64_t upkeep;
    };
    // The pass goes from strong to weak and skips what does not fit, without stopping there. With
    // 300, strength 40 (350) is passed over, then 250 + 50 uses it up exactly. With 299, strength
    // 10 would bring the total to 300 and stays out, while strength 5 is free and fits even a
    // budget of 0.
    const Case cases[] = {{300, {false, true, true, true}, 300},
                          {299, {false, true, false, true}, 250},
                          {350, {true, false, false, true}, 350},
                          {650, {true, true, true, true}, 650},
                          {0, {false, false, false, true}, 0}};
    for (const auto& c : cases) {
        RosterFixture f;
        auto& roster = f.started();
        for (auto [uid, points] : {std::pair{"a", 10}, {"b", 40}, {"c", 5}, {"d", 30}})
            ASSERT_EQ(roster.AddApprentice(f.lends(uid, points), 10), 0);
        roster.UpdateBudget(c.budget);
        const auto& list = roster._GetList();
        // The list keeps the order of adding (10, 40, 5, 30), so these indexes put it in the order
        // of the case table, strongest first.
        const std::vector<bool> active = {list[1].active, list[3].active, list[0].active, list[2].active};
        EXPECT_EQ(active, c.active) << c.budget;
        EXPECT_EQ(roster.GetCurrentUpkeep(), c.upkeep) << c.budget;
        // GetUpkeep() counts inactive entries as well: 350 + 250 + 50 + 0.
        EXPECT_EQ(roster.GetUpkeep(), 650) << c.budget;
        EXPECT_EQ(roster.budget(), c.budget);
        std::int64_t lent = 0;
        for (const auto& a : list)
            if (a.active) lent += game::GetFPI(a, f.gameValues);
        EXPECT_EQ(roster._GetFightingSkills()->at("Boxing"), lent) << c.budget;
        EXPECT_EQ(roster.GetNumActiveApprentices(), std::count(c.active.begin(), c.active.end(), true));
        EXPECT_EQ(roster.changeCount(), 4); // the budget alone changes nothing that is saved
    }
}

TEST(Apprentice, TheRosterReplacesByStrengthAndNeverGrowsPastItsLimit) {
    RosterFixture f;
    auto& roster = f.started();
    for (auto [uid, points] : {std::pair{"a", 10}, {"b", 20}, {"c", 30}})
        ASSERT_EQ(roster.AddApprentice(f.lends(uid, points), 3), 0);

    // The answer depends on uid and strength alone: "new" comes back although the roster is
    // already at the limit of 3 used above. Equal strength counts as a downgrade.
    EXPECT_EQ(roster.isNewApprentice(f.lends("d", 1)), "new");
    EXPECT_EQ(roster.isNewApprentice(f.lends("a", 11)), "upgrade");
    EXPECT_EQ(roster.isNewApprentice(f.lends("a", 10)), "downgrade");
    EXPECT_FALSE(roster.isSpaceToAddApprentice(f.lends("a", 11), 3)); // full, though it would replace
    EXPECT_TRUE(roster.isSpaceToAddApprentice(f.lends("d", 1), 4));
    EXPECT_FALSE(roster.isSpaceToAddApprentice(f.lends("a", 10), 4)); // not stronger than its entry
    EXPECT_FALSE(roster.isSpaceToAddApprentice(f.lends("d", 1), 0));
    EXPECT_TRUE(roster.isWorthToAddApprentice(f.lends("d", 15), 3));  // stronger than "a"
    EXPECT_FALSE(roster.isWorthToAddApprentice(f.lends("d", 10), 3)); // no entry of another uid weaker
    EXPECT_FALSE(roster.isWorthToAddApprentice(f.lends("a", 11), 3)); // only its own uid is weaker
    EXPECT_TRUE(roster.isWorthToAddApprentice(f.lends("d", 1), 4));
    EXPECT_FALSE(roster.isWorthToAddApprentice(f.lends("d", 99), 0));

    EXPECT_EQ(roster.AddApprentice(f.lends("d", 99), 3), -1); // a new uid on a full roster
    EXPECT_EQ(roster.AddApprentice(f.lends("a", 10), 3), -1); // as strong as its entry
    EXPECT_EQ(roster.AddApprentice(f.lends("a", 11), 3), 0);  // stronger: replaces, moves last
    EXPECT_EQ(f.uids(), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(roster.AddApprentice(f.lends("e", 1), 0), -1);

    // With true the call only tells what it finds: 2 for a uid on the list, 0 for one that is not.
    // "b" is still there afterwards, and the plain call below removes it and returns 1.
    EXPECT_EQ(roster.RemoveApprentice(f.lends("b", 20), true), 2);
    EXPECT_EQ(roster.RemoveApprentice(f.lends("x", 20), true), 0);
    EXPECT_EQ(roster.RemoveApprentice(f.lends("b", 1)), 1); // whatever its strength
    EXPECT_EQ(f.uids(), (std::vector<std::string>{"c", "a"}));
    // Left are "c" with strength 30 and "a" with 11: (30 - 5) x 10 and (11 - 5) x 10.
    EXPECT_EQ(roster.GetUpkeep(), 250 + 60);
}

TEST(Apprentice, ATrialRosterPreviewsACandidateAndLeavesTheRosterAlone) {
    struct Case {
        const char* what;
        std::string uid;
        int points;
        std::int64_t max;
        std::vector<std::string> uids;
        std::int64_t boxing;
    };
    // The limit decides first. Below it the candidate is appended even when its uid is present, so
    // "a" counts twice and Boxing sums to 71. At the limit, an entry of the same uid is replaced
    // in its place, unlike AddApprentice(), which moves it last. Otherwise the weakest entry gives
    // way if the candidate is stronger, and if none is weaker the list exceeds the limit.
    const Case cases[] = {
        {"a free slot: appended, its own uid beside it", "a", 11, 4, {"a", "b", "c", "a"}, 10 + 20 + 30 + 11},
        {"full: over the entry of its uid", "b", 25, 3, {"a", "b", "c"}, 10 + 25 + 30},
        {"full: the weakest weaker entry leaves", "d", 15, 3, {"b", "c", "d"}, 20 + 30 + 15},
        {"full and nobody weaker: one more than the limit",
         "d",
         5,
         3,
         {"a", "b", "c", "d"},
         10 + 20 + 30 + 5},
    };
    for (const auto& c : cases) {
        RosterFixture f;
        auto& roster = f.started();
        for (auto [uid, points] : {std::pair{"a", 10}, {"b", 20}, {"c", 30}})
            ASSERT_EQ(roster.AddApprentice(f.lends(uid, points), 3), 0);
        const auto trial = roster.TestApprentice(f.lends(c.uid, c.points), c.max);
        std::vector<std::string> uids;
        for (const auto& a : trial.apprentices)
            uids.push_back(a.uid);
        EXPECT_EQ(uids, c.uids) << c.what;
        EXPECT_EQ(trial._GetFightingSkills()->at("Boxing"), c.boxing) << c.what;
        EXPECT_EQ(trial.GetNumActiveApprentices(), static_cast<std::int64_t>(c.uids.size())) << c.what;
        // The trial works on a list of its own; the roster keeps its three entries and their 10 +
        // 20 + 30.
        EXPECT_EQ(f.uids(), (std::vector<std::string>{"a", "b", "c"})) << c.what;
        EXPECT_EQ(roster._GetFightingSkills()->at("Boxing"), 60) << c.what;
    }
}

TEST(Apprentice, TheFileKeepsTheFightersAndAReloadRecomputesFromTheTuningValues) {
    RosterFixture f;
    auto& roster = f.started();
    auto a = f.make(fighter(1001, skills(20, 33, 7, 6, 0)));
    // Set so that its absence from the file, and from the reloaded record, proves something.
    a.battleType = "SC";
    ASSERT_EQ(roster.AddApprentice(a, 3), 0);
    ASSERT_EQ(roster.AddApprentice(f.lends("b", 40), 3), 0);
    // Makes both entries inactive before the write; the reload below has them active again, as
    // that state is not stored.
    roster.UpdateBudget(0);
    roster.onFrame();
    ASSERT_TRUE(f.storage.files.contains(f.file()));
    const json entry = f.storage.files[f.file()]["apprentices"][0];
    std::vector<std::string> keys;
    for (const auto& [k, v] : entry.items())
        keys.push_back(k);
    // The keys come out sorted because a json object keeps them in order. Upkeep, active and
    // battleType are not among them.
    EXPECT_EQ(keys, (std::vector<std::string>{"_level", "fightingSkills", "name", "physicalData",
                                              "sellingPrice", "team", "uid"}));
    EXPECT_EQ(entry["uid"], "1001");

    f.gameValues["upkeepMultiplier"] = 20;
    f.gameValues["minimumSkillPoints4Upkeep"] = 2;
    ApprenticeRoster reloaded(f.env);
    reloaded.LoadFromHDD();
    ASSERT_EQ(reloaded.GetNumApprentices(), 2);
    const auto& first = reloaded._GetList()[0];
    // Strength is still 8, since the share rate has not changed; only the cost per point and the
    // free points have.
    EXPECT_EQ(first.upkeep, 20 * (8 - 2));
    EXPECT_EQ(first.sellingPrice, 800);
    EXPECT_FALSE(first.battleType);
    EXPECT_EQ(reloaded.GetNumActiveApprentices(), 2); // active until the next budget pass
    EXPECT_EQ(reloaded.GetUpkeep(), 20 * 6 + 20 * 38);
    EXPECT_EQ(reloaded._GetFightingSkills()->at("Boxing"), 3 + 40);
    EXPECT_EQ(f.services.printed.back(), "apprentices data loaded (" + f.file() + ")");

    f.gameValues["ApprenticeAccumlationRate"] = 0.3;
    reloaded.LoadFromHDD();
    // At 0.3 the shares are 6, 9.9, 2.1 and 1.8, floored to 18 in total. The price follows to 1800
    // although the file holds 800, so the stored price is not what a reload uses.
    EXPECT_EQ(game::GetFPI(reloaded._GetList()[0], f.gameValues), 6 + 9 + 2 + 1);
    EXPECT_EQ(reloaded._GetList()[0].sellingPrice, 1800);
}

TEST(Apprentice, TheLockHoldsWritesBackUntilItOpens) {
    RosterFixture f;
    f.roster.LoadFromHDD();
    EXPECT_EQ(f.roster.saveLock(), 1);
    for (int i = 0; i < 5; ++i) {
        f.roster.AddApprentice(f.lends(std::to_string(i), 10 + i), 10);
        f.roster.onFrame();
    }
    f.roster.RemoveApprentice(f.lends("0", 1));
    f.roster.onFrame();
    EXPECT_EQ(f.storage.writesOf(f.file()), 0);
    f.roster.LockSavingToHDD(0);
    f.roster.onFrame();
    // A second frame without a new change must not write again.
    f.roster.onFrame();
    EXPECT_EQ(f.storage.writesOf(f.file()), 1);
    // Five were added and "0" was removed, all while locked; the single write carries the final
    // list.
    EXPECT_EQ(f.storage.files[f.file()]["apprentices"].size(), 4u);
    EXPECT_EQ(f.services.printed.back(), "apprentices data saved (" + f.file() + ")");

    // A failed write is not retried; the next change writes the list again.
    f.storage.failWrites = true;
    f.roster.AddApprentice(f.lends("x", 1), 10);
    f.roster.onFrame();
    f.roster.onFrame();
    // Refused attempts count too: one write that succeeded and one that did not, with nothing
    // added by the second frame.
    EXPECT_EQ(f.storage.writesOf(f.file()), 2);
    f.storage.failWrites = false;
    f.roster.AddApprentice(f.lends("y", 1), 10);
    f.roster.onFrame();
    // "x" stayed in memory after its failed write, so it goes out together with "y": 4 + 2.
    EXPECT_EQ(f.storage.files[f.file()]["apprentices"].size(), 6u);

    f.roster._Debug_Reset(); // written at once while the lock is open
    EXPECT_EQ(f.storage.files[f.file()]["apprentices"], json::array());
    // After a reset the skill totals exist and are zero, whereas before the first load there are
    // none at all.
    EXPECT_EQ(f.roster._GetFightingSkills()->at("Karate"), 0);
}

TEST(Apprentice, WithoutAFileOrAUserIdTheRosterIsEmpty) {
    RosterFixture f;
    EXPECT_FALSE(f.roster._GetFightingSkills()); // before the first load
    f.storage.files[f.file()] = {{"apprentices", json::array({lending("a", 10), "not a fighter"})}};
    // A damaged file is treated like an absent one: empty roster and the same message. Once it is
    // readable, the same content loads.
    f.storage.damaged.insert(f.file());
    f.roster.LoadFromHDD();
    EXPECT_EQ(f.roster.GetNumApprentices(), 0);
    EXPECT_EQ(f.services.printed.back(), "no apprentices session saved found.");
    f.storage.damaged.clear();
    f.roster.LoadFromHDD();
    EXPECT_EQ(f.roster.GetNumApprentices(), 1); // what is no fighter is left out

    f.services.uid.reset();
    f.roster.LoadFromHDD();
    EXPECT_EQ(f.roster.GetNumApprentices(), 0);
    f.roster.LockSavingToHDD(0);
    f.roster.AddApprentice(f.lends("b", 3), 3);
    f.roster.onFrame();
    // The file name is built from the user id. Without one, an add with the lock open neither
    // writes nor counts as a change.
    EXPECT_EQ(f.storage.writes, 0);
    EXPECT_EQ(f.roster.changeCount(), 0);
}
