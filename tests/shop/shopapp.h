#pragma once

#include "game/jsonfields.h"
#include "game/shopfixture.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/ttffonts.h"
#include "shop/scene_shop.h"
#include "shop/shop.h"
#include "support/harness.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace shoptest {

// The game on the loopback game server with the stand-in store, past the start-up as far as the shop
// needs, with no tutorial messages in the way (the tutorial's own test puts it back).
struct ShopApp {
    support::ShopWorld world;
    support::ShopRun run;

    explicit ShopApp(const std::string& target = "google") : run(placeFor(world, target)) {
        run.startUp();
        gg().Tutorial.reset();
        run.game->platform().setFonts(platform::sdl::TtfFonts::provider(platform::sdl::TtfFonts::open()));
        run.frames(2);
    }

    static support::ShopPlace placeFor(const support::ShopWorld& w, const std::string& target) {
        auto p = w.place();
        p.target = target;
        return p;
    }

    lib::GameGlobal& gg() { return run.gg(); }
    game::Player& player() { return run.player(); }
    game::Game& game() { return run.game->game(); }
    shop::Shop& shop() { return static_cast<shop::Shop&>(*gg().shop); }
    platform::Display& display() { return run.game->platform().display(); }
    void frames(int n) { run.frames(n); }
    void ms(double t) { frames(static_cast<int>(std::ceil(t * 60 / 1000)) + 1); }
    // Waits on the virtual clock and on real sockets.
    bool until(const std::function<bool()>& done) { return run.until(done, 20); }

    void tap(platform::Point at) {
        auto& input = run.game->platform().input();
        input.queueTouch(platform::TouchPhase::Began, at);
        input.queueTouch(platform::TouchPhase::Ended, at);
        frames(2);
    }
    void tap(const platform::DisplayObject& o) { tap(o.contentBounds().center()); }

    // The open offer dialog once it has opened.
    shop::OfferDialog* dialog() {
        auto* d = shop().topDialog();
        return d && d->box->bCloseWithPhysicalButton ? d : nullptr;
    }
    bool waitDialog(const std::string& id) {
        return until([&] { return dialog() && dialog()->id == id; });
    }
    void buy(const std::string& productId) {
        ASSERT_TRUE(dialog());
        for (const auto& b : dialog()->buyButtons)
            if (b->group->name() == "buy " + productId) return tap(*b->group);
        FAIL() << "no tile for " << productId;
    }
    void cancel() {
        ASSERT_TRUE(dialog() && dialog()->cancelButton);
        tap(*dialog()->cancelButton);
    }
    // The OK of the newest reward or notification box, once it has opened.
    bool ok() {
        if (!until([&] { return !support::findImages(display().stage(), "ui/ok.png").empty(); }))
            return false;
        ms(300);
        const auto oks = support::findImages(display().stage(), "ui/ok.png");
        if (oks.empty()) return false;
        tap(*oks.back());
        ms(300);
        return true;
    }
    bool hasText(std::string_view text) { return !support::findTexts(display(), text).empty(); }
    platform::Text* exact(std::string_view text) {
        for (auto* x : support::findTexts(display(), text))
            if (x->text() == text) return x;
        return nullptr;
    }
    std::int64_t stat(const char* field) {
        return game::jsonfields::integer(game().Player_GetPlayerStats(), field).value_or(0);
    }
    void go(const std::string& scene, nlohmann::json params = nlohmann::json::object()) {
        run.game->platform().scenes().gotoScene(scene, platform::SceneOptions{.params = std::move(params)});
        frames(30);
    }
    template <class S>
    S* scene(const std::string& name) {
        auto& scenes = run.game->platform().scenes();
        return scenes.currentSceneName() == name ? static_cast<S*>(scenes.currentScene()) : nullptr;
    }

    // Kept under the test's folder of the build tree, for a look.
    void shot(const std::string& name) {
        std::filesystem::create_directories("shots");
        platform::sdl::Screenshotter s(world.h.dirs());
        EXPECT_TRUE(s.save(display(), std::filesystem::path("shots") / (name + ".png")));
    }
};

} // namespace shoptest
