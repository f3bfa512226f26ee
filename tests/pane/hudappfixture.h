/*
 * Runs the whole App inside a GoogleTest fixture, with a virtual clock, recorded audio and a fake
 * HTTP transport in place of the real ones. The constructor builds the App and registers the test
 * scenes, but goes to none of them: a test calls startPlaying or go first. Time moves only through
 * frames, which every other helper that waits ends up calling, so input that has been queued and
 * timers that are due take effect only when a test steps on.
 */
#pragma once

#include "app.h"
#include "hudfixture.h"
#include "lib/sceneex.h"
#include "pane/shortcutmenu.h"
#include "support/harness.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#ifdef FC_HAVE_SDL
#include "platform/sdl/screenshot.h"
#include "platform/sdl/ttffonts.h"
#endif

namespace hudtest {

// The repository's settings, in the development simulator when asked.
inline platform::Settings settingsFor(bool simulator) {
    std::ifstream in(support::sourceDir() / "config" / "settings.json");
    auto values = nlohmann::json::parse(in);
    // Replaces whatever environment the file names, so a test's mode depends on the flag alone.
    values["environment"] = simulator ? "simulator" : "device";
    auto loaded = platform::Settings::fromText(values.dump());
    // std::get throws if the text did not yield Settings, which ends the test before an App is
    // built.
    return std::get<platform::Settings>(std::move(loaded));
}

// The App on a virtual clock, with the scenes the HUD's keys lead between: the home hub, the title, a
// screen without a footer and two sub-screens (one leading back home, one with BACK only).
struct HudApp : ::testing::Test {
    explicit HudApp(bool simulator = false) : h({.settings = settingsFor(simulator)}) {
        platform::PlatformOptions options;
        options.dirs = h.dirs();
        auto virtualClock = std::make_unique<platform::VirtualClock>();
        // Taken before the move below: the options, and then the App, own the clock, and this
        // pointer only borrows it.
        clock = virtualClock.get();
        options.clock = std::move(virtualClock);
        options.audio = std::make_unique<platform::RecordingAudio>(*clock);
        options.httpTransport = std::make_unique<platform::FakeHttpTransport>();
#ifdef FC_HAVE_SDL
        options.fonts = platform::sdl::TtfFonts::provider(platform::sdl::TtfFonts::open());
#endif
        game = std::make_unique<app::App>(std::move(options), h.settings());
        auto& scenes = game->platform().scenes();
        auto& g = gg();
        for (const char* plain : {"scene_home", "scene_title", "test.scene_plain"})
            scenes.registerScene(plain, [&g] { return std::make_unique<lib::SceneEx>(g); });
        scenes.registerScene("test.scene_sub", [&g] { return std::make_unique<SubScreen>(g, "scene_home"); });
        scenes.registerScene("test.scene_backonly", [&g] {
            return std::make_unique<SubScreen>(g, std::nullopt, pane::FooterOptions{.noUse = {"HOME"}});
        });
    }

    // Declared before game, so it is destroyed after the App that was built from its directories
    // and settings.
    support::Harness h;
    platform::VirtualClock* clock = nullptr;
    std::unique_ptr<app::App> game;

    lib::GameGlobal& gg() {
        return game->gameGlobal();
    }
    platform::Platform& platform() {
        return game->platform();
    }
    game::Player& player() {
        return game->model().player();
    }
    std::string scene() {
        return platform().scenes().currentSceneName();
    }
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) {
            // The clock moves first, so the step already sees the new time.
            clock->advanceFrames(1);
            game->step();
        }
    }
    void advanceMs(double ms) {
        const double until = clock->nowMs() + ms;
        // Runs whole frames, so the wait rounds up: with 20 ms frames, 50 ms would take three. The
        // small tolerance keeps a rounding error from adding one more.
        while (clock->nowMs() < until - 1e-9)
            frames(1);
    }
    void go(const std::string& name) {
        platform().scenes().gotoScene(name, platform::SceneOptions{.effect = "slideLeft", .time = 120});
        // Outlasts the 120 ms slide by 80 ms, so the change is over on return.
        advanceMs(200);
    }
    void key(platform::Key k, platform::KeyPhase phase = platform::KeyPhase::Down) {
        platform().input().queueKey(k, phase);
        frames(1);
    }
    void tap(platform::Point at) {
        platform().input().queueTouch(platform::TouchPhase::Began, at);
        // A frame between the two phases lets the press be handled before the release arrives.
        frames(1);
        platform().input().queueTouch(platform::TouchPhase::Ended, at);
        frames(1);
    }
    // A new player with a fighter's records loaded, the user's services made, the header on screen.
    void startPlaying() {
        // The record is loaded before the event, so that its listeners find the player's data.
        player().LoadPlayerFromHDD();
        platform().events().dispatch("rightAfterUIDLoaded");
        gg().SetHeaderMode(true);
        frames(1);
    }
    // Under the build tree, in shots/.
    bool shot(const std::string& file) {
        return support::saveShot(platform(), file);
    }
};

} // namespace hudtest
