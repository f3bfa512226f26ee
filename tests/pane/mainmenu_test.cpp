#include "hudappfixture.h"
#include "lib/quitdialog.h"
#include "lib/ui.h"
#include "pane/mainmenu.h"

#include <gtest/gtest.h>

namespace {

using platform::Key;
using platform::KeyPhase;

struct HudInTheApp : hudtest::HudApp {
    pane::PlayerStats& header() { return game->header().playerStats(); }
    std::shared_ptr<lib::ModalDialogBox> openDialog() {
        auto& d = platform().display();
        auto content = d.newGroup();
        d.newRect(content.get(), 0, 0, 200, 100);
        auto box = lib::newModalDialogBox(gg(), content);
        advanceMs(300);
        return box;
    }
};

// The installer leaves the header and the banner hidden in the context, the header at the top edge of the
// visible screen, and SetHeaderMode shows and hides both.
TEST_F(HudInTheApp, InstallsTheHeaderHidden) {
    auto& g = gg();
    ASSERT_TRUE(g.playerStatsView && g.notification && g.debugView && g.SetHeaderMode && g.SaleChecker);
    EXPECT_FALSE(g.playerStatsView->isVisible());
    EXPECT_FALSE(game->header().notification().group->isVisible());
    EXPECT_EQ(g.playerStatsView->y(), platform().display().screenOriginY());
    EXPECT_EQ(g.debugView->numChildren(), 0u) << "no overlay outside the simulator";
    g.SetHeaderMode(true);
    EXPECT_TRUE(g.playerStatsView->isVisible());
    EXPECT_TRUE(game->header().notification().group->isVisible());
    EXPECT_FALSE(g.SaleChecker->check());
}

// Where the back and menu keys go: to an open box first, then the screen's routes, then the exit dialog on
// the home hub and the title; every key but the volume keys stops at the handler, and only "down" acts.
TEST_F(HudInTheApp, KeyRoutes) {
    struct Case {
        const char* what;
        const char* from;
        Key key;
        KeyPhase phase;
        bool dialog;
        bool midChange;
        bool consumed;
        const char* to;
        bool quitDialog;
    };
    const std::vector<Case> cases{
        {"back over a dialog", "test.scene_sub", Key::Back, KeyPhase::Down, true, false, true,
         "test.scene_sub", false},
        {"back on a BACK route", "test.scene_sub", Key::Back, KeyPhase::Down, false, false, true,
         "scene_home", false},
        {"back on the home hub", "scene_home", Key::Back, KeyPhase::Down, false, false, true, "scene_home",
         true},
        {"back on the title", "scene_title", Key::Back, KeyPhase::Down, false, false, true, "scene_title",
         true},
        {"back without a route", "test.scene_plain", Key::Back, KeyPhase::Down, false, false, true,
         "test.scene_plain", false},
        {"back during a change", "test.scene_sub", Key::Back, KeyPhase::Down, false, true, true,
         "test.scene_sub", false},
        {"menu on a HOME route", "test.scene_sub", Key::Menu, KeyPhase::Down, false, false, true,
         "scene_home", false},
        {"menu over a dialog", "test.scene_sub", Key::Menu, KeyPhase::Down, true, false, true,
         "test.scene_sub", false},
        {"menu without HOME", "test.scene_backonly", Key::Menu, KeyPhase::Down, false, false, true,
         "test.scene_backonly", false},
        {"menu during a change", "test.scene_sub", Key::Menu, KeyPhase::Down, false, true, true,
         "test.scene_sub", false},
        {"volume up", "test.scene_sub", Key::VolumeUp, KeyPhase::Down, false, false, false, "test.scene_sub",
         false},
        {"volume down", "scene_home", Key::VolumeDown, KeyPhase::Down, false, false, false, "scene_home",
         false},
        {"back going up", "test.scene_sub", Key::Back, KeyPhase::Up, false, false, true, "test.scene_sub",
         false},
        {"menu going up", "test.scene_sub", Key::Menu, KeyPhase::Up, false, false, true, "test.scene_sub",
         false},
    };
    auto& hud = game->header();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        go("test.scene_plain");
        if (std::string(c.from) != "test.scene_plain") {
            if (c.midChange) {
                go(c.from);
                go("test.scene_plain");
                platform().scenes().gotoScene(c.from,
                                              platform::SceneOptions{.effect = "slideLeft", .time = 120});
            } else {
                go(c.from);
            }
        }
        std::shared_ptr<lib::ModalDialogBox> box = c.dialog ? openDialog() : nullptr;
        EXPECT_EQ(hud.onKey({c.key, c.phase}), c.consumed);
        advanceMs(300);
        EXPECT_EQ(scene(), c.to);
        EXPECT_EQ(lib::quitdialog::isOpen(gg()), c.quitDialog);
        if (box) {
            EXPECT_EQ(box->isGone(), c.key == Key::Back);
        }
        if (box && !box->isGone()) box->closeSelf();
        if (auto quit = gg().toolkit.quitDialog.box.lock()) quit->closeSelf();
        advanceMs(300);
        ASSERT_EQ(gg().toolkit.ui.bModalDialogBoxOpend, 0);
    }
}

// The desktop's Escape is the phone's back key: on a sub-screen it takes BACK, over a dialog it closes the
// dialog, and on the title it asks whether to quit.
TEST_F(HudInTheApp, EscapeOnASubScreenOverADialogAndOnTheTitle) {
    go("scene_title");
    go("test.scene_sub");
    auto box = openDialog();
    key(Key::Back);
    advanceMs(300);
    EXPECT_TRUE(box->isGone());
    EXPECT_EQ(scene(), "test.scene_sub");
    key(Key::Back);
    advanceMs(300);
    EXPECT_EQ(scene(), "scene_home");
    go("scene_title");
    key(Key::Back);
    advanceMs(300);
    EXPECT_TRUE(lib::quitdialog::isOpen(gg()));
    key(Key::Back);
    advanceMs(300);
    EXPECT_FALSE(lib::quitdialog::isOpen(gg())) << "the key closes the exit dialog again";
}

// The volume keys pass the handler and change the phone's volume; the other keys stop there.
TEST_F(HudInTheApp, VolumeKeysReachThePhone) {
    go("test.scene_sub");
    auto& audio = platform().audio();
    key(Key::VolumeDown);
    key(Key::VolumeDown);
    key(Key::VolumeDown, KeyPhase::Up);
    EXPECT_NEAR(audio.masterVolume(), 0.8, 1e-9);
    key(Key::VolumeUp);
    EXPECT_NEAR(audio.masterVolume(), 0.9, 1e-9);
    EXPECT_EQ(scene(), "test.scene_sub");
}

// The menu key during a slide does not start a second change.
TEST_F(HudInTheApp, MenuKeyWaitsForTheSlide) {
    go("test.scene_plain");
    platform().scenes().gotoScene("test.scene_sub",
                                  platform::SceneOptions{.effect = "slideLeft", .time = 120});
    frames(2);
    key(Key::Menu);
    advanceMs(400);
    EXPECT_EQ(scene(), "test.scene_sub");
    key(Key::Menu);
    advanceMs(400);
    EXPECT_EQ(scene(), "scene_home");
}

// The first refresh after the header is shown draws every figure at once, the fighting power counting up.
TEST_F(HudInTheApp, FirstRefreshShowsTheFigures) {
    startPlaying();
    auto& h = header();
    const auto stats = player().GetPlayerMainStats();
    EXPECT_EQ(h.RANK->currentLevel, stats["_level"].get<std::int64_t>());
    EXPECT_EQ(h.ENERGYSTATS->currentValue, stats["stamina"]["val"].get<double>());
    EXPECT_EQ(h.GOLDSTATS->count.currentValue, stats["gold"].get<double>());
    EXPECT_FALSE(h.GOLDSTATS->count.animHandle.active());
    EXPECT_TRUE(h.FPI->animHandle.active() || stats["FPI"].get<double>() == 0);
    EXPECT_EQ(h.ENERGYSTATS->line->text(), gg().Localizer.localize("Energy"))
        << "a full meter shows its label";
}

// Energy that comes back while a fight hides the header counts up when the header shows again; the
// countdown, never chosen, is the one to the next point.
TEST_F(HudInTheApp, EnergyRegainedWhileHiddenAnimatesOnReturn) {
    startPlaying();
    auto& h = header();
    player().UpdateStamina(-5);
    frames(1);
    const double before = h.ENERGYSTATS->currentValue;
    const auto meter = player().GetPlayerMainStats()["stamina"];
    EXPECT_EQ(h.ENERGYSTATS->line->text(), pane::formatCountdown(meter["secToRegen"].get<std::int64_t>()));

    gg().SetHeaderMode(false); // as a fight does
    clock->shiftWallClock(2 * 240 * 1000);
    player().UpdatePlayerEverySec(gg().gtimer.GetCurrentTime());
    frames(30);
    EXPECT_EQ(h.ENERGYSTATS->currentValue, before) << "not refreshed while hidden";
    EXPECT_EQ(h.ENERGYSTATS->valueText->text(), std::to_string(static_cast<int>(before)));

    gg().SetHeaderMode(true);
    frames(6);
    EXPECT_EQ(h.ENERGYSTATS->valueText->color(), (platform::Color{64, 255, 64, 255}));
    advanceMs(250);
    EXPECT_EQ(h.ENERGYSTATS->valueText->text(), std::to_string(static_cast<int>(before) + 2));
}

// A training that ends while the header shows brings the banner with its notice, and the lasting listener
// of the menu module fires the tutorial's step.
TEST_F(HudInTheApp, FinishedTrainingBringsTheBanner) {
    startPlaying();
    player().UpdateDollar(1000, 0, "shop");
    ASSERT_TRUE(player().EngageTraining("ite_101").ok());
    clock->shiftWallClock(61000);
    player().UpdatePlayerEverySec(gg().gtimer.GetCurrentTime());
    auto& banner = game->header().notification();
    ASSERT_FALSE(banner.notificationQueue.empty());
    EXPECT_EQ(banner.notificationQueue.front().message, "TrainingFinished");
    EXPECT_FALSE(gg().Tutorial->isPositive("1stTrainingFinished")) << "fired";
    advanceMs(1600);
    EXPECT_EQ(banner.state, "show");
    EXPECT_EQ(banner.group->y(), banner.shownY());
    ASSERT_TRUE(banner.dispText);
    EXPECT_EQ(hudtest::wordsIn(*banner.dispText),
              hudtest::withoutBlanks(gg().Localizer.localize("TrainingFinished")));
}

// Once removed (the demo loop does it), the header leaves an inert bar where it was: SetHeaderMode, the
// refresh and a footer built afterwards find its edge and nothing else.
TEST_F(HudInTheApp, ARemovedHeaderLeavesItsEdge) {
    startPlaying();
    const double bottom = gg().playerStatsView->y() + gg().playerStatsView->getFrameHeight();
    gg().playerStatsView->removeSelf();
    gg().SetHeaderMode(true);
    frames(3);
    EXPECT_FALSE(gg().playerStatsView->isVisible());
    go("test.scene_sub");
    auto* sub = dynamic_cast<lib::SceneEx*>(platform().scenes().currentScene());
    ASSERT_TRUE(sub && sub->footer);
    EXPECT_EQ(sub->footer->group()->y(), bottom);
}

// The home menu as the home hub will hold it: the grid under everything else, one badge turn per frame.
class MenuScene final : public lib::SceneEx {
public:
    MenuScene(lib::GameGlobal& gg, pane::MenuChecks checks) : SceneEx(gg), checks_(std::move(checks)) {}
    void createScene(const platform::SceneEvent&) override {
        menu = pane::NewFooter_Full(gg, checks_);
        view().insert(menu->group);
    }
    void enterScene(const platform::SceneEvent&) override {
        frames_ = gg.engine.onEnterFrame([this](double) { menu->updateUnlockedState(); });
    }
    void exitScene(const platform::SceneEvent&) override { frames_.cancel(); }
    std::shared_ptr<pane::FullFooter> menu;

private:
    pane::MenuChecks checks_;
    platform::Subscription frames_;
};

struct MenuInTheApp : HudInTheApp {
    MenuScene* menuScene = nullptr;
    void openMenu(pane::MenuChecks checks) {
        platform().scenes().registerScene("test.scene_menu", [this, checks] {
            auto s = std::make_unique<MenuScene>(gg(), checks);
            menuScene = s.get();
            return s;
        });
        go("test.scene_menu");
    }
};

// On the model: a new player's badges come within ten frames, and a press leads to the button's screen.
TEST_F(MenuInTheApp, BadgesFromTheModelWithinTenFrames) {
    startPlaying();
    openMenu(pane::menuChecksOf(gg(), game->game()));
    frames(10);
    auto& menu = *menuScene->menu;
    EXPECT_EQ(menu.buttonIndex.size(), 10u);
    const bool trophy = player().CheckNewAchievement();
    EXPECT_EQ(static_cast<bool>(menu.buttons.at("CHALLENGE")->newBadge), trophy);
    EXPECT_FALSE(menu.buttons.at("DEALER")->offerBadge) << "no store offer without a store";
    tap(menu.buttons.at("QUEST")->button->group->contentBounds().center());
    advanceMs(200);
    EXPECT_EQ(scene(), "quest.scene_questarea");
}

#ifdef FC_HAVE_SDL
TEST_F(MenuInTheApp, ScreenshotOfTheMenuWithBadges) {
    startPlaying();
    auto yes = [] { return true; };
    openMenu({.tutorialHolds = [](std::string_view step) { return step != "BattleScreenUnlocked"; },
              .isLosingEfficiency = yes,
              .trainingDecays = yes,
              .limitBreakReady = yes,
              .timeSale = yes,
              .newAchievement = yes,
              .limitedTimeOffer = yes});
    frames(12);
    auto& menu = *menuScene->menu;
    EXPECT_TRUE(menu.buttons.at("CUSTOM")->newBadge && menu.buttons.at("CUSTOM")->offerBadge);
    EXPECT_TRUE(menu.buttons.at("TRAINING")->newBadge && !menu.buttons.at("TRAINING")->warningBadge);
    advanceMs(500);
    EXPECT_TRUE(shot("hud_menu.png"));
}

TEST_F(MenuInTheApp, ScreenshotOfAFooter) {
    startPlaying();
    go("test.scene_sub");
    advanceMs(300);
    EXPECT_TRUE(shot("hud_footer.png"));
}

// Mid-game: a few levels up with skill points waiting, trained values, energy and spirit coming back,
// money, gold and rage, all in the record that the header reads every frame.
TEST_F(HudInTheApp, ScreenshotOfAMidGamePlayer) {
    startPlaying();
    auto& p = player();
    for (int i = 0; i < 11; ++i)
        p._Debug_AddExpToPlayer(1);
    p._Debug_AddExpToPlayer(0.62);
    p.FullPhysicalData();
    p.UpdateBonusPoint(3);
    p.UpdateDollar(48250, 0, "debug");
    p.UpdateGold(85);
    p.UpdateStamina(-9);
    p.UpdateBattlePoint(-3);
    p.AddRage(0.6);
    advanceMs(600);
    const auto& h = header();
    EXPECT_GT(h.RANK->currentLevel, 1);
    EXPECT_EQ(h.GOLDSTATS->count.currentValue, 85);
    EXPECT_TRUE(shot("hud_header.png"));
}

TEST_F(HudInTheApp, ScreenshotOfTheBanner) {
    startPlaying();
    platform().events().dispatch("addNotification", {{"icon", "Training"}, {"message", "TrainingFinished"}});
    advanceMs(1700);
    ASSERT_EQ(game->header().notification().state, "show");
    EXPECT_TRUE(shot("hud_banner.png"));
}
#endif

// The debug overlay in the simulator: hidden at first, shown and hidden by a shake, its lines running while
// shown; its squares lead to the debug menu and drop the kept scenes.
struct HudInTheSimulator : hudtest::HudApp {
    HudInTheSimulator() : HudApp(true) {}
};

TEST_F(HudInTheSimulator, DebugOverlay) {
    auto& view = *gg().debugView;
    ASSERT_GT(view.numChildren(), 0u);
    EXPECT_FALSE(view.isVisible());
    platform().input().queueShake();
    frames(2);
    ASSERT_TRUE(view.isVisible());
    advanceMs(1100);
    const auto& d = platform().display();
    EXPECT_FALSE(support::findTexts(d, "build:").empty());
    EXPECT_FALSE(support::findTexts(d, "FPS:").empty());
    EXPECT_TRUE(support::findTexts(d, "Mem:999.9").empty()) << "the memory line is read every second";
    EXPECT_TRUE(support::findTexts(d, "UTC:").empty()) << "the clock runs";
    platform().input().queueShake();
    frames(1);
    EXPECT_FALSE(view.isVisible());
}

} // namespace
