/*
 * Tests scene changes: the black fade mask, the blocker that swallows touches during a change, and
 * the transition flag. Three registered screens write their entries and touches to one shared log,
 * which the tests empty with take() so that each expectation sees only what happened since.
 * Screens a and b have an entry handler of their own and c has none, which decides whether fade2
 * fades the new scene in. Time moves only when a test advances the harness clock, so steps are
 * checked to within a frame.
 */
#include "lib/sceneex.h"
#include "toolkit_fixture.h"

namespace {

using platform::SceneEvent;
using platform::SceneOptions;

// A screen that takes every touch on it; with or without a willEnterScene handler of its own.
struct Screen final : lib::SceneEx {
    Screen(lib::GameGlobal& gg, bool ownEntry, std::vector<std::string>& log)
        : SceneEx(gg), own(ownEntry), log(log) {}
    void createScene(const SceneEvent&) override {
        auto r = gg.engine.display().newRect(&view(), 0, 0, 640, 960);
        // Only the start of a touch is logged, so one tap gives one entry, but every phase is
        // taken.
        r->addTouchListener([this](const platform::TouchEvent& e) {
            if (e.phase == platform::TouchPhase::Began) log.push_back(name() + ":touch");
            return true;
        });
    }
    void willEnterScene(const SceneEvent& e) override {
        if (!own) return Scene::willEnterScene(e); // counts as no handler
        log.push_back(name() + ":willEnter");
    }
    void enterScene(const SceneEvent&) override { log.push_back(name() + ":enter"); }
    bool own;
    std::vector<std::string>& log;
};

struct SceneExTest : toolkittest::ToolkitTest {
    std::vector<std::string> log;
    platform::SceneManager& scenes = h.scenes();

    SceneExTest() {
        // The init-capture copies the flag into the factory, which is kept after the loop's own
        // variables are gone.
        for (const auto& [name, owned] : {std::pair{"a", true}, {"b", true}, {"c", false}})
            scenes.registerScene(name,
                                 [this, own = owned] { return std::make_unique<Screen>(gg, own, log); });
    }
    // The scene must already have been created, since the pointer is dereferenced unchecked; a
    // scene of another type would throw.
    Screen& screen(const std::string& name) { return dynamic_cast<Screen&>(*scenes.scene(name)); }
    bool blocked() const { return gg.toolkit.sceneex.touchBlocker() != nullptr; }
    bool flag() const { return lib::getIfOnTransition(gg); }
    std::vector<std::string> take() { return std::exchange(log, {}); }
};

TEST_F(SceneExTest, Fade2GoesBlackThenTheNextSceneFadesInFromBlack) {
    scenes.gotoScene("a");
    take();
    const double start = h.clock().nowMs();
    ASSERT_TRUE(scenes.gotoScene("b", "fade2"));
    // This handle is kept so the same mask can still be examined at the end, after the scene has
    // dropped its own.
    auto mask = screen("a").fademask;
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->alpha(), 0);
    // The fade to black is linear over 200 ms: half the time gives half the opacity.
    at(start, 100);
    EXPECT_NEAR(mask->alpha(), 0.5, 1e-6);
    at(start, 200);
    EXPECT_EQ(mask->alpha(), 1);
    EXPECT_EQ(scenes.currentSceneName(), "a"); // the change starts a frame after the screen is black
    EXPECT_TRUE(take().empty());
    // One frame of about 17 ms after the 200 ms of fading, the change happens, and both entry
    // events fall in that frame.
    at(start, 217);
    EXPECT_EQ(take(), (std::vector<std::string>{"b:willEnter", "b:enter"}));
    ASSERT_TRUE(screen("b").fademask);
    EXPECT_NEAR(screen("b").fademask->alpha(), 1, 0.05); // a frame into its 500 ms
    EXPECT_EQ(screen("b").fademask->parent(), &screen("b").view());
    at(start, 217 + 250);
    EXPECT_NEAR(screen("b").fademask->alpha(), 0.5, 0.05);
    at(start, 217 + 500);
    EXPECT_FALSE(screen("b").fademask);

    // The scene it left keeps its black mask until its next entry.
    EXPECT_EQ(screen("a").fademask, mask);
    scenes.gotoScene("a");
    EXPECT_FALSE(screen("a").fademask);
    EXPECT_TRUE(mask->removed());
}

TEST_F(SceneExTest, Fade2IntoASceneWithoutItsOwnEntryShowsItAtOnceAndItsOldMaskGoesLater) {
    scenes.gotoScene("a");
    scenes.gotoScene("c", "fade2");
    // 240 ms covers the 200 ms fade and the frame after it in which the scene changes.
    h.advanceMs(240);
    EXPECT_EQ(scenes.currentSceneName(), "c");
    EXPECT_FALSE(screen("c").fademask);

    // Leaving c by fade2 is what gives c a mask, although it was entered without one.
    scenes.gotoScene("b", "fade2");
    h.advanceMs(240);
    ASSERT_TRUE(screen("c").fademask);
    // Left behind, the mask would keep the scene black and deaf when it comes back.
    scenes.gotoScene("c", "slideLeft", 100);
    EXPECT_FALSE(screen("c").fademask);
    // The slide's 100 ms and a frame more, so the touch blocker is gone too and only a leftover
    // mask could stop the tap.
    h.advanceMs(120);
    take();
    h.tap({320, 480});
    EXPECT_EQ(take(), (std::vector<std::string>{"c:touch"}));
}

TEST_F(SceneExTest, TouchesDuringAChangeReachNothingUntilTheNextSceneHasEntered) {
    scenes.gotoScene("a");
    EXPECT_FALSE(blocked()); // a change without an effect is over inside the call
    int onStage = 0;
    // Covers the whole stage and takes whatever reaches it, so a touch that slips past the blocker
    // shows up either in this count or in a screen's log.
    d.newRect(nullptr, 0, 0, 640, 960)->addTouchListener([&](const platform::TouchEvent&) {
        ++onStage;
        return true;
    });
    take();

    scenes.gotoScene("b", "slideLeft", 300);
    // The centre and two opposite corners, to show that the blocker covers the full screen.
    for (platform::Point p : {platform::Point{320, 480}, {5, 5}, {635, 955}})
        h.tap(p);
    EXPECT_EQ(onStage, 0);
    EXPECT_EQ(take(), (std::vector<std::string>{"b:willEnter"}));
    h.advanceMs(300);
    EXPECT_FALSE(blocked());
    EXPECT_EQ(take(), (std::vector<std::string>{"b:enter"}));
}

TEST_F(SceneExTest, AnUnknownSceneIsAnErrorAndLeavesNoBlockerUp) {
    scenes.gotoScene("a");
    h.advanceMs(200);
    take();
    // No effect, the fade and a slide are each tried, as each could leave something behind when
    // the target doesn't exist.
    for (const char* effect : {"", "fade2", "slideLeft"}) {
        EXPECT_FALSE(scenes.gotoScene("nowhere", effect, 200)) << effect;
        EXPECT_FALSE(blocked());
        EXPECT_FALSE(flag());
    }
    EXPECT_FALSE(console.empty());
    // Longer than the fade's 200 ms, so a change wrongly begun would have shown by now.
    h.advanceMs(300);
    EXPECT_EQ(scenes.currentSceneName(), "a");
    EXPECT_FALSE(screen("a").fademask);
    h.tap({320, 480});
    EXPECT_EQ(take(), (std::vector<std::string>{"a:touch"}));

    // Going to the scene that is current changes nothing either, and blocks nothing.
    EXPECT_TRUE(scenes.gotoScene("a", "slideLeft", 200));
    EXPECT_FALSE(blocked());
}

TEST_F(SceneExTest, TheTransitionFlagLastsForEachChangesOwnTime) {
    struct Case {
        const char* what;
        std::function<void()> change;
        // Milliseconds from the start of the change, chosen just before and just after the flag
        // should drop.
        double trueUntil, falseAt;
    };
    const Case cases[] = {
        {"three arguments", [&] { scenes.gotoScene("b", "slideLeft", 120); }, 100, 130},
        {"a record without time", [&] { scenes.gotoScene("b", SceneOptions{.effect = "slideLeft"}); }, 80,
         110},
        {"overlapping changes: the first one's time",
         [&] {
             // The second change runs until 50 + 500 = 550 ms, yet the flag drops at the first
             // one's 200.
             scenes.gotoScene("b", "slideLeft", 200);
             h.advanceMs(50);
             scenes.gotoScene("c", "slideLeft", 500);
         },
         180, 210},
    };
    for (const auto& c : cases) {
        scenes.gotoScene("a");
        h.advanceMs(600);
        // Taken before the change because the overlapping case advances the clock itself; both
        // checks count from the first change.
        const double start = h.clock().nowMs();
        c.change();
        at(start, c.trueUntil);
        EXPECT_TRUE(flag()) << c.what;
        at(start, c.falseAt);
        EXPECT_FALSE(flag()) << c.what;
        // Lets the longest change finish, so the next case doesn't start inside it.
        h.advanceMs(600);
    }
}

} // namespace
