/*
 * Checks worn accessories and the list of owned items against a fake storage, both in memory and
 * in the JSON that reaches the file. A test fills an object through its public calls, then reads
 * f.storage directly or loads a second object from the same env. Gloves differ only in their
 * identifier, so equality, change detection and counting all turn on that field. The last test
 * switches the fake between refusing and delaying writes while it moves the clock, and there the
 * order of steps matters.
 */
#include "game/appearance.h"
#include "game/inventory.h"
#include "modelfakes.h"

#include <gtest/gtest.h>
#include <set>

namespace {

using nlohmann::json;

json glove(const char* identifier) {
    return {{"id", "glove_red"}, {"identifier", identifier}, {"rarity", 2}};
}

class AppearanceTest : public ::testing::Test {
protected:
    gametest::ModelFixture f;
};

TEST_F(AppearanceTest, EquipReplacesTheWornListAndSavesWhenAsked) {
    auto look = game::Appearance::New("char_07", &f.env);
    look.EquipAccessories(std::vector<json>{glove("a"), glove("b")});
    EXPECT_EQ(f.storage.writes, 0);
    look.EquipAccessories(std::vector<json>{glove("a")}, true);
    EXPECT_EQ(f.storage.files.at("appearance_tst_device.json"),
              (json{{"id", "char_07"}, {"equippedAccessories", {glove("a")}}}));
    look.EquipAccessories(std::nullopt);
    EXPECT_TRUE(look.data().equippedAccessories.empty());

    // Built without an env, this one has nowhere to save: the count stays at the one write made
    // above, although a save is asked for.
    auto bot = game::Appearance::New("char_01");
    bot.EquipAccessories(std::vector<json>{glove("c")}, true);
    EXPECT_EQ(f.storage.writes, 1);
}

TEST_F(AppearanceTest, TheWornListIsHandedOutAsACopy) {
    auto look = game::Appearance::New("char_07");
    look.EquipAccessories(std::vector<json>{glove("a")});
    auto copy = look.GetEquippedAccessoryList();
    copy[0]["identifier"] = "z";
    EXPECT_TRUE(look.isAccessoryEquipped(glove("a")));
    EXPECT_FALSE(look.isAccessoryEquipped(glove("z")));
    // The same id without an identifier is no match.
    EXPECT_FALSE(look.isAccessoryEquipped(json{{"id", "glove_red"}}));
}

TEST_F(AppearanceTest, ChangeDetectionComparesIdentifiers) {
    auto look = game::Appearance::New("char_07");
    look.EquipAccessories(std::vector<json>{glove("a"), glove("b")});
    struct Case {
        std::vector<json> earlier;
        bool changed;
    };
    // Worn are a and b. The same pair in another order is no change; a shorter list is one, and so
    // is an equally long list with c in place of b.
    for (const auto& c : {Case{{glove("b"), glove("a")}, false}, Case{{glove("a")}, true},
                          Case{{glove("a"), glove("c")}, true}}) {
        game::AppearanceData earlier{"char_07", c.earlier};
        EXPECT_EQ(look.HasEquippedChangedFrom(earlier), c.changed) << json(c.earlier).dump();
    }
}

TEST_F(AppearanceTest, SurvivesAReload) {
    auto look = game::Appearance::New("char_07", &f.env);
    look.EquipAccessories(std::vector<json>{glove("a")}, true);
    // No id is given, so it has to come from the file. The second load finds no file and keeps the
    // id it already had.
    auto again = game::Appearance::New(nullptr, &f.env);
    again.load();
    EXPECT_EQ(again.data().toJson(), look.data().toJson());
    f.storage.files.clear();
    again.load();
    EXPECT_EQ(again.id(), "char_07");
}

TEST_F(AppearanceTest, OlderInventoryEntriesBecomeSingleInstances) {
    // Expected entries: cap 3, belt 1 (a quantity of 0 still yields one), shoe 2 sharing s1, hat
    // 1, seven in all.
    f.storage.files["inventory_tst_device.json"] = {
        {{"id", "cap"}, {"quantity", 3}},
        {{"id", "belt"}, {"quantity", 0}},
        {{"id", "shoe"}, {"identifier", "s1"}, {"quantity", 2}},
        {{"id", "hat"}, {"identifier", "h1"}},
    };
    game::Inventory inv(&f.env);
    inv.load();
    const auto& list = inv.GetInventory();
    ASSERT_EQ(list.size(), 3u + 1 + 2 + 1);
    std::set<std::string> caps;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i]["id"], "cap");
        EXPECT_FALSE(list[i].contains("quantity"));
        caps.insert(list[i]["identifier"].get<std::string>());
    }
    // Caps had no identifier, so each instance receives its own, 32 characters long.
    EXPECT_EQ(caps.size(), 3u);
    EXPECT_EQ(caps.begin()->size(), 32u);
    EXPECT_EQ(list[3]["id"], "belt");
    EXPECT_EQ(list[4]["identifier"], "s1");
    EXPECT_EQ(list[5]["identifier"], "s1");
    EXPECT_EQ(list[6], (json{{"id", "hat"}, {"identifier", "h1"}}));
}

TEST_F(AppearanceTest, InventoryCountsInstancesOnce) {
    game::Inventory inv(&f.env);
    inv.Add(glove("a"));
    inv.Add(glove("a"));
    inv.Add(glove("b"));
    EXPECT_EQ(inv.GetQuantity(glove("a")), 1);
    EXPECT_EQ(inv.GetQuantity(glove("c")), 0);
    inv.Delete(glove("a"));
    // Both copies of a were kept and Delete took one, which leaves a and b.
    EXPECT_EQ(inv.GetInventory().size(), 2u);
    inv.Delete(glove("c"));
    EXPECT_EQ(inv.GetInventory().size(), 2u);

    EXPECT_TRUE(inv.save());
    game::Inventory again(&f.env);
    again.load();
    EXPECT_EQ(again.GetInventory(), inv.GetInventory());
}

// A write the storage refuses at once is reported by the save; one refused later by the writer is not known
// yet, and both are written again a second later.
TEST_F(AppearanceTest, AWriteRefusedAtOnceIsReportedAndBothKindsAreRetried) {
    game::Inventory inv(&f.env);
    inv.Add(glove("a"));
    f.storage.failWrites = true;
    EXPECT_FALSE(inv.save());
    EXPECT_TRUE(inv.writePending());
    f.storage.deferWrites = true;
    f.storage.failWrites = false;
    f.advanceMs(1000);
    EXPECT_TRUE(inv.writePending());
    EXPECT_TRUE(inv.save()) << "on its way, not refused yet";
    EXPECT_EQ(f.storage.queued.size(), 1u);
    // The refusal has to be set before release(), where the queued write meets it, and lifted
    // before saveIfDue(), or the retry would fail too.
    f.storage.failWrites = true;
    f.storage.release();
    f.storage.failWrites = false;
    f.storage.deferWrites = false;
    f.advanceMs(1000);
    inv.saveIfDue();
    EXPECT_FALSE(inv.writePending());
    EXPECT_EQ(f.storage.files.at("inventory_tst_device.json").size(), 1u);
}

} // namespace
