#include "pane/hudappfixture.h"
#include "pane/mainmenu.h"
#include "scene_gallery.h"
#include "scene_galleryhud.h"

#include <gtest/gtest.h>

namespace {

struct GalleryHud : hudtest::HudApp {
    void tapText(const std::string& text) {
        auto found = support::findTexts(platform().display(), text);
        ASSERT_FALSE(found.empty()) << text;
        tap(found.back()->contentBounds().center());
    }
};

// The gallery's HUD button leads to a sub-screen with the header, the footer, the home menu, the drink list
// and a notice for the banner; BACK returns to the gallery and hides the header again.
TEST_F(GalleryHud, TheGalleryShowsTheHeadsUpDisplay) {
    startPlaying();
    gg().SetHeaderMode(false);
    player().UpdateStaminaDrink(3);
    app::registerGalleryHud(gg(), game->game());
    app::showGallery(gg(), &game->model());
    advanceMs(600);
    tapText("HUD");
    advanceMs(300);
    ASSERT_EQ(scene(), "scene_galleryhud");
    EXPECT_TRUE(gg().playerStatsView->isVisible());
    frames(10);
    EXPECT_FALSE(support::findTexts(platform().display(), "x3").empty()) << "the energy drinks";
    tapText("Notice");
    advanceMs(1700);
    EXPECT_EQ(game->header().notification().state, "show");
    EXPECT_TRUE(shot("gallery_hud.png"));
    advanceMs(4000);
    EXPECT_TRUE(shot("gallery_hud_noticegone.png"));
    key(platform::Key::Back);
    advanceMs(300);
    EXPECT_EQ(scene(), "scene_gallery");
    EXPECT_FALSE(gg().playerStatsView->isVisible());
}

} // namespace
