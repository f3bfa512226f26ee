#include "lib/gameglobal.h"
#include "scene_gallery.h"
#include "support/appfixture.h"
#include "support/harness.h"
#include "support/process.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(Gallery, ShowsEveryKindOfWidget) {
    support::Harness h;
    lib::GameGlobal gg(h.platform(), h.settings());
    app::showGallery(gg);
    h.advanceMs(500);
    EXPECT_EQ(h.scenes().currentSceneName(), "scene_gallery");
    for (const char* text : {"OK", "Gold", "12,345,678", "Off", "Held", "DEBUG", "Classic", "MENU", "LOCKED",
                             "window", "Underlined", "Modal dialog box"})
        EXPECT_TRUE(h.hasText(text)) << text;
    EXPECT_EQ(gg.toolkit.ui.bModalDialogBoxOpend, 1);
    // The back key reaches the box.
    h.key(platform::Key::Back);
    h.advanceMs(200);
    EXPECT_EQ(gg.toolkit.ui.bModalDialogBoxOpend, 0);
    EXPECT_FALSE(h.hasText("Modal dialog box"));
}

// The lists and the pickers run on two more pages of the gallery, driven as a player would.
TEST(Gallery, ListsAndPickersRunOnPagesOfTheirOwn) {
    support::Harness h;
    lib::GameGlobal gg(h.platform(), h.settings());
    app::showGallery(gg);
    h.advanceMs(500);
    const auto shown = [&](std::string_view text) {
        for (const auto* t : h.findTexts(text))
            if (t->text() == text) return true;
        return false;
    };
    EXPECT_FALSE(shown("Opponent 1"));
    const platform::Point more{585, 30};
    h.tap(more);
    ASSERT_TRUE(shown("Opponent 1")) << h.outline();

    // The screen list scrolls and its rows answer taps; the clipped list culls what leaves its window.
    h.drag({150, 400}, {150, 200}, 4);
    h.advanceMs(2000);
    const auto* row = h.findTexts("Opponent 9").at(0);
    EXPECT_LT(row->contentBounds().center().y, 90 + 8.5 * 74 - 200); // scrolled up by more than the drag
    h.tap(row->contentBounds().center());
    EXPECT_TRUE(h.hasText("tapped: opponent 9"));
    EXPECT_FALSE(shown("Offer 8"));
    h.drag({480, 400}, {480, 300}, 5);
    h.advanceMs(2000);
    EXPECT_FALSE(shown("Offer 1"));
    EXPECT_TRUE(shown("Offer 8"));

    // The drop-down opens below its box and closes when its page goes.
    h.tap({480, 540});
    h.press({600, 660});
    const fs::path lists = fs::current_path() / "gallery_lists.png";
    EXPECT_TRUE(h.screenshot(lists));
    h.release({600, 660});
    EXPECT_TRUE(h.hasText("chosen: Friends"));
    h.tap({480, 540});
    EXPECT_TRUE(h.hasText("Messages"));

    h.tap(more);
    EXPECT_FALSE(h.hasText("Messages")); // the open list went with its page
    EXPECT_TRUE(h.hasText("front: Fighter 2"));
    h.tap({320, 300});
    EXPECT_TRUE(h.hasText("picked: Fighter 2"));
    h.drag({320, 300}, {120, 300}, 4); // to the left: the lower indices come to the front
    h.advanceMs(2000);
    EXPECT_TRUE(h.hasText("front: Fighter 1"));
    h.drag({320, 680}, {320, 740}, 3);
    h.move({320, 740});
    h.release({320, 740});
    h.advanceMs(1000);
    EXPECT_TRUE(h.hasText("drum: 4"));
    const fs::path pickers = fs::current_path() / "gallery_pickers.png";
    EXPECT_TRUE(h.screenshot(pickers));

    h.tap(more);
    EXPECT_TRUE(h.hasText("Modal dialog box"));
    EXPECT_FALSE(h.hasText("Fighter"));
}

TEST(Gallery, TheGameDrawsItWithTheFlag) {
    support::TempDir dir("fc-gallery");
    // Kept in the test's folder of the build tree, for people to look at.
    const fs::path shot = fs::current_path() / "gallery.png";
    const auto r = support::runProgram({FC_GAME_BINARY, "--gallery", "--screenshot", shot.string(),
                                        "--frames", "30", "--documents", (dir.path() / "docs").string(),
                                        "--temporary", (dir.path() / "tmp").string()},
                                       {"FC_SETTINGS=", "HOME=" + dir.path().string()}, support::sourceDir());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto picture = platform::sdl::readPng(shot);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 640);
    EXPECT_EQ(picture->height, 960);
    struct Spot {
        const char* what;
        int x, y;
        bool (*looks)(platform::Color);
    };
    const Spot spots[] = {
        {"blue frame", 110, 125, [](platform::Color c) { return c.b > c.r + 60; }},
        {"red frame", 270, 125, [](platform::Color c) { return c.r > c.b + 60; }},
        {"button body", 40, 300, [](platform::Color c) { return c.r > c.g && c.g > c.b + 40; }},
        {"red dialog frame", 200, 830, [](platform::Color c) { return c.r > c.g + 60; }},
    };
    for (const auto& s : spots) {
        const auto c = picture->at(s.x, s.y);
        EXPECT_TRUE(s.looks(c)) << s.what << ": " << c.r << "," << c.g << "," << c.b;
    }
}

platform::DisplayObject* findNamed(const platform::Group& root, std::string_view name) {
    for (const auto& child : root.children()) {
        if (child->name() == name) return child.get();
        if (auto* group = dynamic_cast<const platform::Group*>(child.get()))
            if (auto* found = findNamed(*group, name)) return found;
    }
    return nullptr;
}

// Gold pixels of the "COMPLETE" banner, in its box in the middle of the screen (dimmed by the box's cover).
int goldPixels(const platform::sdl::Picture& picture) {
    int n = 0;
    for (int y = 440; y < 505; ++y)
        for (int x = 90; x < 550; ++x) {
            const auto c = picture.at(x, y);
            n += c.r > 150 && c.g > 110 && c.b < 80 && c.r > c.b + 100 ? 1 : 0;
        }
    return n;
}

TEST(Gallery, TheGamePlaysTheQuestClearedEffectOverIt) {
    support::AppFixture f;
    auto& gg = f.game->gameGlobal();
    auto& platform = f.game->platform();
    app::showGallery(gg);
    platform::sdl::Screenshotter shots(platform.dirs());
    // Kept in the test's folder of the build tree, for people to look at.
    const auto shoot = [&](int frame) {
        auto picture = shots.capture(platform.display());
        EXPECT_TRUE(picture &&
                    platform::sdl::writePng(*picture, fs::current_path() / ("gallery_complete_" +
                                                                            std::to_string(frame) + ".png")));
        return picture ? goldPixels(*picture) : 0;
    };
    int frame = 0;
    std::map<int, int> gold;
    for (int at : {3, 12, 24, 44, 90}) {
        f.frames(at - frame);
        frame = at;
        gold[at] = shoot(at);
    }
    auto* sprite = findNamed(platform.display().stage(), "SpriteAnimation");
    ASSERT_TRUE(sprite);
    // Inside the scene, below the box.
    EXPECT_EQ(sprite->parent(), &platform.scenes().currentScene()->view());
    EXPECT_GT(gold[24], 4000);
    EXPECT_GT(gold[44], 4000);
    EXPECT_LT(gold[90], gold[24] / 4) << "the effect is over";

    // PLAY starts it again once the box has closed.
    platform.input().queueKey(platform::Key::Back, platform::KeyPhase::Down);
    platform.input().queueKey(platform::Key::Back, platform::KeyPhase::Up);
    f.frames(20);
    platform.input().queueTouch(platform::TouchPhase::Began, {250, 752});
    f.frames(1);
    platform.input().queueTouch(platform::TouchPhase::Ended, {250, 752});
    f.frames(24);
    EXPECT_GT(shoot(frame + 45), 4000);
}

} // namespace
