/*
 * Checks that what a player does survives a restart and reaches the disk in the right order. The
 * record is one file; the inventory, rank items and worn accessories are others, and onFrame()
 * writes the record only once those are stored. The fake storage can refuse writes (failWrites) or
 * hold them in a queue until release() (deferWrites), which lets the tests stop between two steps.
 * A refused write is tried again a second later. A restart is played by a second fixture that gets
 * only the first one's files.
 */
#include "game/player.h"
#include "playerfixture.h"

#include <algorithm>
#include <gtest/gtest.h>

using gametest::PlayerFixture;
using nlohmann::json;

namespace {

// The id and the identifier are the same, so building the glove again with the same name refers to
// the same item; EquipAccessory is called that way on a glove bought earlier.
json rareGlove(const char* identifier, std::int64_t dollars) {
    return {{"id", identifier},
            {"identifier", identifier},
            {"rarity", "rare"},
            {"price", {{"dollar", dollars}}},
            {"booster", {{"Boxing", 12}, {"EXP", 1.5}}}};
}

// Limit breaks and gym upgrades look up their rows here. The saving and the loading fixture both
// need the same tables, or the two records could not be compared.
void useShippedTables(PlayerFixture& f) {
    f.tables.limitBreak = game::LimitBreak(gametest::dataTable("training/limitbreakServer"));
    f.tables.gyms =
        game::GymTables(gametest::dataTable("gym/gymServer"), gametest::dataTable("gym/gymClient"));
}

// The record as it is read, without what belongs to one run only. The trophy sets count in their saved form:
// a received row keeps no count.
json lasting(const game::Player& p) {
    json j = p.GetPlayerStats();
    j["achievements"] = p.record().achievements.CloneForSave();
    for (const char* runOnly : {"ai", "maxAudience", "tournamentTicket", "matchmakingTicket",
                                "_bToBeUploadedToServer", "LastUpdatedMoneyForThisPeriod",
                                "AccumulatedIncomeForThisPeriod", "AccumulatedExpenditureForThisPeriod"})
        j.erase(runOnly);
    return j;
}

} // namespace

TEST(PlayerSave, ARunOfOperationsSavedAndLoadedAgainGivesTheSameRecord) {
    PlayerFixture f;
    useShippedTables(f);
    f.quests.areas = {{{"id", "area_1"}}};
    auto& p = f.started();
    // The order of the following steps matters: money comes before the purchases, experience
    // before the bonus points are spent, and a glove before it is equipped.
    p._SetMember({{"team", {{{"id", "ken"}}}},
                  {"fightingSkills", {{"self", {{"Boxing", 30}, {"Karate", 12}}}}},
                  {"physicalData", {{"self", {{"Stamina", 60}, {"Defense", 20}}}}}});
    p.UpdateDollar(20000, 0, "shop");
    p.UpdateGold(30, "shop_gold", true);
    p.UpdateGold(20, "reward_quest");
    // 35 is more than either the 30 or the 20 credited above, so it cannot come from one of them
    // alone.
    p.UpdateGold(-35, "staminadrink");
    p.UpdateStaminaDrink(3, "shop");
    p.UpdateRageDrink(1);
    p.UpdateStamina(-4);
    p.UpdateBattleTicket(2);
    p.AddRage(0.25);
    p.UpdateExp(f.growth.GetBaseExpFromLevel(10) + 7);
    // A new player has no bonus points to give up; the levels gained in the line above provide
    // them.
    p.UpdateBonusPoint(-4);
    p.UpdateBaseFightingSkills({{"Boxing", 4}});
    p.AddRankItem("box_003", 2);
    p.AddRival("r1");
    p.UpdateWins({{"battletype", {{"SF", 1}}}, {"opponent", "r1"}, {"time", f.clock.now}});
    p.UpdateLoses({{"battletype", {{"SP", 1}}}, {"opponent", "pal"}, {"time", f.clock.now}});
    p.UpdateNoGuardCount(false);
    p.IncrementQuestProgress("area_1", "que_1");
    p.UpdateAreaProgress("area_1", 1);
    p.IncrementQuestCountry();
    p.JoinChampionship(10000001, {{"expire", f.clock.now + 600}});
    p.SetChampionshipScore(10000001, 40);
    ASSERT_TRUE(p.BuyAccessory(rareGlove("g1", 900)).ok());
    p.AddAccessory(rareGlove("g2", 400), false);
    p.EquipAccessory(rareGlove("g1", 900));
    ASSERT_TRUE(p.EngageTraining("ite_101").ok());
    ASSERT_TRUE(p.BuyLimitBreak("Stamina")->ok());
    ASSERT_TRUE(p.UpgradeGym().ok());
    p.AddGoldReserveForBribe();
    p.SetReviewStatus({{"status", "later"}});
    p.QueueUnlocked("queueTraining", "ite_102");
    p.UpdateAudience(500);
    f.clock.now += 30;
    p.UpdatePlayerEverySec(f.clock.now);
    // Everything pending has to be in the files before they are copied to the second fixture.
    p.onFrame();
    const json before = lasting(p);
    // Guards against two nearly empty records comparing equal: the gym really went up, and the 1.5
    // comes from the EXP booster of the equipped "g1".
    ASSERT_EQ(before["gymLevel"], 2);
    ASSERT_NEAR(before["expMultiplier"].get<double>(), 1.5, 1e-9);

    PlayerFixture g;
    useShippedTables(g);
    g.storage.files = f.storage.files;
    auto& again = g.started();
    // The diff is a JSON patch, empty when both sides are equal; on a failure it prints the paths
    // that differ.
    EXPECT_EQ(json::diff(before, lasting(again)), json::array());
    EXPECT_EQ(again.GetFightingSkills().bonus, p.GetFightingSkills().bonus);
    EXPECT_EQ(again.record()._FPI, p.record()._FPI);
}

// Old inventories counted identical accessories; a count no player reaches is not expanded.
TEST(PlayerSave, AHugeStoredQuantityIsCappedAndLogged) {
    PlayerFixture f;
    f.storage.files[f.file("inventory_")] = {{{"id", "hat"}, {"quantity", 100000000}},
                                             {{"id", "cap"}, {"identifier", "cap"}, {"quantity", 3}}};
    f.sessionFile() = {{"name", "Ken"}};
    auto& p = f.started();
    // The hats are cut to 100 and the three caps are kept whole, 103 in all. Only the capped row
    // is logged, with the number dropped.
    EXPECT_EQ(p.GetPurchasedAccessories().size(), game::Inventory::kMaxQuantity + 3);
    EXPECT_EQ(f.services.logsOf("inventory"), (std::vector<json>{{{"varchar:error", "quantity capped"},
                                                                  {"varchar:acs_id", "hat"},
                                                                  {"int:quantity", 100000000},
                                                                  {"int:dropped", 100000000 - 100}}}));
}

// The record is written only after the file of what it paid for: at a restart, no payment without its item.
TEST(PlayerSave, AFailedWriteOfAnItemIsRetriedAndTheRecordWaitsForIt) {
    const struct {
        const char* file;
        // An ASSERT in these lambdas leaves only the lambda, so the rest of the case still runs
        // after a failure.
        std::function<void(game::Player&)> change;
    } cases[] = {
        {"inventory_", [](game::Player& p) { ASSERT_TRUE(p.BuyAccessory(rareGlove("g9", 300)).ok()); }},
        {"rankitem_", [](game::Player& p) { ASSERT_TRUE(p.AddRankItem("gen_001", 1)); }},
        {"appearance_", [](game::Player& p) { p.EquipAccessory(rareGlove("free", 0)); }},
    };
    for (const auto& c : cases) {
        PlayerFixture f;
        f.sessionFile() = {{"dollar", 1000}};
        auto& p = f.started();
        // Writes whatever starting the player left pending, so that the later count contains only
        // the change under test.
        p.onFrame();
        const int recordWrites = f.sessionWrites();
        f.storage.failWrites = true;
        c.change(p);
        f.storage.failWrites = false;
        // Writing works again, but the retry is not due yet: neither the item's file nor the
        // record may appear in this frame.
        p.onFrame();
        EXPECT_FALSE(f.storage.files.contains(f.file(c.file))) << c.file;
        EXPECT_EQ(f.sessionWrites(), recordWrites) << c.file;

        // Once the second has passed, a single frame stores both the item and, after it, the
        // record.
        f.advanceMs(1000);
        p.onFrame();
        EXPECT_TRUE(f.storage.files.contains(f.file(c.file))) << c.file;
        EXPECT_EQ(f.sessionWrites(), recordWrites + 1) << c.file;
        // What the record paid is in its file next to the item.
        if (std::string(c.file) == "inventory_") {
            // 1000 - 300 for the glove.
            EXPECT_EQ(f.sessionFile()["dollar"], 700);
        }
    }
}

namespace {

// The names of the writes that wait for the disk, in order.
std::vector<std::string> queuedNames(const PlayerFixture& f) {
    std::vector<std::string> names;
    // The first element of a queued entry is the file name.
    for (const auto& q : f.storage.queued)
        names.push_back(std::get<0>(q));
    return names;
}

bool holds(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

// Written by the writer thread, the item's file must be on the disk before the record is even queued; a
// write that the writer reports failed is retried a second later, and the record waits on.
TEST(PlayerSave, TheRecordWaitsForAnItemFileOnItsWayToTheDisk) {
    PlayerFixture f;
    f.sessionFile() = {{"dollar", 1000}};
    auto& p = f.started();
    p.onFrame();
    const int recordWrites = f.sessionWrites();
    // From here on a write only joins the queue and reaches the files when release() is called.
    f.storage.deferWrites = true;
    ASSERT_TRUE(p.BuyAccessory(rareGlove("g9", 300)).ok());
    p.onFrame();
    p.onFrame(); // still on its way
    EXPECT_TRUE(holds(queuedNames(f), f.file("inventory_")));
    EXPECT_FALSE(holds(queuedNames(f), f.file("savedsession_")));

    // The failure comes to light only at release, after the player has already handed the write
    // over.
    f.storage.failWrites = true;
    f.storage.release();
    f.storage.failWrites = false;
    p.onFrame();
    // A write reported as failed does not count as stored, so the record stays out of the queue.
    EXPECT_FALSE(holds(queuedNames(f), f.file("savedsession_")));
    EXPECT_EQ(f.sessionWrites(), recordWrites);

    f.advanceMs(1000);
    p.onFrame(); // the item again
    EXPECT_TRUE(holds(queuedNames(f), f.file("inventory_")));
    // Being queued again is not enough either: the record follows only after the release below has
    // stored the inventory.
    EXPECT_FALSE(holds(queuedNames(f), f.file("savedsession_")));
    f.storage.release();
    p.onFrame(); // now the record
    EXPECT_TRUE(holds(queuedNames(f), f.file("savedsession_")));
    f.storage.release();
    EXPECT_EQ(f.sessionWrites(), recordWrites + 1);
    EXPECT_EQ(f.sessionFile()["dollar"], 700);
    EXPECT_TRUE(f.storage.files.contains(f.file("inventory_")));
}

// A credit writes the record at once: the queued item files are flushed first, so that it waits for none.
TEST(PlayerSave, WritingTheRecordNowFlushesTheQueuedFilesFirst) {
    PlayerFixture f;
    f.sessionFile() = {{"dollar", 1000}};
    auto& p = f.started();
    p.onFrame();
    f.storage.deferWrites = true;
    ASSERT_TRUE(p.BuyAccessory(rareGlove("g9", 300)).ok());
    p.onFrame();
    ASSERT_TRUE(holds(queuedNames(f), f.file("inventory_")));
    ASSERT_TRUE(p.WriteRecordNow());
    // Nothing is left waiting even though writes are still deferred: the call itself empties the
    // queue.
    EXPECT_TRUE(f.storage.queued.empty());
    const auto& order = f.storage.written;
    ASSERT_GE(order.size(), 2u);
    // The last element is left out of the range: the inventory must have been written, and before
    // the record, which is checked to be last. If it was not found, the search would return end()
    // and the comparison would fail.
    EXPECT_TRUE(std::find(order.begin(), order.end(), f.file("inventory_")) < order.end() - 1);
    EXPECT_EQ(order.back(), f.file("savedsession_"));
    EXPECT_EQ(f.sessionFile()["dollar"], 700);
}

TEST(PlayerSave, OneFieldIsReadWithoutCopyingTheWholeRecord) {
    PlayerFixture f;
    f.sessionFile() = {{"name", "Ken"}, {"futureKey", 5}};
    auto& p = f.started();
    p.AddAccessory(rareGlove("g1", 100), false);
    // Taken after the setup, so the reads of single fields below must leave the counter where it
    // stands.
    const int copies = f.business().jsonCopies;
    EXPECT_EQ(p.GetPlayerStats("dollar"), 0);
    EXPECT_EQ(p.GetPlayerStats("bonusPoints"), 0);
    // A field that is an object of its own comes back in its saved form.
    EXPECT_EQ(p.GetPlayerStats("physicalData"), p.record().physicalData.CloneForSave());
    EXPECT_EQ(f.business().jsonCopies, copies);

    // The whole record may be copied here, as the counter has been checked already. It serves as
    // the reference: each key read alone must give the same value.
    const json all = p.GetPlayerStats();
    for (const auto& [key, value] : all.items())
        EXPECT_EQ(p.GetPlayerStats(key), value) << key;
    EXPECT_TRUE(p.GetPlayerStats("nationality").is_null());
}
