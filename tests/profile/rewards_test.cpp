/*
 * Checks the box that lists received rewards, from the bundle that fills it to the single call
 * that lets the game go on. A bundle with something to list opens a box, and the callback waits
 * for its OK; with nothing to list no box is made and the callback is called immediately. The last
 * test skips the bundle and opens the bare box around its own content to time the zoom.
 */
#include "profile/rewarddialogbox.h"
#include "profile/rewards.h"
#include "viewsfixture.h"

namespace {

using nlohmann::json;
using viewstest::images;

struct RewardsTest : viewstest::ViewsTest {
    int done = 0;
    std::shared_ptr<profile::RewardBox> open(const json& bundle) {
        return profile::rewards::open(gg, game, "You Got", bundle, [this] { ++done; });
    }
};

// A JSON object of this library keeps its keys sorted, so energyDrink comes before gold in the
// bundle whatever order is written here. Gold standing above it on screen shows that the list
// follows an order of its own.
TEST_F(RewardsTest, ListsGoldAndDrinksInTheirOrderWithTheirCrossedPictures) {
    giveThePlayerAFighter();
    auto box = open({{"dollar", 100},
                     {"staminaDrink", 1},
                     {"gold", 3},
                     {"energyDrink", 2},
                     {"expForPlayer", 40},
                     {"accessory",
                      {{"id", "common_gloves"},
                       {"variation", "lv1"},
                       {"rarity", "rare"},
                       {"booster", {{"Boxing", 12}}}}}});
    ASSERT_TRUE(box);
    frames(15);
    const auto& stage = display().stage();
    EXPECT_TRUE(has(" x3")) << "no blank after the gold's x";
    EXPECT_TRUE(has(" x 2"));
    EXPECT_FALSE(has("100")) << "dollars are not listed";
    const auto energy = images(stage, "stamina_drink.png"), stamina = images(stage, "hp_drink.png");
    ASSERT_EQ(energy.size(), 1u) << "the energy drink shows the stamina drink's picture";
    ASSERT_EQ(stamina.size(), 1u);
    // Screen y grows downwards, so the smaller value is the higher row: gold, then the energy
    // drink, then the stamina drink.
    EXPECT_LT(energy[0]->contentBounds().center().y, stamina[0]->contentBounds().center().y);
    EXPECT_LT(images(stage, "gold.png")[0]->contentBounds().center().y,
              energy[0]->contentBounds().center().y);
    EXPECT_TRUE(has("Gloves")) << "the accessory's name";
    EXPECT_TRUE(has("You Got"));
    shot("reward_box_received_list");
}

// Covers an empty bundle, one holding just kinds that aren't listed, and one whose listed kinds
// have amounts of zero or less next to a boost.
TEST_F(RewardsTest, NothingToListOpensNoBoxAndGoesOnAtOnce) {
    for (const json& bundle :
         {json::object(), json{{"expForPlayer", 5}, {"dollar", 100}},
          json{{"gold", 0}, {"rageDrink", -2}, {"boost", {{"base", {{"Stamina", 2}}}}}}}) {
        done = 0;
        EXPECT_FALSE(open(bundle)) << bundle;
        EXPECT_EQ(done, 1) << bundle;
    }
    // The callback may be left out, and having nothing to call must do no harm.
    EXPECT_FALSE(profile::rewards::open(gg, game, "You Got", json::object()));
}

TEST_F(RewardsTest, OkTwiceOrTheBackKeyInTheZoomClosesOnceAndGoesOnOnce) {
    auto box = open({{"gold", 1}});
    ASSERT_TRUE(box);
    frames(2);
    backKey(); // during the opening zoom
    frames(15);
    EXPECT_FALSE(box->isGone()) << "the back key does nothing";
    EXPECT_EQ(gg.toolkit.ui.bModalDialogBoxOpend, 0) << "not counted as a modal box";
    tap(*box->okButton->group);
    // No frame runs between the taps on purpose: the second arrives while the box is already
    // closing. It still plays the sound, hence two, but must not call the callback again.
    tap(*box->okButton->group);
    frames(15);
    EXPECT_TRUE(box->isGone());
    EXPECT_EQ(done, 1);
    EXPECT_EQ(std::count(sounds.played.begin(), sounds.played.end(), "decide"), 2);
    EXPECT_EQ(gg.toolkit.backButtonQueue.size(), 0u);
    // Leaves time for a late second callback to show itself.
    frames(30);
    EXPECT_EQ(done, 1);
}

TEST_F(RewardsTest, TheBoxZoomsOpenAndClosedInItsTime) {
    int opened = 0, closed = 0;
    auto content = display().newGroup();
    display().newRect(content.get(), 0, 0, 200, 100);
    auto box = profile::RewardBox::open(gg, content, [&] { ++opened; }, {});
    ASSERT_EQ(box->frameGroup->xScale(), 0.1);
    ms(160);
    EXPECT_EQ(opened, 1);
    EXPECT_DOUBLE_EQ(box->frameGroup->xScale(), 1);
    EXPECT_NEAR(box->frameGroup->contentBounds().center().x, 320, 1) << "the frame is centred";
    box->closeSelf([&] { ++closed; });
    // A close requested during a close is ignored together with its callback, so closed ends at 1
    // and not 2.
    box->closeSelf([&] { ++closed; });
    ms(100);
    EXPECT_FALSE(box->isGone()) << "the backdrop stays until the zoom ends";
    ms(80);
    EXPECT_TRUE(box->isGone());
    EXPECT_EQ(closed, 1);
}

} // namespace
