/*
 * Checks an accessory catalogue against a small item table: when items are on sale, what locks
 * them, how worn lists change, what records cost and how random gloves are drawn. Each test builds
 * its own fixture, which loads the tables into the catalogue and gives it a server clock, player
 * and trophies that a test can change between calls. Worn lists are compared in order, so the
 * position of an item counts as well as its presence.
 */
#include "game/accessory.h"
#include "modelfakes.h"

#include <gtest/gtest.h>
#include <map>

using gametest::clause;
using nlohmann::json;

namespace {

// One set shared by two characters: slots head, hair, hat, top, legs, hands.
const json kSets = {
    {"S",
     {{"face", {{"occupy", {"head"}}, {"default", "x"}, {"variation", {"f1", "f2"}}}},
      {"hair", {{"occupy", {"hair"}}, {"default", "x"}, {"variation", {"short"}}}},
      {"shirt",
       {{"occupy", {"top"}},
        {"default", "x"},
        {"customization", "x"},
        {"variation", {"white", "red"}},
        {"dollar", 100},
        {"demo", "x"}}},
      {"pants", {{"occupy", {"legs"}}, {"default", "x"}, {"variation", {"grey"}}}},
      {"vest",
       {{"occupy", {"top"}},
        {"customization", "x"},
        {"variation", {"blue"}},
        {"gold", 3},
        {"condition", {{clause("level", ">=", 10)}, {clause("rank", "=", 3)}}}}},
      {"robe", {{"occupy", {"top", "legs"}}, {"variation", {"black"}}}},
      {"hood", {{"occupy", {"hat"}}, {"exclude", {"hair"}}, {"variation", {"red"}}}},
      {"summer", {{"occupy", {"hat"}}, {"variation", {"sun"}}, {"start_date", "7/1/2014"}, {"hours", 48}}},
      {"forever", {{"occupy", {"hat"}}, {"variation", {"x"}}, {"start_date", "12/24/2025"}}},
      {"tomorrow",
       {{"occupy", {"hat"}},
        {"variation", {"x"}},
        {"start_date", "1/2/2026"},
        {"condition", {{clause("level", ">=", 99)}}}}},
      {"broken", {{"occupy", {"hat"}}, {"variation", {"x"}}, {"start_date", "soon"}}},
      {"studious",
       {{"occupy", {"hat"}}, {"variation", {"x"}}, {"condition", {{clause("traininghours", ">=", 2)}}}}},
      {"decorated",
       {{"occupy", {"hat"}}, {"variation", {"x"}}, {"condition", {{clause("tro_x", "=", "cleared")}}}}},
      {"common_gloves", {{"occupy", {"hands"}}, {"variation", {"lv1"}}}},
      {"rare_gloves", {{"occupy", {"hands"}}, {"variation", {"lv3"}}}},
      {"superrare_gloves", {{"occupy", {"hands"}}, {"variation", {"lv4"}}}},
      {"uncommon_gloves", {{"occupy", {"hands"}}, {"variation", {"lv2"}}}}}}};
const json kBases = {
    {"pc_a", {{"accessory", "S"}}}, {"pc_b", {{"accessory", "S"}}}, {"pc_none", json::object()}};

// The catalogue is built from the members above it, so they have to be declared first. The fixed
// seed gives each run the same draws. The zone offset is set before the tables are loaded because
// the start of a sale depends on it.
struct AccessoryFixture {
    explicit AccessoryFixture(std::int64_t utcOffset = 9 * 3600, std::uint64_t seed = 7) : rng(seed) {
        device.utcOffsetSeconds = utcOffset;
        db.InitAccessoryDatabse(kSets, kBases);
    }
    // Dereferences the result unchecked, so the id has to be one of set S.
    json item(const std::string& id, std::optional<std::string> variation = std::nullopt) {
        return *db.New("pc_a", id, std::move(variation));
    }
    std::vector<std::string> ids(const std::vector<json>& list) const {
        std::vector<std::string> out;
        for (const auto& a : list)
            out.push_back(a["id"]);
        return out;
    }
    // Folds the answer into one string, ok or the reason for the refusal, using the player and
    // trophies as they stand at the call.
    std::string reason(const json& it, const std::vector<json>& worn = {}) {
        const json answer = db.IsSelectable({player, &achievements, worn, "pc_a"}, it);
        return answer["selectable"] == true ? "ok" : answer["reason"].get<std::string>();
    }

    lib::Rng rng;
    platform::DeviceInfo device = platform::testDeviceInfo();
    platform::VirtualClock wall;
    gametest::ManualClock server;
    gametest::FakeServices services;
    game::AccessoryCatalogue db{{rng, device, wall, server, &services},
                                gametest::dataTable("rareitem/rareitem")};
    gametest::FakeTrophyPlayer player;
    // The target of 2 lets one unlock leave the trophy unfinished.
    game::TrophySet achievements = game::TrophySet::New({json{{"tro_x", {{"max", 2}}}}});
};

constexpr std::int64_t k20140701NoonTokyo = 1404183600; // 2014-07-01 12:00 at UTC+9

} // namespace

TEST(AccessoryCatalogue, SaleWindowsOpenAtNoonOfTheDeviceZone) {
    AccessoryFixture f;
    const json* summer = f.db.GetAccessoryInfo("pc_a", "summer");
    ASSERT_TRUE(summer);
    // The table gives this entry no customization; a start date that can be read adds it, which
    // puts the item among those a draw without an id can pick.
    EXPECT_EQ((*summer)["customization"], "x");
    EXPECT_EQ((*summer)["sale"],
              (json{{"startTime", k20140701NoonTokyo}, {"endTime", k20140701NoonTokyo + 48 * 3600}}));
    // Characters of one set key share its entries; the record refers to the window.
    EXPECT_EQ(f.db.GetAccessoryInfo("pc_b", "summer"), summer);
    EXPECT_EQ(f.item("summer")["sale"], (*summer)["sale"]);
    // Noon at UTC-5 is 17:00 UTC and noon at UTC+9 is 03:00 UTC, hence 14 hours later.
    EXPECT_EQ(AccessoryFixture(-5 * 3600).db.GetAccessoryInfo("pc_a", "summer")->at("sale")["startTime"],
              k20140701NoonTokyo + 14 * 3600);

    // Both ends of the window belong to the sale: 48 hours are 172800 seconds, and the item is
    // refused from one second after that. For the last case it is 21:00 on January 1 in the
    // device's zone, 15 hours before the sale, and the condition of level 99 doesn't show in the
    // answer.
    const struct {
        const char* id;
        std::int64_t now;
        const char* reason;
    } cases[] = {
        {"summer", k20140701NoonTokyo - 1, "Not In Sale Yet"},
        {"summer", k20140701NoonTokyo, "ok"},
        {"summer", k20140701NoonTokyo + 48 * 3600, "ok"},
        {"summer", k20140701NoonTokyo + 48 * 3600 + 1, "Sale Finished"},
        {"forever", 4102444800, "ok"}, // 2100: a sale without hours never ends
        // Not yet on sale comes before the lock.
        {"tomorrow", 1767268800, "Not In Sale Yet"},
    };
    for (const auto& c : cases) {
        f.server.now = c.now;
        EXPECT_EQ(f.reason(f.item(c.id)), c.reason) << c.id << " " << c.now;
    }
    // A date that does not read keeps the item out of the shop.
    const json* broken = f.db.GetAccessoryInfo("pc_a", "broken");
    EXPECT_FALSE(broken->contains("customization"));
    EXPECT_FALSE(broken->contains("sale"));
}

TEST(AccessoryCatalogue, LocksAndExclusionsDecideWhatThePlayerMayPick) {
    AccessoryFixture f;
    const json vest = f.item("vest");
    // The outer list of the condition holds alternatives: level 10 passes with rank 1, and rank 3
    // passes with level 5. A player without a rank fails the rank clause.
    const struct {
        std::int64_t level;
        std::optional<std::int64_t> rank;
        const char* reason;
    } locks[] = {{10, 1, "ok"}, {5, 3, "ok"}, {5, 1, "Locked"}, {5, std::nullopt, "Locked"}};
    for (const auto& c : locks) {
        f.player.lvl = c.level;
        f.player.rnk = c.rank;
        EXPECT_EQ(f.reason(vest), c.reason) << c.level;
    }
    const json locked = f.db.IsSelectable({f.player, &f.achievements, {}, "pc_a"}, vest);
    EXPECT_EQ(locked["condition"], kSets["S"]["vest"]["condition"]);
    EXPECT_EQ(f.reason(f.item("shirt")), "ok");       // no condition
    EXPECT_EQ(f.reason({{"id", "wings"}}), "Locked"); // not an item of the character's set

    // Training time counts in whole hours, as the trophies count it.
    f.player.workingSec = 7199;
    // 7199 seconds are one whole hour, short of the two asked for.
    EXPECT_EQ(f.reason(f.item("studious")), "Locked");
    f.player.workingSec = 7200;
    EXPECT_EQ(f.reason(f.item("studious")), "ok");

    // Another name is a trophy, complete when its count reaches its target.
    EXPECT_EQ(f.reason(f.item("decorated")), "Locked");
    f.achievements.unlock("tro_x");
    EXPECT_EQ(f.reason(f.item("decorated")), "Locked");
    f.achievements.unlock("tro_x");
    EXPECT_EQ(f.reason(f.item("decorated")), "ok");

    // A worn hood keeps the hair slot empty; a worn shirt only fills its slot.
    EXPECT_EQ(f.reason(f.item("hair"), {f.item("hood")}), "Excluded");
    // The loop above left the player at level 5 without a rank, so Locked comes from the vest's
    // own condition. The shirt shares its slot but doesn't exclude it.
    EXPECT_EQ(f.reason(f.item("vest"), {f.item("shirt")}), "Locked");
    f.player.lvl = 10;
    EXPECT_EQ(f.reason(f.item("vest"), {f.item("shirt")}), "ok");
}

TEST(AccessoryCatalogue, PuttingOnAndTakingOffKeepsEverySlotFilledOnce) {
    AccessoryFixture f;
    const std::vector<json> defaults = f.db.GetDefaultAccessories("pc_a");
    // The order is by key, as nlohmann::json sorts its objects, not the order in which the table
    // is written.
    EXPECT_EQ(f.ids(defaults), (std::vector<std::string>{"face", "hair", "pants", "shirt"}));
    for (const auto& d : defaults)
        EXPECT_FALSE(d.contains("price"));

    const json alien = {{"id", "wings"}, {"variation", "v"}};
    // The new item comes first, worn items that share none of its slots keep their order, and
    // defaults for slots still empty follow at the end. The robe takes top and legs, so shirt and
    // pants both go and neither default returns.
    const struct {
        const char* name;
        std::vector<json> worn;
        std::optional<json> item;
        std::vector<std::string> expected;
    } cases[] = {
        {"free slot: first, the rest kept",
         defaults,
         f.item("summer"),
         {"summer", "face", "hair", "pants", "shirt"}},
        {"a shared slot is replaced", defaults, f.item("vest"), {"vest", "face", "hair", "pants"}},
        {"two slots replace two items", defaults, f.item("robe"), {"robe", "face", "hair"}},
        {"of two worn items in one slot the first stays",
         {f.item("vest"), f.item("shirt"), f.item("face")},
         std::nullopt,
         {"vest", "face", "hair", "pants"}},
        {"items of no entry stay and fill nothing",
         {alien},
         f.item("robe"),
         {"robe", "wings", "face", "hair"}},
        {"no item: the list is only checked",
         {f.item("face")},
         std::nullopt,
         {"face", "hair", "pants", "shirt"}},
    };
    for (const auto& c : cases) {
        const auto before = c.worn;
        // A null json stands for no item, so the call only drops clashes and fills empty slots.
        const auto after = f.db.EquipAccessory("pc_a", c.worn, c.item.value_or(json()));
        EXPECT_EQ(f.ids(after), c.expected) << c.name;
        EXPECT_EQ(c.worn, before) << c.name;
        for (const auto& a : after)
            EXPECT_FALSE(a.contains("price")) << c.name;
    }

    // A worn default whose slot the new item excludes goes, and the refill puts a fresh one back.
    const auto hooded = f.db.EquipAccessory("pc_a", defaults, f.item("hood"));
    EXPECT_EQ(f.ids(hooded), (std::vector<std::string>{"hood", "face", "pants", "shirt", "hair"}));

    // Taking off the only item of a slot that has a default puts a fresh default at the end.
    const auto vested = f.db.EquipAccessory("pc_a", defaults, f.item("vest"));
    const auto bare = f.db.RemoveAccessory("pc_a", vested, f.item("vest"));
    EXPECT_EQ(f.ids(bare), (std::vector<std::string>{"face", "hair", "pants", "shirt"}));
    EXPECT_FALSE(bare.back().contains("price"));

    const json glove = *f.db.New("pc_a", "rare_gloves", std::nullopt, "rare");
    const auto gloved = f.db.EquipAccessory("pc_a", defaults, glove);
    // The hands slot has no default, so taking the glove off leaves it empty and the list equals
    // the defaults again.
    EXPECT_EQ(f.ids(f.db.RemoveRareAccessory("pc_a", gloved)), f.ids(defaults));
    // A default item of two slots comes back once when both are free.
    const json twoSlots = {
        {"T", {{"suit", {{"occupy", {"top", "legs"}}, {"default", "x"}, {"variation", {"navy"}}}}}}};
    // Loading replaces the earlier tables, so they have to be loaded again before the shirt of
    // pc_a can be made below.
    f.db.InitAccessoryDatabse(twoSlots, json{{"pc_t", {{"accessory", "T"}}}});
    EXPECT_EQ(f.ids(f.db.EquipAccessory("pc_t", {}, json())), std::vector<std::string>{"suit"});
    f.db.InitAccessoryDatabse(kSets, kBases);
    // A character without a set changes nothing but prices.
    EXPECT_EQ(f.db.EquipAccessory("pc_none", {alien}, f.item("shirt")), std::vector<json>{alien});
}

TEST(AccessoryCatalogue, RecordsArePricedAndToldApart) {
    AccessoryFixture f;
    const json shirt = f.item("shirt", "red");
    EXPECT_EQ(shirt["identifier"], "shirt");
    EXPECT_EQ(shirt["variation"], "red");
    EXPECT_EQ(shirt["price"], (json{{"dollar", 100}}));
    // Values that are added rest at 0 and multipliers at 1. Nine of the first kind and five of the
    // second make the 14.
    EXPECT_EQ(shirt["booster"]["Boxing"], 0);
    EXPECT_EQ(shirt["booster"]["EXP"], 1);
    EXPECT_EQ(shirt["booster"].size(), 14u);
    EXPECT_FALSE(shirt.contains("rarity"));

    // No id draws a shop item; no variation one of the entry's.
    for (int i = 0; i < 20; ++i) {
        const json drawn = *f.db.New("pc_a", std::nullopt);
        EXPECT_TRUE(drawn["id"] == "shirt" || drawn["id"] == "vest" || drawn["id"] == "summer" ||
                    drawn["id"] == "forever" || drawn["id"] == "tomorrow")
            << drawn["id"];
    }
    // A character without a set, an unknown id and an unknown rarity each give no record.
    EXPECT_FALSE(f.db.New("pc_none", "shirt"));
    EXPECT_FALSE(f.db.New("pc_a", "wings"));
    EXPECT_FALSE(f.db.New("pc_a", "common_gloves", std::nullopt, "legendary"));
    EXPECT_EQ(f.services.printed.back(), "accessory not found pc_a common_gloves nil");

    // Two rare gloves of one id made in the same second are still two instances.
    const json a = *f.db.New("pc_a", "common_gloves", std::nullopt, "common");
    const json b = *f.db.New("pc_a", "common_gloves", std::nullopt, "common");
    // Made with a rarity, a glove gets an identifier of its own, where the shirt above just has
    // its id.
    EXPECT_EQ(a["identifier"].get<std::string>().size(), 32u);
    EXPECT_NE(a["identifier"], b["identifier"]);

    // The prize glove example: a common glove whose one roll gave Boxing 9 costs 720 dollars.
    json prize = a;
    // The call sets the boosters and prices the glove again: 80 dollars a point times 9 is 720.
    // Luck isn't a booster of the record and is dropped.
    f.db.overwrite(prize,
                   {{"Boxing", 9},
                    {"Karate", 0},
                    {"KungFu", 0},
                    {"Jujutsu", 0},
                    {"Wrestling", 0},
                    {"Stamina", 0},
                    {"Standing Strength", 0},
                    {"Ground Strength", 0},
                    {"Defense", 0},
                    {"Luck", 5}},
                   "*");
    EXPECT_EQ(prize["suffix"], "*");
    EXPECT_EQ(prize["price"], (json{{"dollar", 720}}));
    EXPECT_FALSE(prize["booster"].contains("Luck"));
    f.db.overwrite(prize, {{"EXP", 1.5}}, "**");
    // Boxing 9 survives the second call, which names only EXP. The half above the neutral 1 counts
    // as 200 * 0.5 = 100 points, so the price is 80 * 109 = 8720.
    EXPECT_EQ(prize["price"]["dollar"], 80 * (9 + 200 * 0.5));
    json plain = shirt;
    // The shirt has no rarity, and such a record stays unchanged.
    f.db.overwrite(plain, {{"Boxing", 9}}, "*");
    EXPECT_EQ(plain, shirt);

    EXPECT_TRUE(game::AccessoryCatalogue::isSameAccessories(shirt, f.item("shirt", "red")));
    EXPECT_FALSE(game::AccessoryCatalogue::isSameAccessories(shirt, f.item("shirt", "white")));
    EXPECT_TRUE(game::AccessoryCatalogue::isSameAccessories(a, a));
    // Gloves are compared by boosters, not identifiers. Both were rolled, so they may or may not
    // match and the expected value is worked out.
    EXPECT_EQ(game::AccessoryCatalogue::isSameAccessories(a, b), a["booster"] == b["booster"]);
    EXPECT_EQ(f.db.GetDemoAccessoryList("pc_a"), std::vector<std::string>{"shirt"});
    EXPECT_TRUE(f.db.GetDemoAccessoryList("pc_none").empty());
}

TEST(AccessoryCatalogue, BoosterRollsFollowTheGradeTable) {
    AccessoryFixture f;
    const json grades = gametest::dataTable("rareitem/rareitem");
    // Leaves the stats that rolls can raise, dropping the five multipliers and whatever stayed at
    // 0.
    const auto gain = [](const json& glove) {
        std::map<std::string, double> raised;
        for (const auto& [stat, v] : glove["booster"].items())
            if (v.get<double>() != 0 && stat != "Business" && stat != "Rage" && stat != "EXP" &&
                stat != "Energy" && stat != "Spirit")
                raised[stat] = v.get<double>();
        return raised;
    };
    for (int i = 0; i < 200; ++i) {
        const json common = *f.db.New("pc_a", "common_gloves", std::nullopt, "common");
        const auto raised = gain(common);
        ASSERT_EQ(raised.size(), 1u);
        const double value = raised.begin()->second;
        EXPECT_TRUE(value >= 8 && value <= 10);
        EXPECT_EQ(common["price"]["dollar"], 80 * value);
        for (auto m : game::BoosterMultipliers)
            EXPECT_EQ(common["booster"][std::string(m)], 1);

        // Four rolls; a stat drawn twice has both gains.
        const json best = *f.db.New("pc_a", "superrare_gloves", std::nullopt, "srare+");
        double sum = 0;
        int rolls = 0;
        for (const auto& [stat, v] : gain(best)) {
            const bool skill = grades["srare+"][stat]["min"] == 107;
            const int lo = skill ? 107 : 50, hi = skill ? 110 : 70;
            // Recovers the number of rolls from the sum. Two skill rolls give 214 to 220, and
            // divided by 107 that truncates to 2; two physical rolls give 100 to 140, and divided
            // by 50 that is 2 as well.
            const int n = static_cast<int>(v / lo);
            EXPECT_TRUE(v >= n * lo && v <= n * hi) << stat << " " << v;
            rolls += n;
            sum += v;
        }
        EXPECT_EQ(rolls, 4);
        EXPECT_EQ(best["price"]["dollar"], 2500 * sum);
    }
    // In "uncommon" each skill is drawn with 1/7, each physical value with 1/14.
    std::map<std::string, int> drawn;
    const int gloves = 7000;
    // Each glove has two rolls. A gain above the maximum of a single roll must come from both
    // landing on one stat, so it counts as 2.
    for (int i = 0; i < gloves; ++i)
        for (const auto& [stat, v] : gain(*f.db.New("pc_a", "uncommon_gloves", std::nullopt, "uncommon")))
            drawn[stat] += v > (grades["uncommon"][stat]["max"].get<double>()) ? 2 : 1;
    for (const auto& [stat, count] : drawn) {
        const double expected = grades["uncommon"][stat]["rate"] == 20 ? 1.0 / 7 : 1.0 / 14;
        // Of 14000 rolls a skill should get about 2000 and a physical value about 1000; the margin
        // of 0.012 is 168 rolls.
        EXPECT_NEAR(count / (2.0 * gloves), expected, 0.012) << stat;
    }
    EXPECT_EQ(drawn.size(), 9u);
}

TEST(AccessoryCatalogue, RareItemsAreDrawnByTheirWeights) {
    AccessoryFixture f;
    EXPECT_FALSE(f.db.GenerateRareItem("pc_a", json::array()));
    // The weights needn't add up to 1. A weight of 0 leaves common out, so rare+ is the grade
    // expected.
    const json glove = *f.db.GenerateRareItem("pc_a", json::array({{{"common", 0}}, {{"rare+", 0.5}}}));
    EXPECT_EQ(glove["id"], "rare_gloves");
    EXPECT_EQ(glove["rarity"], "rare+");
    EXPECT_EQ(glove["variation"], "lv3");
    std::map<std::string, int> grades;
    for (int i = 0; i < 4000; ++i)
        ++grades[(
            *f.db.GenerateRareItem("pc_a", json::array({{{"common", 0.75}}, {{"srare", 0.25}}})))["rarity"]];
    EXPECT_NEAR(grades["srare"] / 4000.0, 0.25, 0.03);
    // A grade with a plus shares the glove of the plain grade, and an unknown grade has none.
    EXPECT_EQ(game::GloveByRarity("uncommon+"), "uncommon_gloves");
    EXPECT_EQ(game::GloveByRarity("srare"), "superrare_gloves");
    EXPECT_FALSE(game::GloveByRarity("mythic"));
    EXPECT_FALSE(f.db.GenerateRareItem("pc_none", json::array({{{"rare", 1}}})));
}
