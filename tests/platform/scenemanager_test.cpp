/*
 * Drives the scene manager through changes, effects, purges and a replaced goto, and compares the
 * exact sequence of scene events with the one expected. Three probe scenes write what they receive
 * into the fixture's log and then run a hook, which lets a test call the manager from inside an
 * event. Tests empty the log with take() before the step they examine, and move the harness clock
 * by frames or milliseconds to reach the middle or the end of an effect. A count of entries in the
 * module state shows whether that state outlived its scene.
 */
#include "support/harness.h"

#include <gtest/gtest.h>

using namespace platform;
using Lines = std::vector<std::string>;

namespace {

// Probe holds a reference to the fixture and the fixture's constructor makes Probes, so one of the
// two has to be declared ahead.
struct SceneTest;

// Logs every event as "name:event" (with the params when there are any) and runs the fixture's hook for it.
class Probe : public Scene {
public:
    explicit Probe(SceneTest& t) : t_(t) {}
    bool handleSceneEvent(const SceneEvent& e) override;
    // The count lives in the module state, not in the probe itself: a purge leaves it standing, a
    // remove makes it start again from 0.
    int& visits() { return moduleState<int>(); }

private:
    SceneTest& t_;
};

struct SceneTest : ::testing::Test {
    // Declared before scenes, which is a reference obtained from it: members are initialised in
    // the order of their declaration.
    support::Harness h;
    SceneManager& scenes = h.scenes();
    Lines log;
    std::map<std::string, std::function<void(Probe&)>> hooks; // by "name:event"

    SceneTest() {
        for (const char* name : {"a", "b", "c"})
            scenes.registerScene(name, [this] { return std::make_unique<Probe>(*this); });
    }
    // Leaves the log empty, so each call returns just the events since the one before.
    Lines take() { return std::exchange(log, {}); }
    // Dereferences what the manager returns, which is null for a purged scene: name a loaded one.
    // The cast holds because the fixture registers nothing but Probes.
    Probe& probe(const std::string& name) { return static_cast<Probe&>(*scenes.scene(name)); }
    bool has(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
};

// Defined down here because it needs the complete SceneTest. The event is logged before its hook
// runs, so events set off by the hook come after their cause in the log.
bool Probe::handleSceneEvent(const SceneEvent& e) {
    const std::string key = name() + ":" + sceneEventName(e.type);
    t_.log.push_back(e.params.empty() ? key : key + e.params.dump());
    // Hooks are found by the key without params: "a:willEnterScene" matches whatever the scene was
    // given.
    if (auto it = t_.hooks.find(key); it != t_.hooks.end()) it->second(*this);
    return Scene::handleSceneEvent(e);
}

// The state a view must be in once a change is over: effects move, scale and fade views, and
// anything they left behind would show here.
void expectInPlace(const Group& view) {
    EXPECT_TRUE(view.isVisible());
    EXPECT_DOUBLE_EQ(view.x(), 0);
    EXPECT_DOUBLE_EQ(view.y(), 0);
    EXPECT_DOUBLE_EQ(view.xScale(), 1);
    EXPECT_DOUBLE_EQ(view.alpha(), 1);
}

TEST_F(SceneTest, EventOrderThereAndBackWithParamsAndPreviousScene) {
    scenes.gotoScene("a", SceneOptions{.params = {{"tab", 2}}});
    EXPECT_EQ(take(), (Lines{R"(a:createScene{"tab":2})", R"(a:willEnterScene{"tab":2})",
                             R"(a:enterScene{"tab":2})"}));
    EXPECT_EQ(scenes.currentSceneName(), "a");
    EXPECT_EQ(scenes.previousSceneName(), "");

    // The new scene is prepared before the old one hears that it is leaving, and enters after the
    // old one is gone.
    scenes.gotoScene("b");
    EXPECT_EQ(take(),
              (Lines{"b:createScene", "b:willEnterScene", "a:exitScene", "a:didExitScene", "b:enterScene"}));
    EXPECT_EQ(scenes.previousSceneName(), "a");

    // Views stay in the scene layer at the bottom of the stage; the one that left is hidden.
    auto hud = h.display().newRect(nullptr, 0, 0, 10, 10);
    EXPECT_EQ(probe("a").view().parent(), &h.display().sceneLayer());
    EXPECT_EQ(h.display().stage().indexOf(h.display().sceneLayer()), 0u);
    EXPECT_EQ(h.display().stage().children().back(), hud);
    EXPECT_FALSE(probe("a").view().isVisible());
    expectInPlace(probe("b").view());

    // Scene a is still loaded from its first visit, so it gets the new params but no second
    // createScene.
    scenes.gotoScene("a", SceneOptions{.params = {{"from", "b"}}});
    EXPECT_EQ(take(), (Lines{R"(a:willEnterScene{"from":"b"})", "b:exitScene", "b:didExitScene",
                             R"(a:enterScene{"from":"b"})"}));
    EXPECT_EQ(scenes.currentSceneName(), "a");
    EXPECT_EQ(scenes.previousSceneName(), "b");

    EXPECT_TRUE(scenes.gotoScene("a", "fade", 100)); // already current
    EXPECT_FALSE(scenes.gotoScene("nowhere"));
    // Twice the length of the fade asked for above: had it started after all, its events would be
    // in the log by now.
    h.advanceMs(200);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(scenes.previousSceneName(), "b");
}

TEST_F(SceneTest, PurgeDestroysRemoveAlsoForgetsModuleState) {
    hooks["a:willEnterScene"] = [](Probe& p) { ++p.visits(); };
    scenes.gotoScene("a");
    scenes.gotoScene("b");
    // Held weakly, so that the test does not itself keep the view alive past the purge.
    std::weak_ptr<Group> viewOfA = probe("a").viewPtr();
    take();

    EXPECT_FALSE(scenes.purgeScene("b")); // current
    EXPECT_TRUE(scenes.purgeScene("a"));
    EXPECT_EQ(take(), (Lines{"a:destroyScene"}));
    EXPECT_EQ(scenes.scene("a"), nullptr);
    EXPECT_TRUE(viewOfA.expired() || viewOfA.lock()->removed());
    EXPECT_FALSE(scenes.purgeScene("a")); // no longer loaded

    scenes.gotoScene("a");
    EXPECT_EQ(take().front(), "a:createScene");
    // One entry before the purge and one after it.
    EXPECT_EQ(probe("a").visits(), 2); // purging kept the module state

    scenes.gotoScene("b");
    take();
    EXPECT_TRUE(scenes.removeScene("a"));
    EXPECT_EQ(take(), (Lines{"a:destroyScene"}));
    scenes.gotoScene("a");
    EXPECT_EQ(probe("a").visits(), 1); // removing forgot it
    take();

    // All but the current, oldest first: b was loaded before c.
    scenes.gotoScene("c");
    scenes.gotoScene("a");
    take();
    scenes.purgeAll();
    EXPECT_EQ(take(), (Lines{"b:destroyScene", "c:destroyScene"}));
    // Entered once since it was removed, and once more on the way back from c; purgeAll spared it
    // as the current scene.
    EXPECT_EQ(probe("a").visits(), 2);
    scenes.gotoScene("b");
    scenes.removeAll();
    scenes.gotoScene("a");
    EXPECT_EQ(probe("a").visits(), 1);
}

// One effect sampled at probeMs after its start: out is the view being left, in the one arriving.
// An empty time asks for the default length.
struct EffectCase {
    const char* effect;
    std::optional<double> time;
    double probeMs;
    double outX, outAlpha; // at the probe
    double inX, inAlpha, inScale;
};

TEST_F(SceneTest, EffectsPassThroughTheirMiddleAndEndExactlyAtTheirTime) {
    scenes.gotoScene("a", "fade", 200); // the first scene fades in from nothing
    h.advanceMs(200);
    EXPECT_EQ(take().back(), "a:enterScene");
    expectInPlace(probe("a").view());

    const double w = h.display().actualContentWidth();
    // A fade spends its first half on the old view and its second on the new: at 400 of 500 ms the
    // new one is (400 - 250) / 250 = 0.6 opaque. The zoom is halved in the same way: at 300 of 400
    // ms the new view has scale 0.5, and keeping the point x = 320 still puts it at 320 * (1 -
    // 0.5) = 160.
    const EffectCase cases[] = {
        {"fade", 400, 100, 0, 0.5, 0, 0, 1},
        {"fade", std::nullopt, 400, 0, 0, 0, 0.6, 1}, // 500 ms when no time is given
        {"slideLeft", 300, 150, -w / 2, 1, w / 2, 1, 1},
        {"slideRight", 300, 150, w / 2, 1, -w / 2, 1, 1},
        {"zoomOutInFade", 400, 300, 320, 0, 160, 0.5, 0.5}, // scaled about the centre
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.effect);
        scenes.gotoScene("a");
        // Makes b load afresh, so that each case starts with the same b:createScene. It has to
        // come after the return to a, as the current scene is not dropped.
        scenes.removeScene("b");
        take();
        scenes.gotoScene("b", c.effect, c.time);
        EXPECT_EQ(take(), (Lines{"b:createScene", "b:willEnterScene", "a:exitScene"}));
        EXPECT_TRUE(scenes.inTransition());

        h.advanceMs(c.probeMs);
        const Group& out = probe("a").view();
        const Group& in = probe("b").view();
        EXPECT_NEAR(out.x(), c.outX, 1e-6);
        EXPECT_NEAR(out.alpha(), c.outAlpha, 1e-6);
        EXPECT_NEAR(in.x(), c.inX, 1e-6);
        EXPECT_NEAR(in.alpha(), c.inAlpha, 1e-6);
        EXPECT_NEAR(in.xScale(), c.inScale, 1e-6);

        // Stops one frame short of the end, counting the time already spent up to the probe.
        h.advanceMs(c.time.value_or(500) - c.probeMs - kFrameMs);
        EXPECT_TRUE(log.empty()) << "one frame before the end";
        h.frames(1);
        EXPECT_EQ(take(), (Lines{"a:didExitScene", "b:enterScene"}));
        EXPECT_FALSE(scenes.inTransition());
        expectInPlace(in);
        EXPECT_FALSE(out.isVisible());
        EXPECT_DOUBLE_EQ(out.x(), 0);
        EXPECT_DOUBLE_EQ(out.alpha(), 1);
    }
    // No effect, an unknown one, or a time of 0: everything at once.
    const std::pair<const char*, double> instant[] = {{"", 300}, {"fade2", 300}, {"fade", 0}};
    // Switches between the two scenes, since going to the current one would do nothing and prove
    // nothing.
    for (auto [effect, time] : instant) {
        scenes.gotoScene(scenes.currentSceneName() == "a" ? "b" : "a", effect, time);
        EXPECT_FALSE(scenes.inTransition()) << effect;
    }
}

TEST_F(SceneTest, ASceneBeingLeftGetsItsExitEventsBeforeItsPurge) {
    // A purge and the event whose hook makes it; an empty name means that the test makes it
    // itself, a few frames into the effect.
    struct Case {
        const char* when;
        std::function<void(SceneTest&)> purge;
        bool forgetsModule = false;
    };
    const Case cases[] = {
        {"b:createScene", [](SceneTest& t) { t.scenes.purgeScene("a"); }},
        {"b:willEnterScene", [](SceneTest& t) { t.scenes.purgeAll(); }},
        {"b:willEnterScene", [](SceneTest& t) { t.scenes.removeScene("a"); }, true},
        {"", [](SceneTest& t) { EXPECT_TRUE(t.scenes.purgeScene("a")); }}, // by anyone, mid-effect
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        hooks.clear();
        hooks["a:willEnterScene"] = [](Probe& p) { ++p.visits(); };
        scenes.gotoScene("a");
        scenes.removeScene("b");
        // The hook refers to c, which stays valid because cases outlives the loop; hooks.clear()
        // drops it before the next case.
        if (*c.when) hooks[c.when] = [&](Probe&) { c.purge(*this); };
        take();
        scenes.gotoScene("b", "slideLeft", 300);
        h.frames(3);
        if (!*c.when) c.purge(*this);
        EXPECT_EQ(take(), (Lines{"b:createScene", "b:willEnterScene", "a:exitScene"}));
        // The purge has been accepted but waits: the scene stays loaded until it has had its
        // didExitScene.
        ASSERT_NE(scenes.scene("a"), nullptr);
        const Group& leaving = probe("a").view();
        EXPECT_FALSE(leaving.removed()); // it slides out with the effect
        EXPECT_LT(leaving.x(), 0);
        EXPECT_TRUE(leaving.isVisible());

        h.advanceMs(300);
        EXPECT_EQ(take(), (Lines{"a:didExitScene", "a:destroyScene", "b:enterScene"}));
        EXPECT_EQ(scenes.scene("a"), nullptr);
        expectInPlace(probe("b").view());
        scenes.gotoScene("a");
        EXPECT_EQ(take().front(), "a:createScene");
        // Later rounds begin with a already current, so their first goto adds no entry. The count
        // after each round is 2, 3, 1, 2: just the remove brings it back to 1.
        if (c.forgetsModule)
            EXPECT_EQ(probe("a").visits(), 1);
        else
            EXPECT_GT(probe("a").visits(), 1);
    }

    // Instant changes too.
    hooks.clear();
    hooks["c:willEnterScene"] = [this](Probe&) { scenes.purgeScene("a"); };
    scenes.gotoScene("c");
    EXPECT_EQ(take(), (Lines{"c:createScene", "c:willEnterScene", "a:exitScene", "a:didExitScene",
                             "a:destroyScene", "c:enterScene"}));
}

TEST_F(SceneTest, GoingToTheCurrentSceneLeavesItsEffectRunning) {
    scenes.gotoScene("a");
    scenes.gotoScene("b", "slideLeft", 300);
    h.frames(3);
    take();
    EXPECT_TRUE(scenes.gotoScene("b"));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(scenes.inTransition());
    // With the 3 frames before the repeated call this makes 17, so the effect was neither
    // restarted nor cut short.
    h.frames(14); // 300 ms are 18 frames
    EXPECT_TRUE(log.empty());
    h.frames(1);
    EXPECT_EQ(take(), (Lines{"a:didExitScene", "b:enterScene"}));
}

TEST_F(SceneTest, AChangeAskedForByADestroyHandlerRunsAfterThePurge) {
    scenes.gotoScene("a");
    scenes.gotoScene("b");
    // The hook runs while a is still being purged; the goto is held back until that is done, yet
    // has run to its end by the time purgeScene returns.
    hooks["a:destroyScene"] = [this](Probe&) { scenes.gotoScene("c"); };
    take();
    EXPECT_TRUE(scenes.purgeScene("a"));
    EXPECT_EQ(take(), (Lines{"a:destroyScene", "c:createScene", "c:willEnterScene", "b:exitScene",
                             "b:didExitScene", "c:enterScene"}));
    EXPECT_EQ(scenes.currentSceneName(), "c");
}

TEST_F(SceneTest, ChangesAskedForDuringAChangeWaitOrEndTheRunningEffect) {
    scenes.gotoScene("a");
    scenes.gotoScene("b", "slideLeft", 300);
    h.frames(3);
    take();
    // The slide is finished on the spot: a and b get the events they were still owed before c is
    // created, which also makes b the previous scene.
    scenes.gotoScene("c");
    EXPECT_EQ(take(), (Lines{"a:didExitScene", "b:enterScene", "c:createScene", "c:willEnterScene",
                             "b:exitScene", "b:didExitScene", "c:enterScene"}));
    EXPECT_EQ(scenes.previousSceneName(), "b");

    // A scene that moves on while it is being created gets all of its own events first.
    hooks["a:createScene"] = [this](Probe&) { scenes.gotoScene("b"); };
    // Scene a is still loaded from the start of the test; without this there would be no
    // createScene to run the hook.
    scenes.removeScene("a");
    take();
    scenes.gotoScene("a");
    EXPECT_EQ(take(),
              (Lines{"a:createScene", "a:willEnterScene", "c:exitScene", "c:didExitScene", "a:enterScene",
                     "b:willEnterScene", "a:exitScene", "a:didExitScene", "b:enterScene"}));
}

TEST_F(SceneTest, ReplacedGotoStandsBetweenEveryCallerAndTheManager) {
    Lines asked;
    // Stands in for gotoScene in both its forms, the loose arguments arriving as SceneOptions. A
    // missing time is noted as -1. Clearing the effect makes the change instant, and the added
    // param reaches the scene's events.
    auto hook = scenes.replaceGotoScene([&](const std::string& name, SceneOptions o) {
        asked.push_back(name + " " + o.effect + " " + std::to_string(static_cast<int>(o.time.value_or(-1))));
        o.effect.clear();
        o.params["wrapped"] = true;
        return scenes.gotoSceneDirect(name, std::move(o));
    });
    scenes.gotoScene("a", "fade2", 200);
    scenes.gotoScene("b", SceneOptions{.effect = "slideLeft"});
    EXPECT_EQ(asked, (Lines{"a fade2 200", "b slideLeft -1"}));
    EXPECT_TRUE(has(R"(b:enterScene{"wrapped":true})"));
    EXPECT_FALSE(scenes.inTransition());

    // Giving up the handle ends the replacement: the next goto is not noted in asked, and its
    // effect runs.
    hook = {};
    scenes.gotoScene("a", "slideLeft", 100);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_TRUE(scenes.inTransition());

    // A wrapper can tell a scene's own handlers from the empty defaults.
    struct OnlyWillEnter : Scene {
        void willEnterScene(const SceneEvent&) override {}
    } own;
    // The result tells whether the scene overrides the handler for that event, even when the
    // override does nothing.
    EXPECT_TRUE(own.handleSceneEvent({SceneEventType::WillEnter}));
    EXPECT_FALSE(own.handleSceneEvent({SceneEventType::Enter}));
}

} // namespace
