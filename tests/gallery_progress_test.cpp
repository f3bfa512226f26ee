/*
 * Drives one gallery page by taps on its texts: an opponent card, a run of unlock boxes, a
 * promotion box and a counter. Each box is closed before the next part begins, because one left
 * open would be taken for the next part's.
 */
#include "profile/viewsfixture.h"
#include "scene_gallery.h"

namespace {

using viewstest::images;

// The gallery's page of cards and pop-ups, as the game shows it with --gallery.
struct GalleryProgressTest : viewstest::ViewsTest {
    void tapText(const std::string& text) {
        const auto found = texts(text);
        ASSERT_FALSE(found.empty()) << text;
        tap(*found.back());
        frames(20);
    }
};

TEST_F(GalleryProgressTest, ThePageOpensEachCardAndPopUp) {
    giveThePlayerAFighter();
    app::showGallery(gg, &app.game->model(), &game, &app.game->opponentCards());
    frames(30);
    // The limit makes a missing page fail at the assertion below instead of tapping forever.
    for (int i = 0; i < 10 && !has("Cards and pop-ups"); ++i)
        tapText("More");
    ASSERT_TRUE(has("Cards and pop-ups"));

    tapText("Opponent card");
    EXPECT_TRUE(has("Lv.14   Kenji"));
    EXPECT_FALSE(images(display().stage(), "glove_lv05").empty());
    shot("gallery_opponent_card");
    app.game->opponentCards().lastCard()->closeSelf();
    frames(20);

    tapText("Unlock pop-ups");
    int shown = 0;
    // A box may need some frames to appear, so waitForBox runs only when none is up; the loop ends
    // when no further box comes.
    while (rewardBox() || waitForBox()) {
        ++shown;
        if (shown == 2) shot("gallery_unlocked_training");
        pressOk(*rewardBox());
        frames(15);
    }
    EXPECT_EQ(shown, 5);
    EXPECT_TRUE(has("unlock pop-ups: done"));

    tapText("Promotion");
    ASSERT_TRUE(waitForBox());
    EXPECT_TRUE(has("Promoted to"));
    pressOk(*rewardBox());
    frames(15);
    EXPECT_TRUE(has("promotion: done"));

    tapText("Count it in");
    frames(120);
    EXPECT_TRUE(has("+0"));
    EXPECT_TRUE(has("100/300")) << "past the first threshold";
}

} // namespace
