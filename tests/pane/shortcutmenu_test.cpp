/*
 * Checks how the footers lead from screen to screen and how the full menu keeps its badges
 * current. The footer tests register small scenes, move between them with short transitions and
 * press BACK and HOME both by tap and through the virtual presses. The menu tests replace each
 * outside condition with a flag and a record of what was asked, then call the update by hand,
 * since one call looks at a single button.
 */
#include "hudfixture.h"
#include "lib/buttonwithtext.h"
#include "lib/sceneex.h"
#include "pane/playerstats.h"
#include "pane/shortcutmenu.h"

#include <gtest/gtest.h>

namespace {

using hudtest::SubScreen;

// Three scenes cover the routes: a home scene without a footer, scene_a whose BACK has no fixed
// target, and scene_b whose BACK is fixed to scene_home and which leaves out HOME.
struct FooterTest : hudtest::HudTest {
    FooterTest() {
        // The footers sit under the header.
        auto header = pane::PlayerStats::New(gg, {}, {});
        // The header has to be placed and published in gg before a scene builds its footer, whose
        // top is expected 126 below the screen's origin, right under the header.
        header->setY(d.screenOriginY());
        gg.playerStatsView = header;
        auto& scenes = h.scenes();
        scenes.registerScene("scene_home", [this] { return std::make_unique<lib::SceneEx>(gg); });
        scenes.registerScene("test.scene_a", [this] {
            return std::make_unique<SubScreen>(gg, std::nullopt, pane::FooterOptions{});
        });
        scenes.registerScene("test.scene_b", [this] {
            return std::make_unique<SubScreen>(gg, "scene_home", pane::FooterOptions{.noUse = {"HOME"}});
        });
    }
    // The cast to a reference throws if the current scene is not a SceneEx, so a wrong scene fails
    // the test at once.
    lib::SceneEx& current() { return dynamic_cast<lib::SceneEx&>(*h.scenes().currentScene()); }
    // Waits 200 ms for a 120 ms transition, so the new scene has settled on return and presses are
    // no longer dropped.
    void go(const std::string& name) {
        h.scenes().gotoScene(name, platform::SceneOptions{.effect = "slideLeft", .time = 120});
        h.advanceMs(200);
    }
};

// BACK without a back scene leads where the player came from at the moment of the press; the footer's
// buttons and the screen share their routes.
TEST_F(FooterTest, BackLeadsWhereThePlayerCameFrom) {
    go("scene_home");
    go("test.scene_a");
    auto& a = current();
    ASSERT_TRUE(a.BACK && a.HOME);
    EXPECT_FALSE(a.BACK->scene);
    EXPECT_EQ(a.HOME->scene, "scene_home");
    EXPECT_EQ(a.footer->getButton("BACK")->isListening(), true) << "enabled on entry";
    EXPECT_NEAR(a.footer->group()->contentBounds().yMin, d.screenOriginY() + 126, 1e-9);

    // Setting the target through the footer must show in the screen's own BACK route, because both
    // work on the same record.
    a.footer->SetSceneToBack("test.scene_b");
    EXPECT_EQ(a.BACK->scene, "test.scene_b") << "one record";
    a.footer->SetSceneToBack();
    EXPECT_EQ(a.BACK->scene, "scene_home") << "the scene it came from, now";

    // With the stored target removed, the press itself has to find the previous scene.
    a.BACK->scene.reset();
    tapOn(*a.footer->getButton("BACK")->group);
    h.advanceMs(200);
    EXPECT_EQ(h.scenes().currentSceneName(), "scene_home");
    EXPECT_EQ(sounds.played.back(), "menu");
}

// A press while the screens change is dropped; the virtual press still reports that the screen has a
// BACK. Without a HOME route the virtual home press answers false.
TEST_F(FooterTest, VirtualPressesAndTransitions) {
    go("test.scene_a");
    go("test.scene_b");
    EXPECT_FALSE(current().HOME);
    EXPECT_FALSE(current().footer->getButton("HOME"));
    EXPECT_FALSE(pane::virtualPushHomeButton(gg));

    // No time passes after this call, so the presses below arrive in the middle of the transition.
    h.scenes().gotoScene("test.scene_a", platform::SceneOptions{.effect = "slideLeft", .time = 120});
    ASSERT_TRUE(lib::getIfOnTransition(gg));
    sounds.played.clear();
    EXPECT_TRUE(pane::virtualPushBackButton(gg));
    EXPECT_TRUE(pane::virtualPushHomeButton(gg)) << "taken, and nothing done";
    EXPECT_TRUE(sounds.played.empty());
    h.advanceMs(200);
    EXPECT_EQ(h.scenes().currentSceneName(), "test.scene_a");

    // scene_a has no fixed target, so BACK returns to scene_b, the scene before it. The virtual
    // press plays "change", where a tap on the button plays "menu".
    EXPECT_TRUE(pane::virtualPushBackButton(gg));
    EXPECT_EQ(sounds.played, std::vector<std::string>{"change"});
    h.advanceMs(200);
    EXPECT_EQ(h.scenes().currentSceneName(), "test.scene_b");
    // Here the fixed target wins: the player came from scene_a, yet BACK leads to scene_home.
    EXPECT_TRUE(pane::virtualPushBackButton(gg));
    h.advanceMs(200);
    EXPECT_EQ(h.scenes().currentSceneName(), "scene_home");
    EXPECT_FALSE(pane::virtualPushBackButton(gg)) << "the home hub has no footer";
}

// The flags and the record are declared before the menu because its checks reach them through this
// for as long as it lives.
struct MenuTest : hudtest::HudTest {
    std::map<std::string, bool> flags;
    std::vector<std::string> asked;
    std::shared_ptr<pane::FullFooter> menu = pane::NewFooter_Full(gg, checks());

    // Each check notes its name before it answers, so a test can see which conditions were asked
    // and in what order. Reading a flag that was not set inserts it as false, so an empty map
    // means that nothing holds.
    pane::MenuChecks checks() {
        auto flag = [this](std::string name) {
            return [this, name] {
                asked.push_back(name);
                return flags[name];
            };
        };
        return {.tutorialHolds =
                    [this](std::string_view step) {
                        asked.emplace_back(step);
                        return flags[std::string(step)];
                    },
                .isLosingEfficiency = flag("losing"),
                .trainingDecays = flag("decays"),
                .limitBreakReady = flag("break"),
                .timeSale = flag("sale"),
                .newAchievement = flag("trophy"),
                .limitedTimeOffer = flag("offer")};
    }
    pane::MenuButton& button(const std::string& id) { return *menu->buttons.at(id); }
    // Turns until the menu has looked at that button again.
    void turnTo(const std::string& id) {
        // After a call, updateTiming is the position, counted from 1, of the button just looked
        // at, hence the minus 1. The loop calls before it compares, so asking for the same button
        // again goes through a full round of ten calls. The id must belong to a button, or the
        // loop does not end.
        do
            menu->updateUnlockedState();
        while (menu->buttonIndex[static_cast<std::size_t>(menu->updateTiming - 1)]->buttonInfo.id != id);
    }
};

TEST_F(MenuTest, TenButtonsInTwoRowsAtTheBottom) {
    ASSERT_EQ(menu->buttonIndex.size(), 10u);
    const auto row1 = button("BUSINESS").button->group->contentBounds();
    const auto row2 = button("NEWS").button->group->contentBounds();
    // A width of 160 is a quarter of 640 and the lower row's is a sixth, which gives 4 + 6 = 10
    // buttons.
    EXPECT_NEAR(row1.width(), 160, 1e-6);
    EXPECT_NEAR(row1.height(), 135, 1e-6);
    EXPECT_NEAR(row2.width(), 640.0 / 6, 1e-6);
    EXPECT_NEAR(row2.yMin - row1.yMax, 8, 1e-6);
    EXPECT_NEAR(menu->group->contentBounds().yMax, d.screenOriginY() + d.actualContentHeight(), 1e-6);
    EXPECT_NEAR(menu->getBottomY(), menu->group->contentBounds().yMin, 1e-6);
    EXPECT_EQ(button("OPTION").buttonInfo.route->scene, "setting.scene_option");
    EXPECT_EQ(button("CHALLENGE").picture->txt->text(), gg.Localizer.localize("Challenge"));
}

// One button per call, in creation order: the tenth call looks at OPTION and the eleventh at BUSINESS.
TEST_F(MenuTest, BadgeTurnsOneButtonPerCall) {
    for (int i = 1; i <= 11; ++i) {
        // Cleared before each call, so the record holds just the questions asked for one button.
        asked.clear();
        menu->updateUnlockedState();
        const auto& id = menu->buttonIndex[static_cast<std::size_t>(menu->updateTiming - 1)]->buttonInfo.id;
        if (i == 1) {
            EXPECT_EQ(asked, (std::vector<std::string>{"BusinessScreenUnlock", "losing"}));
        }
        if (i == 4) {
            EXPECT_EQ(asked, (std::vector<std::string>{"TrainingScreenUnlock", "decays", "break"}));
        }
        if (i == 10) {
            EXPECT_EQ(id, "OPTION");
        }
        if (i == 11) {
            EXPECT_EQ(id, "BUSINESS");
        }
    }
}

// NEW hides the warning; on the turn in which NEW goes, the warning comes.
TEST_F(MenuTest, NewOverWarning) {
    flags = {{"BusinessScreenUnlock", true}, {"losing", true}};
    turnTo("BUSINESS");
    auto& business = button("BUSINESS");
    EXPECT_TRUE(business.newBadge);
    EXPECT_FALSE(business.warningBadge);
    // Only the NEW condition goes; the warning's has held all along, so one turn has to remove one
    // badge and add the other.
    flags["BusinessScreenUnlock"] = false;
    turnTo("BUSINESS");
    EXPECT_FALSE(business.newBadge);
    EXPECT_TRUE(business.warningBadge);
    flags["losing"] = false;
    turnTo("BUSINESS");
    EXPECT_FALSE(business.warningBadge);
}

// CUSTOM shows NEW and the offer at once, at the same corner; the glow follows its test.
TEST_F(MenuTest, NewAndOfferAtOneCornerAndTheGlow) {
    // The "offer" flag stays false: the offer badge on CUSTOM comes from the time sale, and
    // "break" lights the glow on TRAINING.
    flags = {{"CustomizeScreenUnlock", true}, {"sale", true}, {"break", true}};
    turnTo("CUSTOM");
    auto& custom = button("CUSTOM");
    ASSERT_TRUE(custom.newBadge && custom.offerBadge);
    EXPECT_EQ(custom.newBadge->x(), custom.offerBadge->x());
    EXPECT_EQ(custom.newBadge->y(), custom.offerBadge->y());
    const auto box = custom.button->group->contentBounds();
    EXPECT_NEAR(custom.newBadge->contentBounds().xMax, box.xMax, 6);
    EXPECT_NEAR(custom.newBadge->contentBounds().yMin, box.yMin, 6);
    turnTo("TRAINING");
    EXPECT_TRUE(button("TRAINING").picture->isBlinking());
    flags["break"] = false;
    turnTo("TRAINING");
    EXPECT_FALSE(button("TRAINING").picture->isBlinking());
}

TEST_F(MenuTest, PressesDisablingAndUnknownIds) {
    h.scenes().registerScene("news.scene_news", [this] { return std::make_unique<lib::SceneEx>(gg); });
    // NOSUCH is no button and must be passed over without keeping NEWS from being disabled.
    menu->disableButtons({"NEWS", "NOSUCH"});
    EXPECT_EQ(menu->getButton("NOSUCH"), nullptr);
    tapOn(*button("NEWS").button->group);
    EXPECT_NE(h.scenes().currentSceneName(), "news.scene_news");
    EXPECT_TRUE(button("NEWS").picture->disableMask->isVisible());
    menu->enableButtons({"NEWS"});
    tapOn(*button("NEWS").button->group);
    h.advanceMs(200);
    EXPECT_EQ(h.scenes().currentSceneName(), "news.scene_news");
    // A single "menu" for two taps shows that the disabled button made no sound.
    EXPECT_EQ(sounds.played, std::vector<std::string>{"menu"});
}

} // namespace
