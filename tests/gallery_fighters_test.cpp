/*
 * Runs the whole app with a player model holding one fighter and walks the gallery's fighter pages
 * by queued touches, checking the texts and images on the stage after each one. The single test is
 * one long path: each tap starts from the page or dialog that the step before left open, so its
 * steps can't be reordered. The fixture owns the start-up and the frames, and its helpers find
 * texts, tap them and save pictures.
 */
#include "app.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/ttffonts.h"
#include "scene_gallery.h"
#include "support/harness.h"
#include "support/startupfixture.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::DisplayObject;

// The game after its start-up against the loopback servers, which downloads the character data that the
// gallery's fighter pages draw; with the real fonts for its pictures.
struct GalleryFighterViewsTest : ::testing::Test {
    support::StartupFixture f;
    // A reference into f, so f has to be declared above it.
    std::unique_ptr<app::App>& game = f.game;

    void frames(int n) { f.frames(n); }
    bool until(const std::function<bool()>& done) { return f.framesUntil(done, 10); }
    std::vector<platform::Text*> texts(const std::string& part) {
        return support::findTexts(game->platform().display(), part);
    }
    // Aims at the last text found that matches. The frames after each queued phase let the game
    // handle it, so the page has had time to change when this returns. A failed assertion leaves
    // only this helper, and the test goes on.
    void tap(const std::string& text) {
        const auto found = texts(text);
        ASSERT_FALSE(found.empty()) << text;
        auto& input = game->platform().input();
        const auto at = found.back()->contentBounds().center();
        input.queueTouch(platform::TouchPhase::Began, at);
        frames(2);
        input.queueTouch(platform::TouchPhase::Ended, at);
        frames(20);
    }
    void shot(const std::string& name) { EXPECT_TRUE(support::saveShot(game->platform(), name)) << name; }
};

TEST_F(GalleryFighterViewsTest, ShowThePlayersOwnFighterFromTheCharacterDataOfTheStartUp) {
    ASSERT_TRUE(f.untilScene("scene_title"));
    auto& gg = game->gameGlobal();
    // The shirt has to stay third, since the test reads equippedAccessories[2] further down.
    const json look = {{"id", "pc_kar"},
                       {"equippedAccessories",
                        {{{"id", "head_a"}, {"variation", "head04"}},
                         {{"id", "hair_short"}, {"variation", "brown"}},
                         {{"id", "tshirt"}, {"variation", "white"}},
                         {{"id", "trunks"}, {"variation", "red"}},
                         {{"id", "uncommon_gloves"}, {"variation", "lv2"}}}}};
    game->model().player()._SetMember(
        {{"team", {look}},
         {"fightingSkills",
          {{"self", {{"Boxing", 40}, {"KungFu", 70}, {"Wrestling", 25}, {"Jujutsu", 55}, {"Karate", 120}}}}},
         {"physicalData",
          {{"self",
            {{"Stamina", 90}, {"Standing Strength", 60}, {"Ground Strength", 40}, {"Defense", 30}}}}}});
    app::showGallery(gg, &game->model());
    ASSERT_TRUE(gg.clientCharacterBase) << "loaded by the start-up";
    frames(30);
    // These two pages come first and are only passed through.
    for (const char* page : {"Lists", "Pickers"}) {
        tap("More");
        ASSERT_FALSE(texts(page).empty()) << page;
    }
    tap("More");
    ASSERT_FALSE(texts("your fighter").empty());
    const auto& stage = game->platform().display().stage();
    EXPECT_FALSE(support::findImages(stage, "char/kenji/fullbody.png").empty()) << "the player's fighter";
    EXPECT_FALSE(support::findImages(stage, "char/kenji/tshirt_white.png").empty())
        << "in the player's accessories";
    for (const char* icon : {"char/ana/icon/fullbody.png", "char/luchador/icon/mask_lucha_gold.png"})
        EXPECT_FALSE(support::findImages(stage, icon).empty()) << icon;
    shot("gallery_fighter_picture");
    tap("Try on");
    EXPECT_FALSE(support::findImages(stage, "char/kenji/tshirt_red.png").empty()) << "tried on the picture";
    EXPECT_EQ(game->model().player()._GetMember(1)->data().equippedAccessories[2]["variation"], "white")
        << "never on the fighter";

    tap("More");
    EXPECT_FALSE(texts("stats box").empty());
    EXPECT_FALSE(support::findImages(stage, "slot_plate_gold_05.png").empty());
    EXPECT_FALSE(support::findImages(stage, "glove_lv04.png").empty());
    EXPECT_FALSE(texts("Stamina").empty());
    shot("gallery_stats_moves_gloves");
    tap("Glove details");
    frames(20);
    // The count of open boxes goes to 1 here and must be back at 0 after the back key.
    EXPECT_EQ(gg.toolkit.ui.bModalDialogBoxOpend, 1);
    shot("gallery_glove_details");
    game->platform().input().queueKey(platform::Key::Back, platform::KeyPhase::Down);
    frames(30);
    EXPECT_EQ(gg.toolkit.ui.bModalDialogBoxOpend, 0);

    tap("More");
    EXPECT_FALSE(texts("120").empty()) << "the player's Karate on the graphs";
    tap("Recruit");
    // The points may take some frames to show, so this waits for the text instead of counting
    // frames.
    EXPECT_TRUE(until([&] { return !texts("recruited").empty(); })) << "the apprentice's points added";
    shot("gallery_skill_graphs");

    tap("More");
    // One of the two texts is enough; the check fails only when both are absent.
    EXPECT_FALSE(texts("Street Fight").empty() && texts("None").empty()) << "the win and loss box";
    shot("gallery_profile_boxes");
}

} // namespace
