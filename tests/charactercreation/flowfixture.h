#pragma once

#include "platform/sdl/screenshot.h"
#include "support/recordinglog.h"
#include "support/startupfixture.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace creationtest {

namespace fs = std::filesystem;

// The game against the loopback servers, started up to its title, with its analytics records kept.
struct FlowFixture : ::testing::Test {
    support::StartupFixture f;
    support::RecordingLog log;

    void SetUp() override {
        ASSERT_TRUE(f.untilScene("scene_title"));
        f.gg().Log.attach(&log);
    }
    std::string scene() { return f.scene(); }
    bool until(const std::function<bool()>& done) { return f.framesUntil(done, 20); }
    bool untilScene(const std::string& name) {
        if (!f.untilScene(name)) return false;
        f.frames(30); // the slide is over
        return true;
    }
    void tap(platform::Point at) { f.tap(at); }
    platform::Point textCentre(const std::string& part) {
        const auto found = support::findTexts(f.platform().display(), part);
        return found.empty() ? platform::Point{-1000, -1000} : found.back()->contentBounds().center();
    }
    void tapText(const std::string& part) {
        const auto found = support::findTexts(f.platform().display(), part);
        ASSERT_FALSE(found.empty()) << part;
        f.tap(found.back()->contentBounds().center());
    }
    void tapImage(const std::string& part) {
        const auto found = support::findImages(f.platform().display().stage(), part);
        ASSERT_FALSE(found.empty()) << part;
        f.tap(found.back()->contentBounds().center());
    }
    // The notification dialog's OK.
    void tapOk() { tapImage("data/ui/ok.png"); }
    bool hasText(const std::string& part) {
        return !support::findTexts(f.platform().display(), part).empty();
    }
    void type(const std::string& utf8) {
        f.platform().input().queueText(utf8);
        f.frames(1);
    }
    void go(const std::string& scene, nlohmann::json params = nlohmann::json::object()) {
        f.platform().scenes().gotoScene(scene, platform::SceneOptions{.params = std::move(params)});
        f.frames(30);
    }
    // A player who has a fighter, on the title.
    void giveFighter(const std::string& id = "pc_box") {
        f.game->model().player()._SetMember({{"team", {{{"id", id}}}}});
        f.frames(1);
    }
    nlohmann::json stats(const std::string& key) { return f.game->model().player().GetPlayerStats(key); }
    // The roster's carousel is made once its loading icon has gone; the front card lies over the middle.
    void pickFrontCard() { tap({320, 620}); }
    void shot(const std::string& name) {
        const fs::path dir = fs::current_path() / "shots";
        fs::create_directories(dir);
        EXPECT_TRUE(platform::sdl::Screenshotter(f.platform().dirs())
                        .save(f.platform().display(), dir / (name + ".png")))
            << name;
    }
};

} // namespace creationtest
