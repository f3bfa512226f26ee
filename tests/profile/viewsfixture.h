#pragma once

#include "lib/soundplayer.h"
#include "lib/tutorialsteps.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/ttffonts.h"
#include "profilefixture.h"
#include "support/appfixture.h"

#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace viewstest {

// A tutorial whose steps fire once each when listed in `due`; a step with a message keeps its continuation
// until closeMessage, as the player closing the message would run it.
struct FakeTutorial final : lib::TutorialSteps {
    std::set<std::string, std::less<>> due;
    std::set<std::string, std::less<>> withMessage;
    std::vector<std::string> asked, fired;
    std::deque<std::function<void()>> open;
    std::vector<platform::DisplayObject*> arrows;
    int removeArrowCalls = 0;

    bool is(std::string_view id, std::function<void()> next) override {
        asked.emplace_back(id);
        const auto it = due.find(id);
        if (it == due.end()) return false;
        due.erase(it);
        fired.emplace_back(id);
        if (withMessage.count(id))
            open.push_back(std::move(next));
        else if (next)
            next();
        return true;
    }
    bool isPositive(std::string_view id) override { return due.count(id) > 0; }
    void reset(std::string_view) override {}
    Arrow putArrow(platform::DisplayObject& object) override {
        arrows.push_back(&object);
        return nullptr;
    }
    void removeArrow() override { ++removeArrowCalls; }
    void removeArrow(const Arrow&) override {}
    void forceCloseDialogBox(std::function<void()> onClosed) override {
        if (onClosed) onClosed();
    }
    void closeMessage() {
        auto next = std::move(open.front());
        open.pop_front();
        if (next) next();
    }
};

// The game with the character data of the content set and its pictures where a download leaves them, the
// real fonts, recorded interface sounds and a fake tutorial.
struct ViewsTest : ::testing::Test {
    support::AppFixture app;
    lib::GameGlobal& gg = app.game->gameGlobal();
    game::Game& game = app.game->game();
    lib::RecordingSoundPlayer sounds;
    FakeTutorial* tutorial = nullptr;
    // The back key goes to the back-key queue, as the HUD hands it on.
    platform::Subscription backKeys =
        app.game->platform().input().addKeyListener([this](const platform::KeyEvent& e) {
            return e.key == platform::Key::Back && e.phase == platform::KeyPhase::Down &&
                   gg.toolkit.backButtonQueue.onListen();
        });

    ViewsTest() {
        if (auto fonts = platform::sdl::TtfFonts::provider(platform::sdl::TtfFonts::open()))
            app.game->platform().setFonts(std::move(fonts));
        gg.toolkit.setSoundPlayer(&sounds);
        auto fake = std::make_unique<FakeTutorial>();
        tutorial = fake.get();
        gg.Tutorial = std::move(fake);
        profiletest::loadContentSet(gg);
        namespace fs = std::filesystem;
        const fs::path to = app.h.dirs().documents / "data/image/char";
        fs::create_directories(to);
        fs::copy(support::sourceDir() / "content/data/image/char", to, fs::copy_options::recursive);
    }
    ~ViewsTest() override { gg.toolkit.setSoundPlayer(nullptr); }

    void frames(int n) { app.frames(n); }
    void ms(double ms) { frames(static_cast<int>(ms * 60 / 1000) + 1); }
    platform::Display& display() { return app.game->platform().display(); }
    std::vector<platform::Text*> texts(const std::string& part) {
        return support::findTexts(display(), part);
    }
    bool has(const std::string& part) { return !texts(part).empty(); }
    void press(platform::Point at) {
        app.game->platform().input().queueTouch(platform::TouchPhase::Began, at);
        frames(1);
    }
    void release(platform::Point at) {
        app.game->platform().input().queueTouch(platform::TouchPhase::Ended, at);
        frames(1);
    }
    void tap(platform::Point at) {
        press(at);
        release(at);
    }
    void tap(const platform::DisplayObject& object) { tap(object.contentBounds().center()); }
    void backKey() {
        app.game->platform().input().queueKey(platform::Key::Back, platform::KeyPhase::Down);
        frames(1);
    }
    // The reward box on the screen, if any.
    platform::Group* rewardBox() {
        for (const auto& child : display().stage().children())
            if (child->name() == "rewardBox" && !child->removed())
                return static_cast<platform::Group*>(child.get());
        return nullptr;
    }
    // Runs frames until a reward box is up and open; null when none comes.
    platform::Group* waitForBox() {
        for (int i = 0; i < 600 && !rewardBox(); ++i)
            frames(1);
        frames(12);
        return rewardBox();
    }
    void pressOk(platform::Group& box) {
        const auto ok = support::findImages(box, "ui/ok.png");
        ASSERT_FALSE(ok.empty());
        tap(*ok[0]);
    }
    // The player's fighter, Ray in a T-shirt with a rare glove.
    void giveThePlayerAFighter() {
        const nlohmann::json look = {
            {"id", "pc_box"},
            {"equippedAccessories",
             {profiletest::item("head_a", "head02"), profiletest::item("hair_short", "black"),
              profiletest::item("tshirt", "red"), profiletest::item("trunks", "blue"),
              profiletest::item("common_gloves", "lv1")}}};
        app.game->model().player()._SetMember({{"team", {look}}});
    }
    void shot(const std::string& name) { EXPECT_TRUE(support::saveShot(app.game->platform(), name)) << name; }
};

inline std::vector<const platform::Image*> images(const platform::DisplayObject& root,
                                                  const std::string& part) {
    return support::findImages(root, part);
}

} // namespace viewstest
