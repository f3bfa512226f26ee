/*
 * Checks how a fighter's picture is put together from a base image, a crop box and the layers of
 * the worn accessories, for the large picture as well as for the small icon. The cutting
 * arithmetic is tested through free functions with tables of numbers. The other tests build whole
 * pictures from the tables held in gg. Several tests edit those tables first, and the edit has to
 * come before the picture is built, because the expected result depends on it. The last test walks
 * the shipped roster data and looks for its placements and image files on disk.
 */
#include "lib/ui.h"
#include "profile/charactericon.h"
#include "profile/large_character.h"
#include "profilefixture.h"

#include <filesystem>

namespace {

using nlohmann::json;
using platform::Image;
using profile::AccessoryLayer;
using profile::FighterPicture;
using profile::PortraitBoundary;
using profiletest::item;

// A copy of an image region in a form the test macros can both compare and print; the stream
// operator below makes a failed comparison show its numbers.
struct Region {
    double u, v, w, h;
    // Compares the four doubles exactly, with no tolerance, so the expected numbers must be ones
    // the cutting yields without rounding.
    bool operator==(const Region&) const = default;
};
// An image without a region gives (-1, -1, -1, -1). No real cut starts at a negative offset, so
// "whole picture" stays distinct from a cut that begins at (0, 0).
Region regionOf(const Image& image) {
    const auto r = image.region().value_or(Image::Region{-1, -1, -1, -1});
    return {r.u, r.v, r.w, r.h};
}
std::ostream& operator<<(std::ostream& o, const Region& r) {
    return o << "(" << r.u << ", " << r.v << ", " << r.w << ", " << r.h << ")";
}

struct FighterPictureTest : profiletest::ProfileTest {
    // Builds the picture without a parent group. A kind of nullopt asks for no particular
    // portrait, which the table below expects to look like the full body.
    std::shared_ptr<FighterPicture> picture(const std::optional<std::string>& kind,
                                            game::AppearanceData look = profiletest::rayInFullKit()) {
        return FighterPicture::New(gg, rules, nullptr, look, kind);
    }
    // Keeps what follows the last slash. Without a slash, rfind gives npos, and adding 1 wraps to
    // 0, so the whole path comes back; a null image gives an empty name instead of a crash.
    static std::string file(const std::shared_ptr<Image>& image) {
        return image ? image->path().substr(image->path().rfind('/') + 1) : "";
    }
};

// Runs each kind once against the same character and compares base file, position, cut region,
// layers and scale. The label names the failing row, since all rows share the same expectation
// lines.
TEST_F(FighterPictureTest, EachPortraitKindPlacesItsBasePictureAndLayersByTheTable) {
    struct Case {
        std::optional<std::string> kind;
        bool cropBoxes; // the folder has its portraits
        const char* base;
        // The upper left corner of the picture as shown. It is not zero where the crop box reaches
        // past the picture, as with "home", whose picture is moved by (60, 140).
        platform::Point topLeft;
        Region region; // (-1, ...) for the whole picture
        bool layers;
        // Stays 1 except for a catalog picture without crop boxes, where the layers are drawn at
        // half size.
        double accessoryScale;
    };
    const Region whole{-1, -1, -1, -1};
    const Case cases[] = {
        {std::nullopt, true, "fullbody.png", {0, 0}, whole, true, 1},
        {"full body", true, "fullbody.png", {0, 0}, whole, true, 1},
        {"icon", true, "icon.png", {0, 0}, whole, true, 1},
        {"catalog", true, "catalog.png", {0, 0}, whole, false, 1},
        {"face", true, "fullbody.png", {0, 0}, {130, 20, 140, 160}, true, 1},
        // The box's parts beside and above the picture stay empty too.
        {"home", true, "fullbody.png", {60, 140}, {0, 0, 400, 800}, true, 1},
        {"a focus kind the folder lacks", true, "fullbody.png", {0, 0}, whole, true, 1},
        {"full body", false, "fullbody.png", {0, 0}, whole, true, 1},
        {"icon", false, "icon.png", {0, 0}, whole, true, 1},
        {"catalog", false, "catalog.png", {0, 0}, whole, false, 0.5},
        {"face", false, "fullbody.png", {0, 0}, whole, true, 1},
    };
    // A copy, because the loop overwrites the table entry and later rows with crop boxes need the
    // original back.
    const json portraits = gg.Boundaries["ray"];
    for (const auto& c : cases) {
        const std::string label = c.kind.value_or("(none)") + (c.cropBoxes ? "" : " without crop boxes");
        // Has to happen before picture() is called, which looks the portrait up while building. An
        // empty object stands for a character that has no portraits.
        gg.Boundaries["ray"] = c.cropBoxes ? portraits : json::object();
        auto p = picture(c.kind);
        // Stops the test here on a null base, since the lines below dereference it.
        ASSERT_TRUE(p->base) << label;
        EXPECT_EQ(file(p->base), c.base) << label;
        const auto box = lib::shownBox(*p->base);
        EXPECT_DOUBLE_EQ(box.xMin, c.topLeft.x) << label;
        EXPECT_DOUBLE_EQ(box.yMin, c.topLeft.y) << label;
        EXPECT_EQ(regionOf(*p->base), c.region) << label;
        EXPECT_EQ(!p->accessory.empty(), c.layers) << label;
        EXPECT_EQ(p->accessoryScale, c.accessoryScale) << label;
        // A crop area is expected for a known kind even where the region is the whole picture, as
        // for "icon" and "catalog". It is absent without a kind, for an unknown kind and without
        // portraits.
        EXPECT_EQ(p->cropArea.has_value(),
                  c.cropBoxes && c.kind && *c.kind != "a focus kind the folder lacks")
            << label;
    }
}

// The box is given as x, y, width and height. In the first row x is -20 and the width 200, so 20
// units lie left of the picture: the cut starts at 0, is 200 - 20 = 180 wide, and is placed 20 to
// the right. The height follows the same way, 100 - 10 = 90, placed 10 down.
TEST(PortraitCutOut, APartOfTheBoxOutsideThePictureStaysEmpty) {
    struct Case {
        PortraitBoundary box;
        platform::Image::Region frame;
        platform::Point at;
    };
    // The four rows cover the sign combinations: both offsets negative, y alone, x alone, and
    // neither. Each axis must be clipped without touching the other, so a row with one negative
    // offset keeps the full extent on the other axis.
    const Case cases[] = {
        {{-20, -10, 200, 100}, {0, 0, 180, 90}, {20, 10}},
        {{30, -10, 200, 100}, {30, 0, 200, 90}, {0, 10}},
        {{-20, 40, 200, 100}, {0, 40, 180, 100}, {20, 0}},
        {{30, 40, 200, 100}, {30, 40, 200, 100}, {0, 0}},
    };
    for (const auto& c : cases) {
        const auto cut = profile::cutOut(c.box);
        EXPECT_EQ(cut.frame.u, c.frame.u);
        EXPECT_EQ(cut.frame.v, c.frame.v);
        EXPECT_EQ(cut.frame.w, c.frame.w);
        EXPECT_EQ(cut.frame.h, c.frame.h);
        EXPECT_EQ(cut.at.x, c.at.x);
        EXPECT_EQ(cut.at.y, c.at.y);
    }
}

TEST_F(FighterPictureTest, ACropBoxLeftOfAndAboveThePictureShowsItShifted) {
    // A new key in the character's table is enough to make a new portrait kind; the next line asks
    // for it by that name.
    gg.Boundaries["ray"]["test"] = {{"x", -20}, {"y", -10}, {"width", 200}, {"height", 200}};
    auto p = picture("test");
    ASSERT_TRUE(p->base);
    const auto box = lib::shownBox(*p->base);
    EXPECT_EQ(box.xMin, 20);
    EXPECT_EQ(box.yMin, 10);
    // 200 - 20 = 180 wide and 200 - 10 = 190 high: what remains of the box once the empty strips
    // are taken off.
    EXPECT_EQ(regionOf(*p->base), (Region{0, 0, 180, 190}));
}

// Each row places one asset against a crop box covering 100 to 300 on both axes. The resulting
// position is measured from the box's corner, and the texture rectangle from the asset's own
// corner.
TEST(AccessoryLayers, AreCutToTheCropBox) {
    // json::array keeps the outer list an array; plain nested braces could be read as an object or
    // collapse a level.
    const json set = json::array({{{"id", "a"}, {"variation", "v"}, {"assets", {"asset"}}}});
    const PortraitBoundary crop{100, 100, 200, 200};
    struct Case {
        const char* what;
        double x1, y1, x2, y2;
        // Empty when the asset is expected to give no layer at all.
        std::optional<AccessoryLayer> layer; // id and priority not compared
    };
    auto layer = [](double x, double y, platform::Image::Region r) {
        return std::optional<AccessoryLayer>(AccessoryLayer{.x = x, .y = y, .textureRect = r});
    };
    // The edges are treated differently: an asset ending exactly on the left or top edge still
    // gives a layer of zero width or height, while one beginning on the right or bottom edge gives
    // none. For the top right case, 250 to 350 by 90 to 150 is visible from 250 to 300 and 100 to
    // 150, so the layer sits at (150, 0) and shows 50 by 50 starting 10 down in the texture.
    const Case cases[] = {
        {"inside", 120, 130, 160, 170, layer(20, 30, {0, 0, 40, 40})},
        {"ends on the left edge", 50, 130, 100, 170, layer(0, 30, {50, 0, 0, 40})},
        {"ends on the top edge", 120, 60, 160, 100, layer(20, 0, {0, 40, 40, 0})},
        {"begins on the right edge", 300, 130, 340, 170, std::nullopt},
        {"begins on the bottom edge", 120, 300, 160, 340, std::nullopt},
        {"left of the box", 20, 130, 60, 170, std::nullopt},
        {"straddles the left edge", 80, 130, 160, 170, layer(0, 30, {20, 0, 60, 40})},
        {"straddles the top and right edges", 250, 90, 350, 150, layer(150, 0, {0, 10, 50, 50})},
        {"larger than the box", 0, 0, 400, 400, layer(0, 0, {100, 100, 200, 200})},
    };
    for (const auto& c : cases) {
        const json placements = {{"asset", {{"x1", c.x1}, {"y1", c.y1}, {"x2", c.x2}, {"y2", c.y2}}}};
        const auto layers =
            profile::accessoryLayers(set, placements, "f", {item("a", "v")}, crop, lib::Console());
        // Must be an assertion that stops the test, because layers[0] is read right after it.
        ASSERT_EQ(layers.size(), c.layer ? 1u : 0u) << c.what;
        if (!c.layer) continue;
        const auto& l = layers[0];
        EXPECT_EQ(l.x, c.layer->x) << c.what;
        EXPECT_EQ(l.y, c.layer->y) << c.what;
        // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so
        // bare commas would split the macro's arguments.
        EXPECT_EQ((Region{l.textureRect.u, l.textureRect.v, l.textureRect.w, l.textureRect.h}),
                  (Region{c.layer->textureRect.u, c.layer->textureRect.v, c.layer->textureRect.w,
                          c.layer->textureRect.h}))
            << c.what;
    }
    // Without a crop box an asset is drawn whole at its corner.
    const json placements = {{"asset", {{"x1", 80}, {"y1", 130}, {"x2", 160}, {"y2", 170}}}};
    const auto uncut = profile::accessoryLayers(set, placements, "f", {item("a", "v")}, std::nullopt, {});
    ASSERT_EQ(uncut.size(), 1u);
    EXPECT_EQ(uncut[0].x, 80);
    // x2 - x1, that is 160 - 80, with nothing cut away.
    EXPECT_EQ(uncut[0].textureRect.w, 80);
}

// The order comes from the priorities 10, 5 and 3, not from the order of the worn list, where
// "front" is named first. Assets of one accessory are sorted one by one, so they can end up apart
// from each other.
TEST(AccessoryLayers, LargerPrioritiesLieFurtherBackAndMultiplyIsTheOnlyOtherBlend) {
    const json set = json::array({{{"id", "front"}, {"variation", "v"}, {"assets", {"p3"}}},
                                  {{"id", "back"}, {"variation", "v"}, {"assets", {"p10", "shade"}}}});
    const json placements = {
        {"p3", {{"x1", 0}, {"y1", 0}, {"x2", 10}, {"y2", 10}, {"priority", 3}}},
        {"p10",
         {{"x1", 0}, {"y1", 0}, {"x2", 10}, {"y2", 10}, {"priority", 10}, {"blendMode", "BlendMode.ADD"}}},
        {"shade",
         {{"x1", 0},
          {"y1", 0},
          {"x2", 10},
          {"y2", 10},
          {"priority", 5},
          {"blendMode", "BlendMode.MULTIPLY"}}},
    };
    const auto layers = profile::accessoryLayers(set, placements, "f",
                                                 {item("front", "v"), item("back", "v")}, std::nullopt, {});
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0].id, "p10");
    EXPECT_EQ(layers[1].id, "shade");
    EXPECT_EQ(layers[2].id, "p3");
    // Its placement asks for BlendMode.ADD, which is not taken over: the layer falls back to
    // normal drawing.
    EXPECT_FALSE(layers[0].multiply);
    EXPECT_TRUE(layers[1].multiply);
}

TEST_F(FighterPictureTest, DrawsTheLayersOfTheWornListBackToFrontAboveTheBasePicture) {
    auto p = picture(std::nullopt);
    // T-shirt (50), its shading (45), head (40), hair (30), gloves (10): trunks (60) lie furthest back.
    std::vector<std::string> drawn;
    // The group's children are drawn in order, so their sequence is the stacking. The cast is
    // unchecked and relies on this group holding nothing but images.
    for (const auto& child : p->group->children())
        drawn.push_back(file(std::static_pointer_cast<Image>(child)));
    EXPECT_EQ(drawn, (std::vector<std::string>{"fullbody.png", "trunks_blue.png", "tshirt_red.png",
                                               "tshirt_shade.png", "head_a_02.png", "hair_short_black.png",
                                               "gloves_common_lv1_l.png", "gloves_common_lv1_r.png"}));
    // One fewer than the group's eight children, because the base picture is not counted among the
    // accessories. Index 0 here is therefore child 1 of the group.
    ASSERT_EQ(p->accessory.size(), 7u);
    // Index 2 is the shirt's shading, which darkens the shirt directly beneath it at index 1.
    EXPECT_EQ(p->accessory[2]->blendMode(), platform::BlendMode::Multiply);
    EXPECT_EQ(p->accessory[1]->blendMode(), platform::BlendMode::Normal);
    const auto trunks = lib::shownBox(*p->accessory[0]);
    EXPECT_EQ(trunks.xMin, 120);
    EXPECT_EQ(trunks.yMin, 380);
    EXPECT_EQ(trunks.width(), 160);
}

// Goes through equip, remove and set in turn on one picture; each step starts from the list the
// step before left behind.
TEST_F(FighterPictureTest, LocalEquippingRedrawsTheOwnListOnly) {
    const auto look = profiletest::rayInFullKit();
    auto p = picture("face", look);
    // The layer count with the full kit. The white shirt is expected to draw as many layers as the
    // red one, so it holds again after the swap.
    const auto before = p->accessory.size();
    p->EquipAccessoryLocal(item("tshirt", "white"));
    // Equipping an item with the id of a worn one replaces that one, so the list keeps its length
    // and the red shirt is gone.
    EXPECT_EQ(p->equippedAccessories.front(), item("tshirt", "white"));
    EXPECT_EQ(p->equippedAccessories.size(), look.equippedAccessories.size());
    EXPECT_TRUE(p->isAccessoryEquipped(item("tshirt", "white")));
    EXPECT_FALSE(p->isAccessoryEquipped(item("tshirt", "red")));
    EXPECT_EQ(p->accessory.size(), before);

    auto copy = p->GetEquippedAccessories();
    copy.clear();
    EXPECT_FALSE(p->equippedAccessories.empty()) << "the copy is the caller's";

    // Removal goes by id alone: the variation "any" does not match the worn "black", yet the hair
    // comes off, and with it one layer.
    p->RemoveAccessoryLocal(item("hair_short", "any"));
    EXPECT_FALSE(p->isAccessoryEquipped(item("hair_short", "black")));
    EXPECT_EQ(p->accessory.size(), before - 1);
    p->SetAccessoriesLocal({});
    EXPECT_TRUE(p->equippedAccessories.empty());
    EXPECT_TRUE(p->accessory.empty());
    EXPECT_EQ(p->group->numChildren(), 1u) << "the base picture stays";
}

TEST_F(FighterPictureTest, ACatalogPictureShowsLayersOnlyAfterALocalEquipAtHalfSizeWithoutItsCropBox) {
    // Without its crop box the catalog picture switches its layers to scale 0.5, so this must
    // precede building the picture.
    gg.Boundaries["ray"].erase("catalog");
    auto p = picture("catalog");
    EXPECT_TRUE(p->accessory.empty());
    // One equip brings out the layers of the list. The trunks are the first of them because they
    // lie furthest back.
    p->EquipAccessoryLocal(item("trunks", "red"));
    ASSERT_FALSE(p->accessory.empty());
    const auto trunks = lib::shownBox(*p->accessory.front());
    // Half of the 120, 380 and 160 at which trunks stand in the full-size picture: both the
    // position and the size are scaled.
    EXPECT_EQ(trunks.xMin, 60);
    EXPECT_EQ(trunks.yMin, 190);
    EXPECT_EQ(trunks.width(), 80);
}

TEST_F(FighterPictureTest, ACatalogWithoutItsPictureShowsTheFullBodyAtHalfSize) {
    namespace fs = std::filesystem;
    // A folder of its own under the documents directory, holding a full body picture but no
    // catalog picture, so the fallback has to be taken.
    const fs::path folder = h.dirs().documents / "data/image/char/fixture";
    fs::create_directories(folder);
    // copy_file throws if the target already exists, so the documents directory must not keep
    // files from an earlier run.
    fs::copy_file(support::sourceDir() / "data/image/char/ray/fullbody.png", folder / "fullbody.png");
    (*gg.clientCharacterBase)["pc_fix"] = {{"filename", "fixture"}, {"accessory", "MaleA"}};
    auto p = picture("catalog", {"pc_fix", {}});
    ASSERT_TRUE(p->base);
    EXPECT_EQ(p->base->base(), platform::BaseDirectory::Documents) << "the downloaded picture comes first";
    EXPECT_EQ(file(p->base), "fullbody.png");
    EXPECT_EQ(lib::shownBox(*p->base).width(), 200);
}

// Each kind of gap in the data has its own outcome: an unknown character gives an empty group and
// a console line, and an unusable accessory is left out while the rest is still drawn.
TEST_F(FighterPictureTest, UnknownCharactersAccessoriesAndAssetsDrawNothingOfThem) {
    auto parent = d.newGroup();
    auto p = FighterPicture::New(gg, rules, parent.get(), {"pc_nobody", {item("tshirt", "red")}}, "face");
    EXPECT_EQ(p->group->parent(), parent.get());
    EXPECT_EQ(p->group->numChildren(), 0u);
    EXPECT_TRUE(printed("invalid id pc_nobody"));
    // Equipping must cope with a picture that has no character behind it and still add nothing.
    p->EquipAccessoryLocal(item("tshirt", "white"));
    EXPECT_EQ(p->group->numChildren(), 0u);
    EXPECT_FALSE(p->getBoundaryInfo("face"));
    // Unlike the large picture, the icon gives no object at all for an unknown character, so
    // callers have to test for null.
    EXPECT_EQ(profile::FighterIcon::New(gg, parent.get(), {"pc_nobody", {}}), nullptr);
    EXPECT_TRUE(printed("no character found pc_nobody"));

    // The hair keeps its accessory entry but loses its placement. The ghost added below is the
    // reverse case: it has an entry and a placement but no image file.
    gg.Accessories["ray"].erase("hair_short_black");
    (*gg.clientAccessoryData)["MaleA"].push_back(
        {{"id", "ghost"}, {"variation", "v"}, {"assets", {"ghost"}}});
    gg.Accessories["ray"]["ghost"] = {{"x1", 0}, {"y1", 0}, {"x2", 10}, {"y2", 10}, {"priority", 1}};
    auto q = picture(std::nullopt, {"pc_box",
                                    {item("hat", "none"), item("hair_short", "black"), item("ghost", "v"),
                                     item("trunks", "red")}});
    // Of the four items worn, the hat adds no layer, the hair has no placement and the ghost no
    // image, which leaves one.
    ASSERT_EQ(q->accessory.size(), 1u) << "only the trunks";
    EXPECT_TRUE(printed("Not found asset hair_short_black for ray"));
    EXPECT_TRUE(printed("ghost.png is missing"));
}

TEST_F(FighterPictureTest, TheIconDrawsWholeLayersAtTheirCorners) {
    auto icon = profile::FighterIcon::New(gg, nullptr, profiletest::rayInFullKit());
    ASSERT_TRUE(icon);
    // The whole kit, back to front: trunks, T-shirt, its shading, head, hair, then both gloves in guard.
    std::vector<std::string> drawn;
    for (const auto& layer : icon->accessory)
        drawn.push_back(file(layer));
    EXPECT_EQ(drawn, (std::vector<std::string>{"trunks_blue.png", "tshirt_red.png", "tshirt_shade.png",
                                               "head_a_02.png", "hair_short_black.png",
                                               "gloves_common_lv1_l.png", "gloves_common_lv1_r.png"}));
    // file() drops the folder, and the large picture uses the same file names, so the folder needs
    // this check of its own.
    EXPECT_NE(icon->accessory[1]->path().find("icon/tshirt_red.png"), std::string::npos);
    const auto shirt = lib::shownBox(*icon->accessory[1]);
    EXPECT_EQ(shirt.xMin, 4);
    EXPECT_EQ(shirt.yMin, 84);
    EXPECT_EQ(shirt.width(), 120);
    EXPECT_LE(icon->group->contentBounds().yMax, 128) << "the kit stays inside the bust";
    // Nothing may be reported for a complete kit. The streamed message is evaluated only on
    // failure, so front() is not called on an empty console.
    EXPECT_TRUE(console.empty()) << console.front();
    // nullopt takes the layers off as an empty list would; the one child left is the base.
    icon->updateAccessories(std::nullopt);
    EXPECT_TRUE(icon->accessory.empty());
    EXPECT_EQ(icon->group->numChildren(), 1u);
}

// Every asset of every accessory of the roster has its placement in the character's folder, for the large
// picture and for the icon, and a picture for each.
TEST_F(FighterPictureTest, EveryAssetOfTheRosterHasItsPlacementsAndPictures) {
    namespace fs = std::filesystem;
    const auto root = support::sourceDir() / "data" / "image" / "char";
    for (const auto& [id, base] : gg.clientCharacterBase->items()) {
        const std::string folder = base.at("filename");
        for (const auto& accessory : gg.clientAccessoryData->at(base.at("accessory").get<std::string>()))
            for (const auto& named : accessory.at("assets")) {
                const auto asset = named.get<std::string>();
                // Adds folder and asset to each failure reported inside the loop, since the
                // expectations themselves do not name them.
                SCOPED_TRACE(folder + " " + asset);
                // The large picture and the icon have separate placement tables and separate image
                // folders, so an asset has to be present in all four places.
                EXPECT_TRUE(gg.Accessories[folder].contains(asset));
                EXPECT_TRUE(gg.Icon[folder].contains(asset));
                EXPECT_TRUE(fs::exists(root / folder / (asset + ".png")));
                EXPECT_TRUE(fs::exists(root / folder / "icon" / (asset + ".png")));
            }
    }
}

} // namespace
