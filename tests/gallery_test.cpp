#include "app.h"
#include "lib/gameglobal.h"
#include "platform/sdl/ttffonts.h"
#include "scene_gallery.h"
#include "support/appfixture.h"
#include "support/harness.h"
#include "support/process.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using platform::DisplayObject;
using platform::Key;
using platform::Point;

// Kept in the test's folder of the build tree, for people to look at.
fs::path shot(const std::string& name) {
    return fs::current_path() / (name + ".png");
}

// The visible picture of that file that was drawn last, if any.
const DisplayObject* findImage(const DisplayObject& root, const std::string& path) {
    const DisplayObject* found = nullptr;
    if (root.kind() == DisplayObject::Kind::Image &&
        static_cast<const platform::Image&>(root).path() == path && root.isVisibleOnStage())
        found = &root;
    if (root.kind() == DisplayObject::Kind::Group)
        for (const auto& c : static_cast<const platform::Group&>(root).children())
            if (const auto* f = findImage(*c, path)) found = f;
    return found;
}

// The gallery on a harness, with the real fonts so that its pictures look as in the game.
struct GalleryTest : ::testing::Test {
    support::Harness h;
    std::unique_ptr<lib::GameGlobal> gg;

    GalleryTest() {
        if (auto fonts = platform::sdl::TtfFonts::provider(platform::sdl::TtfFonts::open()))
            h.platform().setFonts(std::move(fonts));
        gg = std::make_unique<lib::GameGlobal>(h.platform(), h.settings());
        app::showGallery(*gg);
        h.advanceMs(500);
    }
    int opened() const { return gg->toolkit.ui.bModalDialogBoxOpend; }
    void tapText(const std::string& text) {
        const auto found = h.findTexts(text);
        ASSERT_FALSE(found.empty()) << text;
        h.tap(found.back()->contentBounds().center());
    }
    // The bottom button of the newest box that shows this icon.
    void tapIcon(const std::string& path) {
        const auto* icon = findImage(h.display().stage(), path);
        ASSERT_TRUE(icon) << path;
        h.tap(icon->contentBounds().center());
    }
    void settle() { h.advanceMs(300); }
    void openFromTheDialogsTab(const std::string& label) {
        tapText("Dialogs");
        tapText(label);
        settle();
        EXPECT_EQ(opened(), 1) << label;
        std::string name = label;
        std::replace(name.begin(), name.end(), ' ', '_');
        EXPECT_TRUE(h.screenshot(shot("dialog_" + name))) << label;
    }
};

TEST_F(GalleryTest, ShowsEveryKindOfWidgetUnderItsTitleAndTabs) {
    EXPECT_EQ(h.scenes().currentSceneName(), "scene_gallery");
    for (const char* text : {"Widget gallery", "Widgets", "Text", "Dialogs", "OK", "Gold", "12,345,678",
                             "Off", "Held", "DEBUG", "Classic", "MENU", "LOCKED", "window", "Underlined"})
        EXPECT_TRUE(h.hasText(text)) << text;
    EXPECT_TRUE(findImage(h.display().stage(), "data/ui/unlocked_v2.png"));  // the badge of "Text"
    EXPECT_TRUE(findImage(h.display().stage(), "data/ui/unlocked_box.png")); // and of "Dialogs"
    EXPECT_FALSE(h.hasText("Rocky"));

    tapText("Text");
    EXPECT_FALSE(h.hasText("Underlined"));
    EXPECT_TRUE(h.hasText("Rocky"));
    EXPECT_TRUE(h.hasText("ボ"));
    tapText("this link");
    EXPECT_TRUE(h.hasText("pressed the link"));
    EXPECT_TRUE(h.screenshot(shot("gallery_text")));

    tapText("Dialogs");
    EXPECT_TRUE(h.hasText("Notification"));
    EXPECT_TRUE(h.screenshot(shot("gallery_dialogs")));
}

TEST_F(GalleryTest, EachDialogOpensFromItsButtonAndIsAnsweredByTapsOrTheBackKey) {
    openFromTheDialogsTab("Notification");
    h.key(Key::Back); // no close button: it stays
    settle();
    EXPECT_EQ(opened(), 1);
    tapIcon("data/ui/ok.png");
    settle();
    EXPECT_EQ(opened(), 0);
    EXPECT_TRUE(h.hasText("notification: OK"));

    openFromTheDialogsTab("Confirmation");
    tapText("No");
    settle();
    EXPECT_TRUE(h.hasText("confirmation: No"));
    openFromTheDialogsTab("Confirmation");
    h.key(Key::Back); // closes it, answering nothing
    settle();
    EXPECT_EQ(opened(), 0);
    EXPECT_TRUE(h.hasText("confirmation: No"));

    for (const char* paged : {"Quest", "Tutorial"}) {
        openFromTheDialogsTab(paged);
        tapIcon("data/ui/forward.png");
        tapIcon("data/ui/back.png");
        tapIcon("data/ui/forward.png");
        EXPECT_TRUE(h.screenshot(shot(std::string("dialog_") + paged + "_page2")));
        for (int page = 2; page < 9 && !findImage(h.display().stage(), "data/ui/ok.png"); ++page)
            tapIcon("data/ui/forward.png");
        tapIcon("data/ui/ok.png");
        settle();
        EXPECT_EQ(opened(), 0) << paged;
    }
    EXPECT_TRUE(h.hasText("tutorial: read"));

    openFromTheDialogsTab("Quit");
    EXPECT_TRUE(h.hasText("Do you want to quit the game?"));
    h.key(Key::Back); // closes it, and the game runs on
    settle();
    EXPECT_EQ(opened(), 0);
    EXPECT_FALSE(h.nativeUi().quitRequested());

    openFromTheDialogsTab("Modal box");
    h.key(Key::Back);
    settle();
    EXPECT_EQ(opened(), 0);
}

TEST_F(GalleryTest, TheHelpButtonOpensTheHelpText) {
    const auto* help = findImage(h.display().stage(), "data/ui/help.png");
    ASSERT_TRUE(help);
    h.tap(help->contentBounds().center());
    settle();
    EXPECT_EQ(opened(), 1);
    EXPECT_TRUE(h.hasText("gallery"));
}

// The quit dialog through the App: with no box open the back key asks, Confirm ends the game.
TEST(GalleryApp, TheBackKeyAsksToQuitAndConfirmEndsTheGame) {
    support::AppFixture f;
    auto& game = *f.game;
    auto& input = game.platform().input();
    const auto frames = [&](int n) { f.frames(n); };
    app::showGallery(game.gameGlobal());
    frames(30);
    for (int round = 0; round < 2; ++round) {
        input.queueKey(Key::Back, platform::KeyPhase::Down);
        input.queueKey(Key::Back, platform::KeyPhase::Up);
        frames(20);
        EXPECT_EQ(support::findTexts(game.platform().display(), "Do you want to quit the game?").size(), 1u);
        if (round == 1) break;
        input.queueKey(Key::Back, platform::KeyPhase::Down); // closes it, and the game runs on
        frames(20);
        EXPECT_EQ(game.gameGlobal().toolkit.ui.bModalDialogBoxOpend, 0);
    }
    const auto confirm = support::findTexts(game.platform().display(), "Confirm");
    ASSERT_EQ(confirm.size(), 1u);
    const Point at = confirm[0]->contentBounds().center();
    input.queueTouch(platform::TouchPhase::Began, at);
    input.queueTouch(platform::TouchPhase::Ended, at);
    frames(2);
    EXPECT_FALSE(game.exitRequested()); // once the box has closed
    frames(20);
    EXPECT_TRUE(game.exitRequested());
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
    EXPECT_TRUE(h.hasText("Widget gallery"));
    EXPECT_FALSE(h.hasText("Fighter"));
}

TEST(Gallery, TheGameDrawsItWithTheFlag) {
    support::TempDir dir("fc-gallery");
    const fs::path file = shot("gallery");
    const auto r = support::runProgram({FC_GAME_BINARY, "--gallery", "--screenshot", file.string(),
                                        "--frames", "30", "--documents", (dir.path() / "docs").string(),
                                        "--temporary", (dir.path() / "tmp").string()},
                                       {"FC_SETTINGS=", "HOME=" + dir.path().string()}, support::sourceDir());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto picture = platform::sdl::readPng(file);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 640);
    EXPECT_EQ(picture->height, 960);
    struct Spot {
        const char* what;
        int x, y;
        bool (*looks)(platform::Color);
    };
    const auto blue = [](platform::Color c) { return c.b > c.r + 60; };
    const Spot spots[] = {
        {"title bar", 60, 40, blue},
        {"active tab", 20, 115, blue},
        {"darkened tab", 230, 140, [](platform::Color c) { return c.b < 110 && c.r < 60; }},
        {"blue frame", 110, 215, blue},
        {"red frame", 270, 215, [](platform::Color c) { return c.r > c.b + 60; }},
        {"button body", 40, 390, [](platform::Color c) { return c.r > c.g && c.g > c.b + 40; }},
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
    // Inside the scene, below the bars.
    EXPECT_EQ(sprite->parent(), &platform.scenes().currentScene()->view());
    EXPECT_GT(gold[24], 4000);
    EXPECT_GT(gold[44], 4000);
    EXPECT_LT(gold[90], gold[24] / 4) << "the effect is over";

    // PLAY, on the widgets' tab below the bars, starts it again.
    platform.input().queueTouch(platform::TouchPhase::Began, {250, 752 + 90});
    f.frames(1);
    platform.input().queueTouch(platform::TouchPhase::Ended, {250, 752 + 90});
    f.frames(24);
    EXPECT_GT(shoot(frame + 45), 4000);
}

} // namespace
