#include "pane/shortcutmenu.h"
#include "setting/scene_option.h"
#include "settingfixture.h"
#include "support/endoffight.h"

namespace {

using platform::TouchPhase;
using settingtest::SettingApp;

constexpr const char* kOption = "setting.scene_option";

// The menu's six entries, top to bottom, its ID line and its music.
TEST(OptionMenu, ShowsSixEntriesThePlayerIdAndPlaysTheGymMusic) {
    SettingApp f;
    f.game->model().player().LoadPlayerFromHDD();
    f.go(kOption);
    double lastY = -1e9;
    for (const char* entry : {"Settings", "FAQ", "Credit", "Play Movie", "Receipts", "Battle Tutorial"}) {
        auto* button = f.named(entry);
        ASSERT_TRUE(button) << entry;
        EXPECT_GT(button->y(), lastY) << entry;
        lastY = button->y();
        EXPECT_NEAR(button->contentBounds().width(), 512, 2) << entry;
    }
    EXPECT_TRUE(f.hasText("PlayerID:")) << "no friend code yet";
    EXPECT_EQ(f.music(), "bgm_gym");
    EXPECT_TRUE(f.gg().playerStatsView->isVisible());
    f.screenshot("option");
}

// A hold on the ID line opens the receipts after 3 s, wherever the finger goes meanwhile.
TEST(OptionMenu, HoldingThePlayerIdOpensTheReceipts) {
    struct Case {
        const char* name;
        double holdMs;
        bool moveOff;
        bool secondTouch; // a second finger comes down on the line 2 s in
        bool opens;
    };
    for (const Case& c : {Case{"under 3 s", 2900, false, false, false},
                          Case{"3 s with the finger moved off", 3050, true, false, true},
                          Case{"a second touch starts no second timer", 3050, false, true, true}}) {
        SCOPED_TRACE(c.name);
        SettingApp f;
        f.go(kOption);
        const auto at = f.centreOf("PlayerID");
        f.touch(TouchPhase::Began, at);
        if (c.moveOff) f.touch(TouchPhase::Moved, {at.x, at.y - 400});
        if (c.secondTouch) {
            f.advanceMs(2000);
            f.touch(TouchPhase::Began, at, 1);
        }
        f.advanceMs(c.holdMs - (c.secondTouch ? 2000 : 0));
        f.touch(TouchPhase::Ended, c.moveOff ? platform::Point{at.x, at.y - 400} : at);
        f.frames(30);
        EXPECT_EQ(f.current(), c.opens ? "setting.scene_receipt" : kOption);
        EXPECT_EQ(f.landed.size(), c.opens ? 1u : 0u);
    }
}

// In the simulator the FAQ opens in the desktop's browser and the menu stays.
TEST(OptionMenu, FaqInTheSimulatorOpensTheBrowser) {
    SettingApp f(true);
    f.go(kOption);
    f.tap("FAQ");
    EXPECT_EQ(f.current(), kOption);
    EXPECT_EQ(f.platform().nativeUi().openedUrls(),
              std::vector<std::string>{"https://support.example.com/fightcareer/faq?lang=en"});
    EXPECT_FALSE(f.game->game().isPopUpSuppressed()) << "the simulator holds nothing back";
}

// On a device the FAQ is a screen with the page under its title; the header is off while it is shown.
TEST(OptionMenu, FaqOnADeviceShowsThePageUnderTheTitle) {
    SettingApp f;
    auto& ui = f.platform().nativeUi();
    const double headerBottom = pane::headerBottom(f.gg());
    f.go(kOption);
    f.tap("FAQ");
    ASSERT_EQ(f.current(), "setting.scene_faq");
    EXPECT_EQ(ui.webView(), "https://support.example.com/fightcareer/faq?lang=en");
    EXPECT_TRUE(ui.webViewLoading());
    // From the title bar's bottom edge to the screen's.
    EXPECT_GT(ui.webViewArea().yMin, headerBottom + 60);
    EXPECT_LT(ui.webViewArea().yMin, headerBottom + 90);
    EXPECT_EQ(ui.webViewArea().yMax, 960);
    EXPECT_EQ(ui.webViewArea().width(), 640);
    EXPECT_EQ(f.headerButtonsOff(), 6);
    EXPECT_TRUE(ui.openedUrls().empty());
    f.screenshot("faq");

    f.tap("BACK", 0);
    EXPECT_FALSE(ui.webViewLoading()) << "stopped as the screen is left";
    f.frames(40);
    EXPECT_EQ(f.current(), kOption);
    EXPECT_FALSE(ui.webView()) << "removed a moment later";
    EXPECT_EQ(f.headerButtonsOff(), 0);
}

// On a device the model's pop-ups wait while the menu or the FAQ page is shown, and no longer once the
// player has gone anywhere else.
TEST(OptionMenu, PopUpsWaitOnlyWhileTheMenuOrTheFaqIsShown) {
    SettingApp f;
    auto& game = f.game->game();
    f.go(kOption);
    EXPECT_TRUE(game.isPopUpSuppressed());
    f.tap("FAQ");
    EXPECT_TRUE(game.isPopUpSuppressed()) << "the FAQ page keeps the hold";
    f.tap("BACK");
    ASSERT_EQ(f.current(), kOption);
    EXPECT_TRUE(game.isPopUpSuppressed());
    f.tap("Settings");
    EXPECT_EQ(f.current(), "setting.scene_setting");
    EXPECT_FALSE(game.isPopUpSuppressed());
    f.tap("BACK");
    ASSERT_EQ(f.current(), kOption);
    f.tap("HOME");
    EXPECT_EQ(f.current(), "scene_home");
    EXPECT_FALSE(game.isPopUpSuppressed()) << "home gets its login bonus and championship prizes";
}

// The movie and the practice battle both come back to the menu, which plays its music again.
TEST(OptionMenu, MovieAndPracticeBattleReturnToTheMenuWithItsMusic) {
    SettingApp f;
    auto& player = f.game->model().player();
    player.LoadPlayerFromHDD();
    // The practice opponent is one of the quest fighters that the start-up builds.
    f.game->game().InitCharacterData();
    f.go(kOption);

    f.tap("Play Movie", 20);
    EXPECT_EQ(f.current(), "scene_intro");
    EXPECT_NE(f.music(), "bgm_gym") << "the menu's music has faded out";
    // A touch once the movie plays ends it.
    for (int n = 0; n < 600 && f.music() != "bgm_battle_02"; ++n)
        f.frames(1);
    ASSERT_EQ(f.music(), "bgm_battle_02");
    const platform::Point middle{320, 480};
    f.touch(TouchPhase::Began, middle);
    f.touch(TouchPhase::Ended, middle);
    f.frames(90);
    EXPECT_EQ(f.current(), kOption);
    EXPECT_EQ(f.music(), "bgm_gym");

    const auto money = [&] {
        return std::pair{player.GetPlayerStats("dollar"), player.GetPlayerStats("gold")};
    };
    const auto before = money();
    f.tap("Battle Tutorial", 20);
    EXPECT_EQ(f.current(), "battle.scene_battle4");
    EXPECT_EQ(f.music(), "bgm_battle_01");
    EXPECT_EQ(f.gg().matchmaking.value("type", ""), "Tutorial");
    support::endFight(f.gg(), {{"win", true}});
    f.frames(40);
    EXPECT_EQ(f.current(), kOption);
    EXPECT_EQ(f.music(), "bgm_gym");
    EXPECT_EQ(money(), before) << "the practice pays and costs nothing";
}

} // namespace
