// The customisation screens' rules that need no screen: the shop's tree, the countdowns, the hub's badges,
// the equipment tabs and sale price, and the names picture paths are made of.

#include "customize/accessory/buyaccessory.h"
#include "customize/accessory/saletableviewitem.h"
#include "customize/accessory/scene_customize.h"
#include "customize/accessory/tableviewitem.h"
#include "customize/equipment/scene_equipment.h"
#include "customize/scene_customizetop.h"
#include "game/inventory.h"
#include "lib/jsonExtension.h"
#include "lib/localizer.h"
#include "lib/util.h"
#include "support/harness.h"
#include "support/recordinglog.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using customize::accessory::AccessoryTreeNode;
using nlohmann::json;

// Each call parses the file afresh, so a test may edit its own copy without touching the others. A
// missing or malformed file makes json::parse throw, which fails the test at once.
json fixture() {
    std::ifstream in(std::string(FC_SOURCE_DIR) + "/tests/customize/fixtures/accessorycatalogue.json");
    return json::parse(in);
}

// The tree of the fixture catalogue at a time; the accessory record is the database entry with its id.
std::shared_ptr<AccessoryTreeNode> treeAt(const json& f, std::optional<std::int64_t> now = std::nullopt) {
    customize::accessory::TreeSource s;
    // The source takes pointers into the caller's json and its lambdas capture it by reference, so
    // that json has to stay alive while the tree is built.
    s.catalogue = &f.at("catalogue");
    s.assets = &f.at("assets");
    s.set = f.at("set");
    // Without an explicit time the fixture's own "now" is used, so no result depends on the real
    // clock.
    s.now = now.value_or(f.at("now").get<std::int64_t>());
    s.info = [&f](const std::string& id) -> std::optional<json> {
        const auto& info = f.at("info");
        return info.contains(id) ? std::optional(info.at(id)) : std::nullopt;
    };
    // Unlike the lookup above, which answers nullopt for an unknown id, at() throws here, so the
    // builder may ask for a record only when the id has an info entry.
    s.create = [&f](const std::string& id, const json& variation) -> std::optional<json> {
        json a = f.at("info").at(id);
        a["id"] = id;
        a["variation"] = variation;
        return a;
    };
    return customize::accessory::buildTree(s);
}

// "Kind(type(id id) id)": groups by their icon's last name, leaves by id, the time-sale group as "SALE".
std::string shape(const AccessoryTreeNode& node) {
    // Calls itself for each group, so nesting shows as brackets: a Hair group holding a cap_red
    // group with the leaf cap reads "Hair(cap_red(cap))".
    std::string out;
    for (const auto& child : node.items) {
        if (!out.empty()) out += " ";
        if (!child->category) {
            out += child->accessory->at("id").get<std::string>();
            continue;
        }
        // The sale flag is tested before the icon, since that group's picture would otherwise read
        // "root_icon". For the others the extension is cut at the first dot, so ".../Tops.png"
        // gives "Tops".
        out += child->sale ? "SALE"
                           : lib::SplitPath(child->icon).substr(0, lib::SplitPath(child->icon).find('.'));
        out += "(" + shape(*child) + ")";
    }
    return out;
}

TEST(AccessoryTree, GroupsByKindAndTypeWithTheTimeSaleFirst) {
    const json f = fixture();
    struct Case {
        const char* what;
        std::int64_t now;
        const char* shape;
    };
    // Type groups take the icon of their first accessory: "cap_red", "shirt_plain", "shorts_blue".
    const Case cases[] = {
        {"a running sale and one to come; no kind at the top level; a missing asset, no customization and no "
         "assets leave entries out; a sale without an end joins no sale group",
         1000000,
         "SALE(shirt_gold shorts_spring) Hair(cap_red(cap)) Tops(shirt_plain(shirt shirt_gold)) "
         "Gloves(gloves) "
         "Bottoms(shorts_blue(shorts shorts_spring)) belt_old scarf"},
        {"none started yet: the group is there, its row will not be", 300000,
         "SALE(shirt_gold shorts_spring) Hair(cap_red(cap)) Tops(shirt_plain(shirt shirt_gold)) "
         "Gloves(gloves) "
         "Bottoms(shorts_blue(shorts shorts_spring)) belt_old scarf"},
        {"every sale ended: no sale group", 5000000,
         "Hair(cap_red(cap)) Tops(shirt_plain(shirt shirt_gold)) Gloves(gloves) "
         "Bottoms(shorts_blue(shorts shorts_spring)) belt_old scarf"},
    };
    // The catalogue is the same in each case and only the time moves. Accessories on sale also
    // keep their place under their type, so shirt_gold and shorts_spring are still listed when the
    // sale group has gone.
    for (const auto& c : cases) {
        const auto root = treeAt(f, c.now);
        EXPECT_EQ(shape(*root), c.shape) << c.what;
    }
}

TEST(AccessoryTree, ALeafInTwoGroupsIsOneObjectAndGroupsTakeTheirFirstEntrysLook) {
    const json f = fixture();
    const auto root = treeAt(f);
    // The positions follow the order in the shapes above: 0 is the sale group, 1 Hair, 2 Tops, 3
    // Gloves and 4 Bottoms. A new kind in the fixture can shift them.
    const auto& sale = *root->items.at(0);
    const auto& tops = *root->items.at(2);
    ASSERT_TRUE(sale.sale);
    EXPECT_EQ(sale.icon, "data/ui/accessories_icon/root_icon.png");
    EXPECT_FALSE(sale.focus);
    // This compares pointers, not contents, so an equal copy of the leaf would fail.
    EXPECT_EQ(sale.items.at(0), tops.items.at(0)->items.at(1)) << "shirt_gold, the same object in both";
    EXPECT_EQ(tops.icon, "data/ui/accessories_icon/Tops.png");
    EXPECT_EQ(tops.focus, "catalog");
    const auto& shirts = *tops.items.at(0);
    EXPECT_EQ(shirts.icon, "data/image/char/Fixture/shirt_plain.png");
    EXPECT_EQ(shirts.blendMode, "BlendMode.MULTIPLY");
    EXPECT_EQ(root->items.at(1)->focus, "face");
    EXPECT_FALSE(root->items.at(4)->focus) << "Bottoms: its first entry names none";

    using customize::accessory::anySaleRunning;
    // The group being in the tree does not mean that a sale is on: at 300000 it is listed, yet
    // nothing runs. One running sale is enough for true.
    EXPECT_TRUE(anySaleRunning(sale, 1000000));
    EXPECT_FALSE(anySaleRunning(sale, 300000)) << "none started";
    EXPECT_TRUE(anySaleRunning(sale, 2500000)) << "the spring sale";
}

TEST(AccessoryTree, NoCatalogueGivesAnEmptyTree) {
    // No catalogue or lookup is assigned, and the builder must still return a root node instead of
    // null, because its items are read straight away.
    customize::accessory::TreeSource s;
    EXPECT_TRUE(customize::accessory::buildTree(s)->items.empty());
}

TEST(AccessoryTree, DownloadedNamesThatLeaveTheirFolderCountAsMissing) {
    EXPECT_TRUE(lib::IsPlainName("hair_short_black"));
    // "x..y" has no separator and is refused all the same: two dots in a row are enough.
    for (const char* bad : {"", "..", "a/b", "..\\x", "x..y", "/etc"})
        EXPECT_FALSE(lib::IsPlainName(bad)) << bad;
    json f = fixture();
    // The bad name gets a copy of a valid asset entry, so a plain lookup would find it. Only the
    // check of the name can make it count as missing.
    f["assets"]["../cap"] = f["assets"]["cap_red"];
    f["catalogue"][0]["assets"] = {"../cap"};
    f["catalogue"][1]["kind"] = "../Tops";
    f["set"] = "../../etc";
    const auto root = treeAt(f);
    // Searching for "cap" covers both the leaf and its type group "cap_red".
    EXPECT_EQ(shape(*root).find("cap"), std::string::npos) << "the asset is missing: " << shape(*root);
    // Two levels are checked because kind groups and the type groups inside them build their icon
    // paths from different parts.
    for (const auto& group : root->items) {
        EXPECT_EQ(group->icon.find(".."), std::string::npos) << group->icon;
        for (const auto& child : group->items)
            EXPECT_EQ(child->icon.find(".."), std::string::npos) << child->icon;
    }
}

TEST(Countdowns, RowAndDialogTellTheTimeLeft) {
    support::Harness h;
    support::RecordingLog log;
    lib::JsonFiles files{h.files(), "salt", log};
    lib::Localizer L{json{{"Language Code", {{"US", "en"}}}}, h.device(), h.nativeUi(), h.platform().timers(),
                     files};
    struct Case {
        std::int64_t seconds;
        const char* row;
        const char* dialog;
    };
    // The row keeps only the largest unit, so 1 day 5:09:03 becomes "1 day+", and turns to minutes
    // and seconds below 3600. At zero the sale still counts down as "00:00"; only a negative rest
    // reads as finished, while the dialog stays at zeros.
    const Case cases[] = {
        {((1 * 24 + 5) * 60 + 9) * 60 + 3, "1 day+", "1:05:09:03"},
        {3 * 86400 + 7, "3 days+", "3:00:00:07"},
        {123 * 86400, "123 days+", "123:00:00:00"},
        {5 * 3600 + 1, "5 hours+", "0:05:00:01"},
        {3600, "1 hour+", "0:01:00:00"},
        {3599, "59:59", "0:00:59:59"},
        {0, "00:00", "0:00:00:00"},
        {-1, "Sale Finished", "0:00:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(customize::accessory::rowCountdown(L, c.seconds), c.row) << c.seconds;
        EXPECT_EQ(customize::accessory::buyCountdown(c.seconds), c.dialog) << c.seconds;
    }
}

TEST(CustomizeHub, ASaleOutranksTheUnlockBadge) {
    EXPECT_EQ(customize::hubNotice(true, true), "LIMITEDTIME");
    EXPECT_EQ(customize::hubNotice(true, false), "LIMITEDTIME");
    EXPECT_EQ(customize::hubNotice(false, true), "UNLOCKED");
    EXPECT_EQ(customize::hubNotice(false, false), std::nullopt);
    // Adding up the flags counts the flagged rows, so a second one would give 2. The last check
    // then pins which row it is.
    int limited = 0;
    for (const auto& row : customize::kHubRows)
        limited += row.limited;
    EXPECT_EQ(limited, 1) << "only the accessory shop's row shows the sale";
    EXPECT_TRUE(customize::kHubRows[0].limited);
}

TEST(EquipmentScreen, TabsFilterByGradeAndASaleFetchesAnEighth) {
    using customize::equipment::tabShows;
    EXPECT_TRUE(tabShows(1, std::string("common")));
    EXPECT_TRUE(tabShows(2, std::string("srare+")));
    EXPECT_FALSE(tabShows(2, std::string("rare")));
    EXPECT_TRUE(tabShows(3, std::string("rare+")));
    EXPECT_TRUE(tabShows(4, std::string("uncommon")));
    EXPECT_TRUE(tabShows(5, std::string("common+")));
    // The grade is optional, and an item without one is left out of this tab.
    EXPECT_FALSE(tabShows(5, std::nullopt));
    EXPECT_EQ(customize::equipment::sellPrice(1000), 125);
    // The eighth is rounded down: 1007 / 8 is 125.875 and gives 125, and a price below 8 brings
    // nothing.
    EXPECT_EQ(customize::equipment::sellPrice(1007), 125);
    EXPECT_EQ(customize::equipment::sellPrice(7), 0);
}

TEST(GloveOrder, DearestFirstThenByIdentifier) {
    std::vector<json> gloves = {
        {{"identifier", "b"}, {"price", {{"dollar", 500}}}},
        {{"identifier", "c"}, {"price", {{"dollar", 900}}}},
        {{"identifier", "a"}, {"price", {{"dollar", 500}}}},
        {{"identifier", "d"}},
    };
    // The glove c leads with 900. Then a precedes b at 500 each, though b came first in the input,
    // so the identifier decides and not the stable sort. The glove d has no price and must sort
    // last without throwing.
    std::stable_sort(gloves.begin(), gloves.end(), game::gloveOrder);
    std::string order;
    for (const auto& g : gloves)
        order += g.at("identifier").get<std::string>();
    EXPECT_EQ(order, "cabd");
}

} // namespace
