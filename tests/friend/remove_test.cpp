/*
 * Checks the removal of an apprentice: first the sum for the upkeep that remains, then the
 * confirmation dialog, opened on a loaded player and pressed through queued touches. Fonts are
 * supplied when SDL is built in.
 */
#include "friend/remove.h"
#include "support/appfixture.h"

#include <filesystem>
#include <gtest/gtest.h>

#ifdef FC_HAVE_SDL
#include "platform/sdl/screenshot.h"
#include "platform/sdl/ttffonts.h"
#endif

namespace {

using nlohmann::json;

TEST(RemoveApprentice, OnlyAnActiveApprenticesUpkeepLeavesTheExpenditure) {
    struct Case {
        const char* name;
        json apprentice;
        bool active;
        std::int64_t left;
    };
    // From 1000, an active apprentice's 300 leaves 700. An inactive one's upkeep is not taken off,
    // and a missing upkeep counts as 0.
    const Case cases[] = {
        {"active", {{"upkeep", 300}}, true, 700},
        {"inactive", {{"upkeep", 300}}, false, 1000},
        {"active without upkeep", json::object(), true, 1000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(friends::upkeepAfterRemoval(1000, c.apprentice, c.active), c.left) << c.name;
}

support::AppFixtureOptions withFonts() {
    support::AppFixtureOptions o;
#ifdef FC_HAVE_SDL
    o.fonts = platform::sdl::TtfFonts::provider(platform::sdl::TtfFonts::open());
#endif
    return o;
}

TEST(RemoveApprentice, TheConfirmationShowsTheLossesAndOKRunsTheDismissalOnce) {
    support::AppFixture f(nullptr, withFonts());
    auto& gg = f.game->gameGlobal();
    f.game->model().player().LoadPlayerFromHDD();
    // The price is shown as a gain, 4500 as ":+4,500", and the upkeep as "-1,200".
    const json apprentice = {
        {"uid", "77"},          {"name", "Rocky"},
        {"bApprentice", true},  {"upkeep", 1200},
        {"sellingPrice", 4500}, {"fightingSkills", {{"self", {{"Boxing", 40}, {"Karate", 12}}}}}};
    int removed = 0;
    friends::open(gg, f.game->game(), "Dismiss Rocky?", apprentice, [&] { ++removed; });
    f.frames(30);
    auto& d = f.game->platform().display();
    EXPECT_FALSE(support::findTexts(d, ":+4,500").empty());
    EXPECT_FALSE(support::findTexts(d, "-1,200").empty());
    EXPECT_TRUE(support::saveShot(f.game->platform(), "removeapprentice"));
    auto ok = support::findTexts(d, "OK");
    ASSERT_FALSE(ok.empty());
    const auto b = ok.back()->contentBounds();
    // The point is worked out once, before the first press, because the button is gone afterwards
    // and the second press must hit the same place.
    const platform::Point at{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    auto& input = f.game->platform().input();
    // Thirty frames after the first release let the dialog close. The second press then finds no
    // button, so removed stays at 1.
    for (int i = 0; i < 2; ++i) {
        input.queueTouch(platform::TouchPhase::Began, at);
        f.frames(1);
        input.queueTouch(platform::TouchPhase::Ended, at);
        f.frames(30);
    }
    EXPECT_EQ(removed, 1);
    EXPECT_TRUE(support::findTexts(d, ":+4,500").empty());
}

} // namespace
