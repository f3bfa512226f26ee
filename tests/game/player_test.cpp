/*
 * Drives the player record through PlayerFixture, whose storage, clock, timers and collaborators
 * are fakes scripted by setting fields. Files are placed in f.storage before started(), which
 * hands out a loaded player with saving open; make() leaves it unloaded and locked. Changes mark
 * the record dirty, and onFrame() turns them into at most one session write, which is also where
 * an upload of the fighter is decided. Derived values such as the rank are computed on load
 * instead of being read back.
 */
#include "game/player.h"
#include "playerfixture.h"

#include <gtest/gtest.h>

using game::SkillMode;
using gametest::PlayerFixture;
using gametest::ScriptedBusinessSet;
using nlohmann::json;

namespace {

// The shared id makes the item a glove, while the identifier tells copies apart, so a worn glove
// can be matched with its inventory entry.
json glove(const char* identifier, const char* rarity, int dollars, int boxing) {
    return {{"id", "rare_gloves"},
            {"identifier", identifier},
            {"rarity", rarity},
            {"price", {{"dollar", dollars}}},
            {"booster", {{"Boxing", boxing}, {"Defense", 10}}}};
}

// Gives one value to every physical entry and one to every skill, which keeps the sums in the
// tests easy to follow.
json fighter(int physical, int skill) {
    json f = {{"team", {{{"id", "ken"}, {"equippedAccessories", json::array()}}}}, {"nationality", "JP"}};
    for (auto n : game::PhysicalData)
        f["physicalData"]["self"][std::string(n)] = physical;
    for (auto n : game::FightingSkills)
        f["fightingSkills"]["self"][std::string(n)] = skill;
    return f;
}

// Files of an earlier run, so that loading reads the sub-files as well.
void storeRun(PlayerFixture& f, json session, const std::vector<json>& inventory = {},
              const std::vector<json>& worn = {}) {
    // Has to run before started(), which reads these files. The appearance file is written even
    // when nothing is worn, so the fighter exists from the load on.
    f.sessionFile() = std::move(session);
    f.storage.files[f.file("inventory_")] = inventory;
    f.storage.files[f.file("appearance_")] = {{"id", "ken"}, {"equippedAccessories", worn}};
}

} // namespace

TEST(Player, ANewRecordHasItsDefaultsAndTheLoadDerivesItsValues) {
    PlayerFixture f;
    f.gameValues["defaultValue"]["money"] = 500;
    f.gameValues["defaultValue"]["drinkRage"] = 2;
    f.tables.touch = {{"1", {{"0", 0.1}}}, {"2", {{"0", 0.2}}}, {"npcAI_1", {{"0", 0.9}}}};
    auto& p = f.make();
    const auto& r = p.record();
    EXPECT_EQ(r.dollar, 500);
    EXPECT_EQ(r.RageDrink, 2);
    EXPECT_EQ(r.uid, 0);
    EXPECT_EQ(r.fcode, "");
    EXPECT_EQ(r.GoldReserve, (json{{"Bribe", 1}}));
    EXPECT_EQ(r.spend, (json{{"dollar", 0}}));
    EXPECT_EQ(r.stamina.val, 15);
    EXPECT_EQ(r.battlePoint.maximum(), 5);
    EXPECT_EQ(r.battlePoint.regenerationRate, 120);
    EXPECT_EQ(r.sparringPoint.regen_id, "SparringRegenerationSec");
    EXPECT_EQ(r.team.size(), 1u);
    EXPECT_TRUE(p.GetCharacterID().is_null());
    EXPECT_EQ(r._nMaxFriends, 10);
    EXPECT_EQ(r.rank, 1);
    EXPECT_EQ(p.saveLock(), 1);
    EXPECT_FALSE(r.AccumulatedIncomeForThisPeriod);

    // Set after construction and before the load, where the derived values are computed: the
    // apprentices' budget is 500 dollars plus 250 income, and the header shows the income as
    // delta.
    f.businessScript.income = 250;
    p.LoadPlayerFromHDD();
    const auto& loaded = p.record();
    EXPECT_EQ(loaded._level, 1);
    EXPECT_EQ(loaded._expToNext, f.growth.GetBaseExpFromLevel(2));
    EXPECT_EQ(loaded.rank, 1);
    EXPECT_EQ(loaded._nMaxApprentices, 3); // the rank row's slots replace the defaults
    EXPECT_EQ(loaded._nMaxFriends, 0);
    EXPECT_TRUE(loaded._bToBeUploadedToServer);
    EXPECT_EQ(loaded.AccumulatedIncomeForThisPeriod, 0);
    EXPECT_EQ(loaded.ai, (json{{"0", 0.1}})); // a numbered row, never a named one
    EXPECT_EQ(f.apprentices.budget, 500 + 250);
    EXPECT_EQ(f.apprentices.loads, 1);
    EXPECT_EQ(f.friends.loads, 1);
    EXPECT_EQ(f.services.notificationsSet, 1);
    EXPECT_EQ(p.GetPlayerStats("income"), 250);
    EXPECT_EQ(p.GetPlayerStats("GoldReserve"), (json{{"Bribe", 1}}));
    EXPECT_TRUE(p.GetPlayerStats("nothing").is_null());
    const json header = p.GetPlayerMainStats();
    EXPECT_EQ(header["money"], (json{{"dollar", 500}, {"delta", 250}, {"secToExpense", 0}}));
    EXPECT_EQ(header["stamina"]["base"], 15);
    EXPECT_FALSE(header.contains("nationality"));
}

TEST(Player, SettingUpTheFighterSplitsPhysicalValuesIntoBaseAndHeadroom) {
    PlayerFixture f;
    auto& p = f.started();
    json look = fighter(100, 100);
    look["team"][0]["equippedAccessories"] = json::array({glove("g1", "rare", 10, 20)});
    p._SetMember(look);
    const auto& r = p.record();
    // Of a physical value of 100, 70 becomes the base and 30 the headroom. A skill of 100 stays
    // whole as base with no headroom.
    const auto* stamina = r.physicalData.data().find("Stamina");
    EXPECT_EQ(stamina->base, 70);
    EXPECT_EQ(stamina->max, 30);
    const auto* boxing = r.fightingSkills.data().find("Boxing");
    EXPECT_EQ(boxing->base, 100);
    EXPECT_EQ(boxing->max, 0);
    EXPECT_EQ(p.GetCharacterID(), "ken");
    EXPECT_EQ(p.GetNationality(), "JP");
    // No onFrame has run: the appearance file is written within _SetMember, apart from the session
    // record.
    EXPECT_EQ(f.storage.files[f.file("appearance_")]["equippedAccessories"].size(), 1u);
    // 500 is the skills' part and 280 equals 4 x 70, so the physical side enters with its base and
    // not with the original 100; 3/4 of it is 210.
    EXPECT_EQ(r._FPI, 5 * 100 + 210); // floor(500 + 3/4 x 280)
    EXPECT_EQ(p._GetMember(1)->id(), "ken");
    EXPECT_EQ(p._GetMember(2), nullptr);
}

// Fighter records of other players reach the demo: parts of the wrong kind count as missing.
TEST(Player, AFighterRecordOfTheWrongShapeGivesAFighterWithoutValues) {
    PlayerFixture f;
    auto& p = f.started();
    // The first is not an object at all; the second is one whose parts are a string, a number and
    // a string where objects or arrays belong.
    const json shapes[] = {json::array({1, 2}),
                           {{"team", "ken"}, {"physicalData", 5}, {"fightingSkills", {{"self", "strong"}}}}};
    for (const json& bad : shapes) {
        EXPECT_NO_THROW(p._SetMember(bad));
        EXPECT_TRUE(p.GetCharacterID().is_null());
        EXPECT_EQ(p.record().physicalData.data().find("Stamina")->base, 0);
        EXPECT_NO_THROW(p.Demo_OverwriteMe(bad));
        EXPECT_EQ(p.record().fightingSkills.data().find("Boxing")->base, 0);
    }
}

TEST(Player, TheApprenticesShareCountsSpareGlovesUpToTheNumberOfHolders) {
    // Boxing boosters 100, 60 and 20 give floor(x 0.15) = 15, 9 and 3.
    const std::vector<json> inventory = {
        glove("cheap", "rare", 100, 20),
        glove("dear", "srare", 3000, 100),
        glove("mid", "uncommon", 900, 60),
        glove("worn", "rare", 9000, 200),
        {{"id", "hat"}, {"identifier", "hat"}, {"booster", {{"Boxing", 500}}}}};
    // One holder gets the 100 booster, so 15, although the cheap glove stands first in the
    // inventory. With two active of five the current value is 15 + 9 = 24, while the maximum
    // assumes five holders for three gloves and gives 15 + 9 + 3 = 27. The worn glove would add 30
    // and the hat 75 if they counted.
    const struct {
        const char* what;
        int all;
        int active;
        std::int64_t current;
        std::int64_t maximum;
    } cases[] = {
        {"no apprentices: no glove counts", 0, 0, 0, 0},
        {"three holders, three spare gloves", 3, 3, 27, 27},
        {"one holder takes the dearest", 1, 1, 15, 15},
        {"two active of five", 5, 2, 24, 27},
    };
    for (const auto& c : cases) {
        PlayerFixture f;
        f.apprentices.totals = game::StatValues{{"Boxing", 7}};
        f.apprentices.count = c.all;
        f.apprentices.active = c.active;
        storeRun(f, {{"name", "Ken"}}, inventory, {glove("worn", "rare", 9000, 200)});
        auto& p = f.started();
        // The 7 comes from the apprentices' own totals; the glove share is added on top.
        EXPECT_EQ(p.GetFightingSkills(SkillMode::Current).apprentice.at("Boxing"), 7 + c.current) << c.what;
        EXPECT_EQ(p.GetFightingSkills(SkillMode::Maximum).apprentice.at("Boxing"), 7 + c.maximum) << c.what;
        EXPECT_EQ(p.GetFightingSkills().apprentice.at("Karate"), 0) << c.what;
        // Gloves are what separates the two figures here, so for two active of five the gap is 27
        // - 24 = 3.
        EXPECT_EQ(p.record()._MaxFPI - p.record()._FPI, c.maximum - c.current) << c.what;
    }
}

TEST(Player, TheSummaryIsKeptForAFrameUntilItsInputsChange) {
    PlayerFixture f;
    f.apprentices.totals = game::StatValues{{"Boxing", 4}};
    f.apprentices.count = f.apprentices.active = 1;
    storeRun(f, {{"name", "Ken"}}, {glove("g1", "rare", 100, 100)});
    auto& p = f.started();
    // No onFrame is called in this test, so later differences have to come from noticing a changed
    // input and not from a new frame. The address is kept to show that an unchanged second call
    // gives back the same object.
    const auto* first = &p.GetFightingSkills();
    EXPECT_EQ(first->apprentice.at("Boxing"), 4 + 15);
    EXPECT_EQ(&p.GetFightingSkills(), first);

    // Within the same frame: the apprentices change...
    f.apprentices.totals = game::StatValues{{"Boxing", 9}};
    EXPECT_EQ(p.GetFightingSkills().apprentice.at("Boxing"), 9 + 15);
    f.apprentices.active = 0;
    EXPECT_EQ(p.GetFightingSkills().apprentice.at("Boxing"), 9);
    // ...the glove is worn and no longer spare...
    f.apprentices.active = 1;
    json look = fighter(10, 10);
    look["team"][0]["equippedAccessories"] = json::array({glove("g1", "rare", 100, 100)});
    p._SetMember(look);
    EXPECT_EQ(p.GetFightingSkills().apprentice.at("Boxing"), 9);
    EXPECT_EQ(p.GetFightingSkills().self.at("Boxing"), 10);
    // ...skill points are allocated...
    p.UpdateBaseFightingSkills({{"Boxing", 5}});
    EXPECT_EQ(p.GetFightingSkills().self.at("Boxing"), 15);
    // ...and the record is replaced by one without the skill points and the worn glove.
    f.storage.files.erase(f.file("fightingskills"));
    f.storage.files[f.file("appearance_")]["equippedAccessories"] = json::array();
    // The inventory file still lists the glove. With nothing equipped it is spare again and gives
    // its 15, while the missing skills file leaves Boxing at 0.
    p.LoadPlayerFromHDD();
    EXPECT_EQ(p.GetFightingSkills().self.at("Boxing"), 0);
    EXPECT_EQ(p.GetFightingSkills().apprentice.at("Boxing"), 9 + 15);
}

TEST(Player, TheSavePassWritesOncePerFrameAndOnlyWhileTheLockIsOpen) {
    PlayerFixture f;
    auto& p = f.make();
    p.LoadPlayerFromHDD();
    p.SetName("Ken");
    p.onFrame();
    EXPECT_EQ(f.sessionWrites(), 0); // the start-up holds the lock
    EXPECT_EQ(f.friends.lock, 1);

    // Friends and apprentices carry their own lock, and the player passes its value on to them.
    p.LockSavingToHDD(0);
    EXPECT_EQ(f.friends.lock, 0);
    EXPECT_EQ(f.apprentices.lock, 0);
    // Fifty changes in one frame lead to a single write holding the last name; the frame after it
    // finds nothing dirty and writes nothing.
    for (int i = 0; i < 50; ++i)
        p.SetName("Ken " + std::to_string(i));
    p.onFrame();
    EXPECT_EQ(f.sessionWrites(), 1);
    EXPECT_EQ(f.sessionFile()["name"], "Ken 49");
    p.onFrame();
    EXPECT_EQ(f.sessionWrites(), 1);
    p.SetName("Ryu");
    p.onFrame();
    EXPECT_EQ(f.sessionWrites(), 2);
    EXPECT_EQ(f.sessionFile()["bld_ver"], 159627);
    EXPECT_EQ(f.services.logsOf("info").size(), 1u);

    // A failed write is tried again a second later...
    f.storage.failWrites = true;
    p.SetName("Gen");
    p.onFrame();
    EXPECT_EQ(f.sessionWrites(), 3);
    EXPECT_EQ(f.fakeRequests.recordsWritten, 2); // only a written record hands over the credits
    // The retry waits on a timer, so another frame by itself writes nothing.
    p.onFrame();
    EXPECT_EQ(f.sessionWrites(), 3);
    // The timer just makes the record due again and onFrame does the write, which is why storage
    // may still be failing while the second passes.
    f.advanceMs(1000);
    f.storage.failWrites = false;
    p.onFrame();
    EXPECT_EQ(f.sessionWrites(), 4);
    EXPECT_EQ(f.sessionFile()["name"], "Gen");
    // ...unless a change comes first, which takes the retry's place.
    f.storage.failWrites = true;
    p.SetName("Dan");
    p.onFrame();
    f.storage.failWrites = false;
    p.SetName("Dan!");
    EXPECT_EQ(f.timers.activeCount(), 0u);
    p.onFrame();
    EXPECT_EQ(f.sessionWrites(), 6);

    // Without a user id the changes wait.
    f.services.uid.reset();
    p.SetName("Sagat");
    p.onFrame();
    // The count stays up through the skipped pass, so the change is written once an id exists,
    // without being marked again.
    EXPECT_EQ(p.dirtyCount(), 1);
    f.services.uid = "tst_device";
    p.onFrame();
    EXPECT_EQ(f.sessionFile()["name"], "Sagat");
}

TEST(Player, TheRecordAndItsSubFilesRoundTripWithUnknownKeysKept) {
    PlayerFixture f;
    f.tables.trophyServer = {{"tro_01", json::object()}, {"tro_02", json::object()}};
    f.storage.files[f.file("inventory_")] = json::array({glove("g1", "rare", 100, 20)});
    f.storage.files[f.file("rankitem_")] = {{"rit_001", 2}};
    f.storage.files[f.file("championships_")] = {{"3", {{"id", 30000001}, {"stats", "joined"}}}};
    f.sessionFile() = {
        {"name", "Ken"}, {"futureKey", {{"kept", true}}}, {"encodedAchievements", {{"tro_01", "d"}}}};
    auto& first = f.started();
    first._SetMember(fighter(40, 20));
    first.UpdateDollar(300, 0);
    first.QueueUnlocked("queueMove", "box_01");
    first.UpdateLogin(f.clock.now);
    first.onFrame();
    const json saved = f.sessionFile();
    EXPECT_EQ(saved["futureKey"], (json{{"kept", true}}));
    EXPECT_EQ(saved["encodedAchievements"]["tro_01"], "d");
    EXPECT_EQ(saved["encodedAchievements"]["tro_02"], 0);
    // These keys live in sub-files or are computed, so a copy in the session file could disagree
    // with them.
    for (const char* own : {"team", "physicalData", "achievements", "_level", "rank", "business", "ai"})
        EXPECT_FALSE(saved.contains(own)) << own;

    PlayerFixture g;
    g.tables.trophyServer = f.tables.trophyServer;
    // The copied files are what the second player starts from, so agreement below means they are
    // enough to rebuild the record. _FPI and rank are computed again and have to come out the
    // same.
    g.storage.files = f.storage.files;
    auto& second = g.started();
    second.onFrame();
    EXPECT_EQ(g.sessionFile(), saved);
    for (const char* key :
         {"team", "physicalData", "fightingSkills", "accessories", "rankitem", "championships",
          "unlockedMoveQueue", "login", "dollar", "achievements", "_FPI", "rank"})
        EXPECT_EQ(second.GetPlayerStats(key), first.GetPlayerStats(key)) << key;
    EXPECT_EQ(g.business().loads, 1);
}

TEST(Player, AnOlderFileLoadsWithTheNewDefaultsAndLosesRetiredKeysAtItsNextWrite) {
    PlayerFixture f;
    // Mixes retired keys (income, nBusiness), a value of the wrong kind (dollar) and a derived one
    // (rank); keys introduced later are missing.
    f.sessionFile() = {{"name", "Old"}, {"income", 70}, {"nBusiness", 2}, {"dollar", "lots"}, {"rank", 9}};
    auto& p = f.started();
    const auto& r = p.record();
    EXPECT_TRUE(r.unlockedMoveQueue.empty());
    EXPECT_EQ(r.GoldReserve, (json{{"Bribe", 1}}));
    EXPECT_EQ(r.dollar, 0);                      // a value of the wrong kind keeps the default
    EXPECT_EQ(r.rank, 1);                        // derived values are computed, not read
    EXPECT_EQ(p.GetPlayerStats()["income"], 70); // kept on the record...
    p.SetName("New");
    p.onFrame();
    EXPECT_FALSE(f.sessionFile().contains("income")); // ...until the next write
    EXPECT_FALSE(f.sessionFile().contains("nBusiness"));
    EXPECT_TRUE(f.sessionFile().contains("unlockedSubModeQueue"));
}

TEST(Player, ChangesOfTheFighterDecideBetweenUploadingNowLaterOrNot) {
    PlayerFixture f;
    storeRun(f, {{"name", "Ken"}});
    auto& p = f.started();
    // A write compares the fighter with the snapshot of an earlier write. After a load there is
    // none, so this write uploads nothing and the pending flag waits for the home scene.
    p.MarkDirty();
    p.onFrame(); // the first write after a load only takes the snapshot
    EXPECT_TRUE(f.fakeRequests.posts.empty());
    EXPECT_TRUE(p.record()._bToBeUploadedToServer);
    f.events.dispatch("onHomeSceneEntered");
    f.events.dispatch("onHomeSceneEntered");
    ASSERT_EQ(f.fakeRequests.posts.size(), 1u);
    EXPECT_FALSE(p.record()._bToBeUploadedToServer);

    // A raised skill uploads at the next write.
    p.UpdateBaseFightingSkills({{"Karate", 3}});
    p.MarkDirty();
    p.onFrame();
    ASSERT_EQ(f.fakeRequests.posts.size(), 2u);
    EXPECT_EQ(f.fakeRequests.posts[1]["fightingSkills"]["self"]["Karate"], 3);
    // A raised skill and a new name in one frame only mark the upload pending.
    p.UpdateBaseFightingSkills({{"Karate", 3}});
    p.SetName("Ryu");
    p.onFrame();
    EXPECT_EQ(f.fakeRequests.posts.size(), 2u);
    EXPECT_TRUE(p.record()._bToBeUploadedToServer);
    // A change nobody else sees uploads nothing.
    p.UpdateDollar(10, 0);
    p.onFrame();
    EXPECT_EQ(f.fakeRequests.posts.size(), 2u);

    // A refused upload stays pending and goes again at the next visit.
    f.fakeRequests.accept = false;
    f.events.dispatch("onHomeSceneEntered");
    EXPECT_TRUE(p.record()._bToBeUploadedToServer);
    f.fakeRequests.accept = true;
    f.events.dispatch("onHomeSceneEntered");
    // The fake records refused posts too: 2 so far, one refused and one accepted make 4.
    EXPECT_EQ(f.fakeRequests.posts.size(), 4u);
    EXPECT_FALSE(p.record()._bToBeUploadedToServer);

    // The upload includes team and rank, which the session file leaves out, and drops what
    // concerns the player alone.
    const json& info = f.fakeRequests.posts.back();
    EXPECT_EQ(info["name"], "Ryu");
    EXPECT_EQ(info["rank"], 1);
    EXPECT_EQ(info["team"][0]["id"], "ken");
    for (const char* privateField : {"exp", "stamina", "quests", "winlose", "GoldReserve", "rivals", "login"})
        EXPECT_FALSE(info.contains(privateField)) << privateField;
}

TEST(Player, TheUpdateBringsTheRecordUpToNowAfterALongAbsence) {
    PlayerFixture f;
    f.businessScript = {.income = 100, .owned = 1, .cycle = 3600};
    f.apprentices.currentUpkeep = 30;
    // The condition holds from level 1 on; achieving it receives it at once, and receiving it puts
    // AnyLevel into the mode queue.
    f.tables.modeServer = {
        {"AnyLevel",
         {{"condition", json::array({json::array({{{"operator", ">="}, {"operand", {"level", 1}}}})})},
          {"WhenAchieved", "receive"},
          {"WhenReceived", "queueMode"}}}};
    // Three cycles of 3600 s plus 100 s, so 10900 s have passed. Each cycle pays 100 - 30 = 70 and
    // the dollars go from 10 to 220; the last 100 s bring no payment, although lastUpdatedTime
    // still moves to now.
    const std::int64_t then = f.clock.now - 3 * 3600 - 100;
    json stamina = game::EnergyMeter::New(0, 15, 240, "StaminaRegenerationSec").toJson();
    stamina["updatedTime"] = then;
    storeRun(f, {{"name", "Ken"},
                 {"playSec", 50},
                 {"dollar", 10},
                 {"stamina", stamina},
                 {"moneyLoopActivated", true},
                 {"lastUpdatedTime", then},
                 {"winHistory", {{"history", {{"rival", {then}}}}}}});
    auto& p = f.started();
    const int dirtyBefore = p.dirtyCount();
    p.UpdatePlayerEverySec(f.clock.now);
    const auto& r = p.record();
    // One call adds one second of play; time away is not counted.
    EXPECT_EQ(r.playSec, 51);
    EXPECT_EQ(r.stamina.val, 15);
    EXPECT_EQ(r.physicalData.data().lastUpdateTime, f.clock.now);
    EXPECT_TRUE(r.winHistory.history().empty());
    EXPECT_EQ(r.dollar, 10 + 3 * (100 - 30)); // one payment per cycle
    EXPECT_EQ(r.lastUpdatedTime, f.clock.now);
    // Gross income of 3 x 100; the upkeep reduces the dollars and not this total.
    EXPECT_EQ(r.AccumulatedIncomeForThisPeriod, 300);
    EXPECT_EQ(r.uid, "tst_device");
    EXPECT_EQ(r.unlockedModeQueue, (std::vector<std::string>{"AnyLevel"}));
    EXPECT_GT(p.dirtyCount(), dirtyBefore);
    EXPECT_EQ(f.raisedOf("playerUpdated").size(), 1u);
    EXPECT_GE(f.business().saves, 1);

    EXPECT_EQ(p.DequeueUnlockedMode(), "AnyLevel");
    p.onFrame();
    // Taken after onFrame has written the changes, to show that a dequeue from an empty queue
    // leaves the record clean.
    const int clean = p.dirtyCount();
    EXPECT_FALSE(p.DequeueUnlockedMode());
    EXPECT_EQ(p.dirtyCount(), clean);
}

TEST(Player, TheMoneyLoop) {
    struct Case {
        const char* what;
        ScriptedBusinessSet::Script business;
        std::int64_t upkeep;
        std::int64_t dollars;
        std::int64_t lastUpdated; // seconds before now; 0: never
        std::int64_t expectedDollars;
        std::int64_t expectedLastUpdated; // seconds before now; -1: still 0
    };
    // In the third row income 100 less upkeep 150 makes a payment of -50, more than the 20 dollars
    // cover, so it is left out while the time still moves on. A step of 0 or less would get no
    // further, so the loop stops and takes now as its time. In the last row a step advances 1 s,
    // so kMaxMoneySteps steps end 25 s short of now and the rest is left.
    const Case cases[] = {
        {"nothing owned, no upkeep: never starts", {}, 0, 50, 0, 50, -1},
        {"the first update only sets the time base", {.income = 100, .owned = 1}, 0, 0, 0, 0, 0},
        {"a payment larger than the dollars is skipped", {.income = 100, .owned = 1}, 150, 20, 7300, 20, 0},
        {"upkeep alone starts the loop", {.income = 0, .owned = 0}, 40, 100, 3600, 60, 0},
        {"a step of 0 ends the loop", {.income = 100, .owned = 1, .forcedStep = 0}, 0, 0, 500, 0, 0},
        {"a negative step ends the loop", {.income = 100, .owned = 1, .forcedStep = -5}, 0, 0, 500, 0, 0},
        {"one update takes a bounded number of steps",
         {.income = 100, .owned = 1, .forcedStep = 1},
         0,
         0,
         game::Player::kMaxMoneySteps + 25,
         0,
         25},
    };
    for (const auto& c : cases) {
        PlayerFixture f;
        f.businessScript = c.business;
        f.apprentices.upkeep = f.apprentices.currentUpkeep = c.upkeep;
        json session = {{"dollar", c.dollars}};
        if (c.lastUpdated > 0)
            session.update({{"lastUpdatedTime", f.clock.now - c.lastUpdated}, {"moneyLoopActivated", true}});
        storeRun(f, session);
        auto& p = f.started();
        p.UpdatePlayerEverySec(f.clock.now);
        EXPECT_EQ(p.record().dollar, c.expectedDollars) << c.what;
        const std::int64_t last = p.record().lastUpdatedTime;
        // -1 compares the raw time with 0; other rows compare how far it lies before now, since
        // the table holds distances and not clock values.
        EXPECT_EQ(c.expectedLastUpdated < 0 ? last : f.clock.now - last,
                  c.expectedLastUpdated < 0 ? 0 : c.expectedLastUpdated)
            << c.what;
    }
}

TEST(Player, LoginStateFriendCodeAndTheSocialNetworkLink) {
    PlayerFixture f;
    f.tables.trophyServer = {{"facebookConnect", json::object()}};
    auto& p = f.started();
    // Without a recorded login the current time is returned; the first login then fixes it, and a
    // second one reports false.
    EXPECT_EQ(p.GetFirstPlayTime(), f.clock.now);
    EXPECT_TRUE(p.UpdateLogin(f.clock.now - 10));
    EXPECT_EQ(p.GetFirstPlayTime(), f.clock.now - 10);
    EXPECT_FALSE(p.UpdateLogin(f.clock.now));

    std::optional<std::string> code;
    p.ReloadFriendCode([&](const auto& c) { code = c; });
    EXPECT_EQ(code, "abcdefghi");
    EXPECT_EQ(p.GetFriendCode(), "abcdefghi");
    f.fakeRequests.friendCode.reset();
    p.ReloadFriendCode({});
    EXPECT_FALSE(p.GetFriendCode()); // absent after a failure

    std::vector<bool> answers;
    f.fakeRequests.fbAnswer = std::string("fb-42");
    p.FB_Login([&](bool ok) { answers.push_back(ok); });
    // Already connected, the second login answers true without asking again, and it adds no log
    // entry.
    p.FB_Login([&](bool ok) { answers.push_back(ok); });
    EXPECT_EQ(answers, (std::vector<bool>{true, true}));
    EXPECT_EQ(f.fakeRequests.fbAsks, 1);
    EXPECT_EQ(p.record().fb_id, "fb-42");
    EXPECT_TRUE(p.record().achievements.getInfo("facebookConnect")->receivable);
    std::optional<json> list;
    p.FB_GetFriendList([&](const auto& l) { list = l; });
    EXPECT_EQ(list, json::array());
    EXPECT_EQ(f.fbFriend.initialised, "fb-42");

    p.FB_Logout();
    EXPECT_FALSE(p.isFBConnected());
    EXPECT_EQ(f.fbFriend.clears, 1);
    EXPECT_EQ(f.services.logsOf("fbconnect"),
              (std::vector<json>{{{"varchar:etype", "enabled"}}, {{"varchar:etype", "disabled"}}}));
}

TEST(Player, TheDebugResetKeepsTheNameAndTheDemoFighterScalesTheLevel) {
    PlayerFixture f;
    storeRun(f, {{"name", "Ken"}, {"dollar", 900}, {"rivals", {"a", "b"}}});
    auto& p = f.started();
    // Friend stats and the opponents' cache lie outside the record, so the reset has to reach them
    // separately.
    f.friends.stats = {{"x", {{"stats", 2}}}};
    p._Debug_ResetAll();
    EXPECT_EQ(p.record().name, "Ken");
    EXPECT_EQ(p.record().dollar, 0);
    EXPECT_TRUE(p.record().rivals.empty());
    EXPECT_EQ(f.friends.stats, json::object());
    EXPECT_EQ(f.opponents.clears, 1);
    EXPECT_GT(p.dirtyCount(), 0);

    json demo = fighter(100, 50);
    demo["_level"] = 10;
    p.Demo_OverwriteMe(demo);
    // Level 10 is raised by half to 15 and the experience set to the base of that level. Physical
    // values are split as for a normal fighter, so 100 gives a base of 70.
    EXPECT_EQ(p.record()._level, 15);
    EXPECT_EQ(p.record().exp, f.growth.GetBaseExpFromLevel(15));
    EXPECT_EQ(p.record().physicalData.data().find("Defense")->base, 70);
    EXPECT_TRUE(p.record().physicalData.data().bNoSaveLoad);
    EXPECT_EQ(p.record().HPDrink, 999);
}
