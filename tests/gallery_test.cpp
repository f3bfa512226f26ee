#include "lib/gameglobal.h"
#include "scene_gallery.h"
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

} // namespace
