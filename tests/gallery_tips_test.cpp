/*
 * Taps through to one gallery page, opens a tip and closes it with OK, then opens the medal shelf
 * from its strip of trophies. The progress is loaded before the gallery is shown, and it is empty
 * so that the sample strip appears.
 */
#include "achievements/progressfixture.h"
#include "scene_gallery.h"

namespace {

struct GalleryTipsTest : progresstest::ProgressTest {
    void tapText(const std::string& text) {
        const auto found = texts(text);
        ASSERT_FALSE(found.empty()) << text;
        tapAt(found.back()->contentBounds().center());
        settle();
    }
};

TEST_F(GalleryTipsTest, TheGalleryOpensTheTipsDialogAndTheMedalShelf) {
    useRealFonts();
    load(nlohmann::json::object());
    app::showGallery(gg, &f.game->model());
    f.frames(2);
    // Stops at the page, or after 12 taps so that a missing page ends the test.
    for (int i = 0; i < 12 && !shows("Tips and medals"); ++i)
        tapText("More");
    ASSERT_TRUE(shows("Tips and medals"));
    shot("gallery_tips");
    tapText("Tip: training");
    EXPECT_TRUE(shows("Tips"));
    pressOk();
    EXPECT_TRUE(shows("closed: OK"));
    // A new player has no trophy: the page shows the sample strip.
    const auto strip = progresstest::images(gg.engine.display().stage(), "data/ui/trophies/");
    ASSERT_EQ(strip.size(), 5u);
    tap(*strip.front());
    settle();
    EXPECT_TRUE(shows("Medals"));
}

} // namespace
