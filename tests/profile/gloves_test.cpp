/*
 * Checks how gloves are named and pictured, the glove detail dialog, the plates that show moves,
 * and the box that loads a friend's picture. The KeysTest cases replace the name pattern by one
 * that keeps its parts apart, so an expected string shows which rarity, booster and base name were
 * picked. The PictureBoxTest cases answer a fake HTTP request by hand, so that a test can look at
 * the box before, after or without an answer, or remove it first.
 */
#include "lib/fbmanager.h"
#include "lib/markuptext.h"
#include "profile/accessory.h"
#include "profile/facebookpicture.h"
#include "profile/rareglovedetail.h"
#include "profile/raregloves.h"
#include "profile/skillplate.h"
#include "profilefixture.h"

#include <filesystem>

namespace {

using nlohmann::json;

// Keys show themselves, so that names read as the keys they are built of.
struct KeysTest : profiletest::ProfileTest {
    // The pattern puts rarity, booster and base name in its three slots. A rare glove whose
    // strongest booster is EXP therefore reads rare|EXP|acc_common_gloves.
    KeysTest() {
        gg.Localizer.updateLocalizedText({{"GLOVE_NAMES", {{"XX", "{1}|{2}|{3}"}}}});
        gg.Localizer.SetLanguage("XX");
    }
    // A null rarity or an absent suffix leaves the key out altogether, so the cases can tell a
    // missing field from an unknown value. The booster key is always written, and passing {} makes
    // it null.
    static json glove(const char* rarity, json booster, std::optional<std::string> suffix = {}) {
        json g = {{"id", "common_gloves"}, {"variation", "lv1"}, {"booster", std::move(booster)}};
        if (rarity) g["rarity"] = rarity;
        if (suffix) g["suffix"] = *suffix;
        return g;
    }
};

TEST_F(KeysTest, AGloveIsNamedByItsRarityItsStrongestBoosterAndItsBaseName) {
    struct Case {
        const char* what;
        json baseId;
        json glove;
        profile::AccessoryNameOptions options;
        std::string name;
    };
    // Skills count by their points, multipliers by 200 times the part above 1. Business 1.05
    // counts 10 and loses to Defense 15, while EXP 1.2 counts 40 and beats Karate 30. The + of a
    // rarity is repeated after the base name, and a suffix follows it after a space. A missing or
    // unknown rarity, character or accessory turns the whole name into Unknown, but an id outside
    // the set just leaves the last slot empty.
    const Case cases[] = {
        {"the largest booster, a multiplier counting 200 per unit",
         "pc_box",
         glove("common+", {{"Boxing", 12}, {"Defense", 15}, {"Business", 1.05}}),
         {},
         "common+|Defense|acc_common_gloves+"},
        {"a multiplier can win",
         "pc_box",
         glove("rare", {{"EXP", 1.2}, {"Karate", 30}}),
         {},
         "rare|EXP|acc_common_gloves"},
        {"without the booster word",
         "pc_box",
         glove("srare+", {{"Boxing", 100}}),
         {.skillname = false},
         "srare+||acc_common_gloves+"},
        {"a suffix after the mark",
         "pc_jiu",
         glove("uncommon+", {{"Jujutsu", 20}}, "*"),
         {},
         "uncommon+|Jujutsu|acc_common_gloves+ *"},
        {"an id not in the set", "pc_box", {{"id", "cap"}, {"rarity", "rare"}}, {}, "rare|Boxing|"},
        {"no rarity", "pc_box", glove(nullptr, {{"Boxing", 10}}), {}, "Unknown"},
        {"a rarity not in the table", "pc_box", glove("legendary", {{"Boxing", 10}}), {}, "Unknown"},
        {"an unknown character", "pc_nobody", glove("rare", {{"Boxing", 10}}), {}, "Unknown"},
        {"no accessory at all", "pc_box", json(), {}, "Unknown"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(profile::GetAccessoryName(gg, c.baseId, c.glove, c.options), c.name) << c.what;
    gg.clientAccessoryData.reset();
    EXPECT_EQ(profile::GetAccessoryName(gg, "pc_box", glove("rare", {})), "Unknown") << "no accessory sets";
}

TEST_F(KeysTest, StarsAndPicturesFollowTheRarity) {
    // No rarity gives no group, whereas an unknown rarity gives an empty one, so a caller has to
    // allow for both.
    EXPECT_EQ(profile::GetAccessoryStars(gg, glove(nullptr, {})), nullptr);
    EXPECT_EQ(profile::GetAccessoryStars(gg, glove("legendary", {}))->numChildren(), 0u);
    auto stars = profile::GetAccessoryStars(gg, glove("rare+", {}));
    ASSERT_EQ(stars->numChildren(), 6u);
    // The second star begins exactly where the first one ends, without a gap or an overlap.
    EXPECT_EQ(stars->child(1)->contentBounds().xMin, stars->child(0)->contentBounds().xMax);
    const auto picture = profile::getPlayerSpecificGloves(gg, "uncommon+");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->path, "data/ui/glove_lv04.png");
    EXPECT_FALSE(profile::getPlayerSpecificGloves(gg, std::nullopt));
    EXPECT_FALSE(profile::getPlayerSpecificGloves(gg, "legendary"));
}

// A caller that wants only the path, or only to know that there is a picture, leaves nothing on the stage.
TEST_F(KeysTest, AGlovePictureNotPutAnywhereGoesOffTheStageWithItsResult) {
    auto& stage = h.display().stage();
    {
        // The image is on the stage while the result is held. The inner block ends the result's
        // life, and the image must leave with it.
        const auto unused = profile::getPlayerSpecificGloves(gg, "rare");
        ASSERT_TRUE(unused);
        EXPECT_EQ(support::findImages(stage, "glove_lv05.png").size(), 1u);
    }
    EXPECT_TRUE(support::findImages(stage, "glove_lv05.png").empty());
    auto row = h.display().newGroup();
    // The image is put into the row while the result still exists. From then on it belongs to the
    // row, so the end of the result must not remove it.
    if (auto placed = profile::getPlayerSpecificGloves(gg, "rare")) row->insert(placed->image);
    ASSERT_EQ(row->numChildren(), 1u);
    EXPECT_FALSE(row->child(0)->removed());
}

TEST_F(KeysTest, TheDetailDialogShowsTheNamePictureAndPositiveBoostersInRows) {
    // One booster for each rule: 12.7 loses its fraction and shows as +12, the 0 and the -3 are
    // left out, and EXP is a multiplier, which gets no text of this kind.
    const auto g =
        glove("rare", {{"Boxing", 12.7}, {"KungFu", 0}, {"Defense", 15}, {"Stamina", -3}, {"EXP", 1.5}});
    auto box = profile::rareglovedetail::open(gg, "pc_box", g);
    h.advanceMs(300);
    EXPECT_EQ(gg.toolkit.ui.bModalDialogBoxOpend, 1);
    std::vector<std::string> boosters;
    for (const auto* t : h.findTexts("+"))
        boosters.push_back(t->text());
    EXPECT_EQ(boosters, (std::vector<std::string>{"+12", "+15"}))
        << "positive skills and values, no multipliers";
    // Content y grows downwards, so a top edge greater than the other text's bottom edge puts +15
    // in a row wholly below +12.
    EXPECT_GT(h.findTexts("+15")[0]->contentBounds().yMin, h.findTexts("+12")[0]->contentBounds().yMax)
        << "the physical values under the skills";
    ASSERT_TRUE(box->closeButton);
    h.tap(box->closeButton->contentBounds().center());
    h.advanceMs(300);
    EXPECT_EQ(gg.toolkit.ui.bModalDialogBoxOpend, 0);

    // Builds the content without opening a dialog. A glove without a rarity has no picture, but
    // its content must still be made.
    auto noPicture = profile::rareglovedetail::content(gg, "pc_box", glove(nullptr, {{"Boxing", 5}}));
    std::size_t images = 0;
    for (const auto& c : noPicture->children())
        images += c->kind() == platform::DisplayObject::Kind::Image;
    EXPECT_EQ(images, 0u);
}

TEST_F(KeysTest, MovePlatesShowTheirLevelAndTheChampionshipPoints) {
    const json boxing5 = {{"name", "box_05_name"},
                          {"description", "box_05_desc"},
                          {"kind", "Boxing"},
                          {"level", 5},
                          {"icon", "Boxing_icon.png"}};
    struct Case {
        json move;
        const char* plate;
    };
    // Dollar and Exp take the blue plate whatever their level. A fighting move's plate follows its
    // level: no level gives wood, and a level past the gold one, here 6, falls back to blue.
    const Case cases[] = {
        {{{"kind", "Dollar"}, {"level", 3}}, "data/ui/slot_plate_blue_01.png"},
        {{{"kind", "Exp"}, {"level", 1}}, "data/ui/slot_plate_blue_01.png"},
        {{{"kind", "Boxing"}}, "data/ui/slot_plate_wood_00.png"},
        {{{"kind", "Boxing"}, {"level", 2}}, "data/ui/slot_plate_metal_06.png"},
        {{{"kind", "Boxing"}, {"level", 3}}, "data/ui/slot_plate_silver_04.png"},
        {{{"kind", "Boxing"}, {"level", 5}}, "data/ui/slot_plate_gold_05.png"},
        {{{"kind", "Boxing"}, {"level", 6}}, "data/ui/slot_plate_blue_01.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(profile::platePicture(c.move), c.plate) << c.move.dump();

    auto plate = profile::SkillPlate::New(gg, boxing5);
    ASSERT_TRUE(plate->icon && plate->title && plate->description);
    EXPECT_EQ(lib::shownBox(*plate->icon).height(), 80);
    // The plate holds other images too, so the stars are picked out by their path. Level 5 gives
    // five of them, 80 apart from 90 on: 90, 170, 250, 330, 410.
    std::vector<double> stars;
    for (const auto& c : plate->group->children())
        if (c->kind() == platform::DisplayObject::Kind::Image &&
            static_cast<platform::Image&>(*c).path() == profile::SkillPlate::kStar)
            stars.push_back(lib::shownBox(*c).xMin);
    EXPECT_EQ(stars, (std::vector<double>{90, 170, 250, 330, 410}));
    EXPECT_EQ(lib::shownBox(*plate->title).xMin, 90);

    const json exp3 = {{"name", "exp_03_name"}, {"kind", "Exp"}, {"level", 3}};
    // The same move is named by its own key in one type of match and by its points in the other,
    // where level 3 reads as x 4.
    EXPECT_EQ(profile::plateNameKey(exp3, "SF"), "exp_03_name");
    EXPECT_EQ(profile::plateNameKey(exp3, "LG"), "Pts. x 4");
    // SkillPlate::New is not passed the match type, so it has to be set in gg before the plate is
    // made.
    gg.matchmaking["type"] = "LG";
    auto championship = profile::SkillPlate::New(gg, exp3);
    EXPECT_TRUE(h.hasText("Pts"));
    EXPECT_NEAR(lib::shownBox(*championship->title).center().x, 320, 0.5);

    // A null move still gives a plate, titled Unknown, and leaves description null, so callers
    // must check it before use.
    auto unknown = profile::SkillPlate::New(gg, json());
    EXPECT_TRUE(unknown->plate);
    EXPECT_TRUE(h.hasText("Unknown"));
    EXPECT_FALSE(unknown->description);
}

struct PictureBoxTest : ::testing::Test {
    // With fakeHttp a request stays open until the test answers it, and nothing is fetched from
    // the url.
    support::Harness h{{.fakeHttp = true}};
    lib::GameGlobal gg{h.platform(), h.settings()};
    const std::string url = "http://127.0.0.1:1/pictures/friend.png";

    // Counts direct children that are images. The placeholder is of another kind, so 0 means that
    // no picture was put in and 1 that the download was.
    std::size_t images(const platform::Group& g) const {
        std::size_t n = 0;
        for (const auto& c : g.children())
            n += c->kind() == platform::DisplayObject::Kind::Image;
        return n;
    }
    // Exactly one request must be open, otherwise the answer could go to the wrong box. Both
    // outcomes carry the same picture as their body, so a failure is recognised by its status
    // alone. The two frames give the box time to take the answer in.
    void answer(bool ok) {
        ASSERT_EQ(h.fakeHttp()->open().size(), 1u);
        const auto id = h.fakeHttp()->open().front();
        platform::HttpResponse r;
        r.status = ok ? 200 : 404;
        r.body = platform::readWholeFile(support::sourceDir() / "data/ui/gold.png").value_or("");
        h.fakeHttp()->answer(id, r);
        h.frames(2);
    }
};

TEST_F(PictureBoxTest, FadesIntoTheDownloadedPictureAndKeepsThePlaceholderOnAnError) {
    auto box = profile::FacebookPicture::New(gg, {{"url", url}}, 100, 80);
    answer(true);
    ASSERT_EQ(images(*box), 1u);
    // By now the fade must be over: the placeholder is still a child, but fully transparent, and
    // the picture is opaque.
    h.advanceMs(600);
    const auto& placeholder = *box->child(0);
    const auto& picture = *box->child(1);
    EXPECT_EQ(placeholder.alpha(), 0);
    EXPECT_EQ(picture.alpha(), 1);
    EXPECT_EQ(lib::shownBox(picture).height(), 80) << "scaled to fit";
    EXPECT_EQ(lib::shownBox(picture).center().x, 0);

    // The address differs from the first one, so a picture kept from the first download cannot
    // stand in for this answer.
    auto failed = profile::FacebookPicture::New(gg, {{"url", url + "?2"}}, 100, 80);
    answer(false);
    EXPECT_EQ(images(*failed), 0u);
    EXPECT_EQ(failed->child(0)->alpha(), 1);
    EXPECT_EQ(images(*profile::FacebookPicture::New(gg, json(), 100, 80)), 0u);
}

TEST_F(PictureBoxTest, ADownloadAnsweredAfterTheBoxWasRemovedIsDropped) {
    auto box = profile::FacebookPicture::New(gg, {{"url", url}}, 100, 80);
    // The test still holds the box, so it can be examined after its removal. The request also
    // stays open, as answer() requires, so the late picture has to be dropped when it arrives.
    box->removeSelf();
    answer(true);
    EXPECT_EQ(images(*box), 0u);
}

} // namespace
