// The customise hub, the nationality list, the accessory shop and the equipment screen, played through the
// App from the home menu.

#include "../charactercreation/flowfixture.h"
#include "customize/accessory/timesalechecker.h"
#include "game/inventory.h"
#include "pane/shortcutmenu.h"
#include "support/apprentices.h"
#include "support/scriptedshop.h"

#include <gtest/gtest.h>

namespace {

using creationtest::FlowFixture;
using nlohmann::json;
using Answer = support::ScriptedShop::Answer;

// 2026-03-25 12:00 UTC: the spring trunks of the content set are on sale (from 20 March, for 14 days).
constexpr std::int64_t kSpringMs = 1774440000000;
// The sale's end, 3 April at 12:00 UTC: nine days (777,600,000 ms) after kSpringMs and 14 days
// after a start on 20 March at noon.
constexpr std::int64_t kSpringEndMs = 1775217600000;
// The virtual clock's own starting moment, which lies before the spring sale begins.
constexpr std::int64_t kJanuaryMs = platform::VirtualClock::kDefaultWallStartMs;

// A test starts with pc_box in the default look and a scripted shop behind the game's shop
// pointer, but with the early game's locks still on. Tests that walk through the screens call
// unlockAll() first.
struct Customising : FlowFixture {
    // Borrowed: f.gg().shop owns the object, so this pointer is good only until that one is
    // replaced.
    support::ScriptedShop* shop = nullptr;

    void SetUp() override {
        FlowFixture::SetUp();
        giveFighter("pc_box");
        player().SetAppearance(json("pc_box"), std::nullopt); // the character's default look
        auto scripted = std::make_unique<support::ScriptedShop>(f.gg(), player());
        // Taken before the move, which leaves scripted empty.
        shop = scripted.get();
        f.gg().shop = std::move(scripted);
    }
    game::Player& player() { return f.game->model().player(); }
    game::Game& game() { return f.game->game(); }
    // Fires a step as the game would, its message closed at once.
    void passStep(const char* id) {
        // A message is closed only when is() accepts the step; the 20 frames run in both cases.
        if (f.gg().Tutorial->is(id)) f.gg().Tutorial->forceCloseDialogBox();
        f.frames(20);
    }
    // Past the early game's locks, the home hub's first lessons (which light only the button they teach)
    // and the first visits' messages.
    void unlockAll() {
        // The steps go one at a time, each with its own 20 frames, so that one message is gone
        // before the next step is tried: 180 frames for the nine.
        for (const char* id : {"1stQuestAreaFinished", "1stHomeScreen", "2ndHomeScreen",
                               "1stStreetFightFinished", "1stCustomizeScreen", "1stAccessoryScreen",
                               "1stNationalityScreen", "1stEquipmentScreen", "2ndEquipmentScreen"})
            passStep(id);
    }
    // The server-adjusted time the model reads, moved to that moment.
    void at(std::int64_t ms) { f.clock->shiftWallClock(ms - f.gg().gtimer.GetCurrentTime() * 1000); }
    // Null when nothing on display bears the name, which the tests take as the sign that a dialog
    // has closed. Look an object up anew after frames have run, as its screen may have dropped it.
    platform::DisplayObject* named(const std::string& name) {
        return support::findByName(f.platform().display(), name);
    }
    // Answers false without tapping when the object is missing. Otherwise the 20 frames let the
    // effect of the tap arrive before the caller checks it.
    bool tapNamed(const std::string& name) {
        auto* o = named(name);
        if (!o) return false;
        tap(support::StartupFixture::centreOf(*o));
        f.frames(20);
        return true;
    }
    // A screen entered with the message of its first visit closed.
    void goQuiet(const std::string& scene) {
        go(scene);
        f.gg().Tutorial->forceCloseDialogBox();
        f.frames(20);
    }
    // The Back of the list shown: the lists left behind keep theirs off to the left.
    bool listBack() {
        // A lambda cannot call itself by an auto name, so the walk sits in a std::function which
        // it captures by reference. It goes depth first and stops at the first match.
        std::function<platform::DisplayObject*(platform::DisplayObject&)> walk =
            [&](platform::DisplayObject& o) -> platform::DisplayObject* {
            // Several lists can hold a button of this name at once. One that has slid out to the
            // left has a negative left edge, so xMin tells the list in view from the others.
            if (o.name() == "customize.back" && o.contentBounds().xMin >= 0) return &o;
            // Only groups are cast and searched further; any other object ends its branch.
            if (o.kind() == platform::DisplayObject::Kind::Group)
                for (const auto& c : static_cast<platform::Group&>(o).children())
                    if (auto* found = walk(*c)) return found;
            return nullptr;
        };
        auto* button = walk(f.platform().display().stage());
        if (!button) return false;
        tap(support::StartupFixture::centreOf(*button));
        f.frames(20);
        return true;
    }
    // Leaves the whole screen even from inside a group or with a dialog open, where listBack()
    // goes up by one list.
    void back() {
        pane::virtualPushBackButton(f.gg());
        f.frames(40);
    }
    // Asks the model, not the picture. An empty variation matches any: with black hair_short on,
    // "hair_short" alone and with "black" both hold, but with "brown" it does not.
    bool wears(const std::string& id, const std::string& variation = "") {
        for (const auto& a : game().Player_GetEquippedAccessories())
            if (a.value("id", "") == id && (variation.empty() || a.value("variation", "") == variation))
                return true;
        return false;
    }
    // Searches the whole stage for the drawn layer, so it is true for a piece that is only tried
    // on as well as for one that is worn. Pair it with wears() to tell the two apart.
    bool pictureShows(const std::string& asset) {
        return !support::findImages(f.platform().display().stage(), "/ray/" + asset + ".png").empty();
    }
    void toShop() {
        go("customize.accessory.scene_customize");
        // A failed ASSERT returns from this helper only; the test that called it runs on. The same
        // holds for open().
        ASSERT_EQ(scene(), "customize.accessory.scene_customize");
    }
    // From the root into a group and its subgroup.
    void open(const std::string& group, const std::string& sub = "") {
        // The root list must be in view. From inside a subgroup it takes two listBack() calls to
        // get there.
        ASSERT_TRUE(tapNamed("customize.group." + group)) << group;
        f.frames(20);
        if (!sub.empty()) {
            ASSERT_TRUE(tapNamed("customize.group." + sub)) << sub;
        }
        f.frames(20);
    }
    // Puts the test's own price and identifier over what Accessory_Create gave. The price decides
    // the glove's rank among the others, and the identifier ends the name of its row, as in
    // customize.glove.srare.
    json glove(const std::string& id, const std::string& rarity, double dollar,
               const std::string& identifier) {
        auto g = game().Accessory_Create("pc_box", id, std::nullopt, rarity);
        // EXPECT, because an ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(g);
        (*g)["price"] = {{"dollar", dollar}};
        (*g)["identifier"] = identifier;
        return *g;
    }
    // False for a row without the mark and also for a row that is not there, so a false answer
    // does not prove that the row is shown.
    bool marked(const std::string& identifier) {
        auto* row = named("customize.glove." + identifier);
        return row && !support::findImages(*row, "data/ui/apprentice.png").empty();
    }
    // Counts over the whole stage, so a result of 1 also rules out a badge on a second row.
    int limitedBadges() {
        return static_cast<int>(
            support::findImages(f.platform().display().stage(), "unlocked_box.png").size());
    }
};

TEST_F(Customising, TheHomeMenuLeadsToTheHubAndItsRowsToTheirScreensAndBack) {
    unlockAll();
    player().AddAccessory(glove("rare_gloves", "rare", 5000, "g1"), true);
    goQuiet("scene_home");
    // Closes the messages that may wait on the home screen. The limit of four keeps the loop from
    // running on if an OK button stays.
    for (int i = 0; i < 4 && !support::findImages(f.platform().display().stage(), "data/ui/ok.png").empty();
         ++i) {
        tapOk();
        f.frames(30);
    }
    tapText("Custom");
    ASSERT_TRUE(untilScene("customize.scene_customizetop"));
    // Each pass starts and ends on the hub, so a failed return stops the test here instead of
    // spoiling the next row.
    for (const auto& [row, target] : std::vector<std::pair<std::string, std::string>>{
             {"Customize", "customize.accessory.scene_customize"},
             {"Equipment", "customize.equipment.scene_equipment"},
             {"Country", "customize.nationality.scene_nationality"}}) {
        ASSERT_TRUE(tapNamed("customize.hub." + row)) << row;
        ASSERT_TRUE(untilScene(target)) << row;
        back();
        ASSERT_TRUE(untilScene("customize.scene_customizetop")) << "BACK from " << target;
    }
    back();
    EXPECT_TRUE(untilScene("scene_home"));
}

TEST_F(Customising, TheHubsFirstRowShowsTheSaleBadgeWhileASaleRuns) {
    unlockAll();
    at(kSpringMs);
    go("customize.scene_customizetop");
    f.frames(2);
    EXPECT_EQ(limitedBadges(), 1) << "row 1 only";
    shot("customize_hub");
    // 9 April at noon, six days past the end. The hub is not entered again, so the badge has to go
    // while the screen stays open.
    at(kSpringMs + 15LL * 86400 * 1000);
    f.frames(2);
    EXPECT_EQ(limitedBadges(), 0) << "gone on the next frame once the sale has ended";
}

// No unlockAll() here: with the locks still on, the hub shows its message, and OK leads home.
TEST_F(Customising, ALockedHubShowsItsMessageAndGoesBackHome) {
    go("scene_home");
    go("customize.scene_customizetop");
    ASSERT_TRUE(hasText("customise")) << "the step's message";
    tapOk();
    EXPECT_TRUE(untilScene("scene_home"));
}

TEST_F(Customising, TheTimeSaleCheckerSeesSalesComeAndGoAndFollowsTheCharacter) {
    // Used on its own, without a screen. One checker lives through the whole test, because what it
    // remembers between calls is part of what is tested.
    customize::accessory::TimeSaleChecker check(f.gg(), game());
    at(kJanuaryMs);
    EXPECT_FALSE(check.check()) << "the spring sale is still to come; the gold T-shirt's has no end";
    EXPECT_EQ(check.candidates().size(), 1u);
    at(kSpringMs);
    EXPECT_TRUE(check.check()) << "from its start, without a change of character";
    at(kSpringMs + 15LL * 86400 * 1000);
    EXPECT_FALSE(check.check());
    EXPECT_TRUE(check.candidates().empty()) << "an ended sale is dropped for good";
    // The clock is back inside the sale, yet the answer stays false: the check made after the end
    // emptied the list, and moving the time does not refill it.
    at(kSpringMs);
    EXPECT_FALSE(check.check());
    giveFighter("pc_jiu");
    EXPECT_FALSE(check.check()) << "another character, another catalogue";
    // Coming back to pc_box builds the list anew, so the dropped sale is a candidate again, and
    // the clock still stands within it.
    giveFighter("pc_box");
    EXPECT_TRUE(check.check()) << "rebuilt for the character";
    player()._SetMember({{"team", {{{"id", nullptr}}}}});
    EXPECT_FALSE(check.check()) << "no fighter";
}

TEST_F(Customising, AFlagIsSetClearedAndTinted) {
    unlockAll();
    go("customize.nationality.scene_nationality");
    ASSERT_EQ(scene(), "customize.nationality.scene_nationality");
    // Reads the colour from the row's build: its first child is a group, whose first child is the
    // tinted image. The casts are unchecked, so a change to that build must be followed here. A
    // missing row gives a default colour.
    const auto tint = [&](const std::string& code) {
        auto* row = named("customize.flag." + code);
        if (!row) return platform::Color{};
        const auto& frame =
            static_cast<platform::Group&>(*static_cast<platform::Group&>(*row).children().front());
        return static_cast<const platform::Image&>(*frame.children().front()).tint();
    };
    const platform::Color orange{200, 128, 64, 255}, blue{64, 128, 200, 255};
    EXPECT_EQ(tint("argentina"), blue) << "no flag yet";
    ASSERT_TRUE(tapNamed("customize.flag.argentina"));
    EXPECT_EQ(game().Player_GetNationality(), "argentina");
    EXPECT_EQ(tint("argentina"), orange);
    EXPECT_EQ(tint("australia"), blue);
    shot("customize_nationality");
    ASSERT_TRUE(tapNamed("customize.flag.argentina"));
    EXPECT_TRUE(game().Player_GetNationality().is_null()) << "a second tap clears it";
    EXPECT_EQ(tint("argentina"), blue);
    // Setting the flag and clearing it are logged once each.
    EXPECT_EQ(log.of("shop_flag").size(), 2u);
}

TEST_F(Customising, APreviewCancelledPutsThePictureBackAndLeavesTheModelAlone) {
    unlockAll();
    toShop();
    open("Hair", "hair_short_black");
    shot("customize_shop_zoomed");
    // Taken before the item is tapped and compared as a whole at the end, so any trace of the
    // preview in the model fails the test.
    const auto before = game().Player_GetEquippedAccessories();
    ASSERT_TRUE(tapNamed("customize.item.hair_short.black"));
    EXPECT_TRUE(pictureShows("hair_short_black")) << "tried on";
    ASSERT_TRUE(named("customize.buy"));
    EXPECT_TRUE(hasText("300"));
    shot("customize_buy");
    tap({620, 940}); // the background
    f.frames(30);
    EXPECT_FALSE(named("customize.buy"));
    EXPECT_FALSE(pictureShows("hair_short_black"));
    EXPECT_EQ(game().Player_GetEquippedAccessories(), before);
}

TEST_F(Customising, ASaleEndingWhileItsBuyDialogIsOpenCancelsIt) {
    unlockAll();
    // Ten seconds before the end, so the sale group is still on offer when the dialog opens.
    at(kSpringEndMs - 10000);
    toShop();
    open("sale");
    ASSERT_TRUE(tapNamed("customize.item.trunks_spring.green"));
    ASSERT_TRUE(named("customize.buy"));
    // The frames spent on the way here leave less than ten seconds. The text stops before the last
    // digit, which depends on how many frames those were.
    EXPECT_TRUE(hasText("0:00:00:0")) << "the time left";
    const auto before = game().Player_GetEquippedAccessories();
    // 720 frames are twelve seconds at 60 a second, more than the ten that were left. Nothing is
    // tapped meanwhile, so the dialog has to close by itself.
    f.frames(12 * 60);
    EXPECT_FALSE(named("customize.buy")) << "cancelled once the sale is over";
    EXPECT_TRUE(hasText(f.gg().Localizer.localize("Sale Finished"))) << "the row's countdown";
    EXPECT_EQ(game().Player_GetEquippedAccessories(), before);
}

TEST_F(Customising, AGoldPurchaseShortOfGoldBuysAfterTheGoldShopWithoutASecondTap) {
    unlockAll();
    // Gold is kept in two counts, so their sum is taken off: with 30 and 20, a change of -50
    // leaves none.
    player().UpdateGold(-game().Player_GetPlayerStats("gold").get<std::int64_t>() -
                            game().Player_GetPlayerStats("gold_real").get<std::int64_t>(),
                        "test");
    toShop();
    open("Tops", "tshirt_white");
    ASSERT_TRUE(tapNamed("customize.item.tshirt_event.gold"));
    // Queued before the tap, because tapping Buy is what opens the shop.
    shop->answers = {Answer::Purchase};
    ASSERT_TRUE(tapNamed("customize.buy"));
    f.frames(40);
    EXPECT_EQ(shop->calls, std::vector<std::string>{"Open_GoldBarShop"});
    EXPECT_EQ(game().Player_GetOwnAccessoryQuantity(
                  game().Accessory_Create("pc_box", "tshirt_event", "gold").value()),
              1);
    EXPECT_TRUE(wears("tshirt_event")) << "bought and put on";
    EXPECT_EQ(log.of("shop_customize").size(), 1u);
    // The layer's name is not built from the id and the variation here, as it is for
    // hair_short_black: tshirt_event in gold is drawn with tshirt_red.
    EXPECT_TRUE(pictureShows("tshirt_red"));
}

TEST_F(Customising, LeavingWithTheBuyDialogOpenOrClosingNeitherEquipsUnpaidNorLosesAPurchase) {
    unlockAll();
    const auto before = game().Player_GetEquippedAccessories();
    toShop();
    open("Hair", "hair_short_black");
    ASSERT_TRUE(tapNamed("customize.item.hair_short.black"));
    back();
    EXPECT_EQ(scene(), "customize.scene_customizetop");
    EXPECT_EQ(game().Player_GetEquippedAccessories(), before) << "left with the dialog open";

    // A shop transaction that fails answers nothing: the picture keeps the preview until the screen goes.
    toShop();
    open("Hair", "hair_short_black");
    // The first amount is added and the second taken away, so this leaves 0 dollars and the 300
    // for the hair are short.
    player().UpdateDollar(0, game().Player_GetPlayerStats("dollar").get<std::int64_t>(), "test");
    ASSERT_TRUE(tapNamed("customize.item.hair_short.black"));
    shop->answers = {Answer::Fail};
    ASSERT_TRUE(tapNamed("customize.buy"));
    f.frames(30);
    EXPECT_TRUE(pictureShows("hair_short_black"));
    // A locked accessory's reason dialog over it, then away.
    ASSERT_TRUE(listBack()); // out of the hair groups
    ASSERT_TRUE(listBack());
    open("Bottoms", "trunks_blue");
    ASSERT_TRUE(tapNamed("customize.item.trunks.red"));
    EXPECT_TRUE(hasText("Required"));
    back();
    // The hair's preview outlived its own dialog and the trunks were tried on after it; leaving
    // the screen must carry neither into the model.
    EXPECT_FALSE(wears("hair_short")) << "never paid for";
    EXPECT_EQ(game().Player_GetEquippedAccessories(), before);

    // Buy pressed, then away while the dialog closes: bought once, worn, and no answer reaches the view.
    player().UpdateDollar(1000, 0, "test");
    // Read after the grant, so the later difference is the price alone: 1000 now, 700 once the
    // hair is paid.
    const auto dollars = game().Player_GetPlayerStats("dollar").get<std::int64_t>();
    toShop();
    open("Hair", "hair_short_black");
    ASSERT_TRUE(tapNamed("customize.item.hair_short.black"));
    auto* buy = named("customize.buy");
    ASSERT_TRUE(buy);
    // f.tap is called directly, since tapNamed would run 20 more frames between Buy and BACK and
    // the dialog could be closed by then.
    f.tap(support::StartupFixture::centreOf(*buy));
    pane::virtualPushBackButton(f.gg());
    f.frames(60);
    EXPECT_EQ(scene(), "customize.scene_customizetop");
    EXPECT_EQ(game().Player_GetPlayerStats("dollar").get<std::int64_t>(), dollars - 300);
    EXPECT_TRUE(wears("hair_short", "black"));
}

TEST_F(Customising, TappingOwnedAccessoriesPutsThemOnAndOffAndLockedOnesTellWhy) {
    unlockAll();
    const auto hair = game().Accessory_Create("pc_box", "hair_short", "brown").value();
    // Owned but not yet worn: the first tap below puts it on.
    player().AddAccessory(hair, true);
    toShop();
    open("Hair", "hair_short_black");
    ASSERT_TRUE(tapNamed("customize.item.hair_short.brown"));
    EXPECT_TRUE(wears("hair_short", "brown")) << "owned: on at once";
    EXPECT_FALSE(named("customize.buy"));
    ASSERT_TRUE(tapNamed("customize.item.hair_short.brown"));
    EXPECT_FALSE(wears("hair_short")) << "and off again";
    EXPECT_FALSE(pictureShows("hair_short_brown"));
    ASSERT_TRUE(listBack());
    ASSERT_TRUE(listBack());
    // This group has no subgroups, so a single tap leads to its items.
    open("Gloves");
    ASSERT_TRUE(tapNamed("customize.item.common_gloves.lv1"));
    EXPECT_TRUE(hasText("Required"));
    EXPECT_TRUE(hasText("Lv. 5"));
    EXPECT_TRUE(pictureShows("gloves_common_lv1_l")) << "tried on while the reason shows";
    tap({620, 940});
    f.frames(30);
    EXPECT_FALSE(pictureShows("gloves_common_lv1_l"));
    EXPECT_FALSE(wears("common_gloves"));
}

TEST_F(Customising, TheApprenticeMarksFollowTheModelsOrderAcrossTabsAndMoveWhenAGloveIsWorn) {
    unlockAll();
    // Two apprentices mean two marks, given to the first gloves in the model's order, dearest
    // first: srare at 9000 and rare at 5000. The two at 1000 go without.
    support::addApprentices(player(), 2);
    // Added cheapest first; two of equal price, in reverse identifier order.
    for (const auto& g :
         {glove("common_gloves", "common", 1000, "b-common"),
          glove("common_gloves", "common+", 1000, "a-common"), glove("rare_gloves", "rare", 5000, "rare"),
          glove("superrare_gloves", "srare", 9000, "srare")})
        player().AddAccessory(g, true);
    goQuiet("customize.equipment.scene_equipment");
    ASSERT_EQ(scene(), "customize.equipment.scene_equipment");
    EXPECT_TRUE(marked("srare"));
    EXPECT_TRUE(marked("rare"));
    EXPECT_FALSE(marked("a-common"));
    shot("customize_equipment");
    tapText("Training");
    f.frames(10);
    EXPECT_FALSE(marked("a-common")) << "the marks stay on the dearest, hidden by the tab";
    EXPECT_FALSE(marked("b-common"));
    tapText("All");
    f.frames(10);

    // Wearing the dearest moves its mark to the next spare glove: of two at one price, the one the model
    // counts.
    ASSERT_TRUE(tapNamed("customize.glove.srare"));
    ASSERT_TRUE(tapNamed("equipment.wear"));
    f.frames(20);
    EXPECT_FALSE(marked("srare"));
    EXPECT_TRUE(marked("rare"));
    // With srare worn, the spare gloves run rare, a-common, b-common. b-common was added first, so
    // this shows that the identifier settles equal prices, not the order of adding.
    const auto spare = game().Player_GetSpareGloves();
    // Guards the index below: spare[1] is the second apprentice's glove.
    ASSERT_GE(spare.size(), 2u);
    EXPECT_EQ(spare[1].value("identifier", ""), "a-common");
    EXPECT_TRUE(marked("a-common"));
    EXPECT_FALSE(marked("b-common"));
}

TEST_F(Customising, SellingAGloveFetchesAnEighthAndHidesItsRow) {
    unlockAll();
    // The prices test the rounding: 1000 / 8 is 125, and 1007 / 8 is 125.875, whose fraction is
    // dropped. Both gloves fetch 125, so the two sales bring 250.
    for (const auto& g :
         {glove("common_gloves", "common", 1007, "odd"), glove("rare_gloves", "rare", 1000, "even")})
        player().AddAccessory(g, true);
    goQuiet("customize.equipment.scene_equipment");
    const auto dollars = game().Player_GetPlayerStats("dollar").get<std::int64_t>();
    for (const char* id : {"even", "odd"}) {
        ASSERT_TRUE(tapNamed(std::string("customize.glove.") + id)) << id;
        ASSERT_TRUE(tapNamed("equipment.sell"));
        f.frames(20);
        EXPECT_TRUE(hasText(":125")) << id;
        ASSERT_TRUE(tapNamed("equipment.confirmsell"));
        f.frames(30);
        auto* row = named(std::string("customize.glove.") + id);
        // The list may remove the row or only hide it; either passes.
        EXPECT_TRUE(!row || !row->isVisibleOnStage()) << id;
    }
    EXPECT_EQ(game().Player_GetPlayerStats("dollar").get<std::int64_t>(), dollars + 250);
}

} // namespace
