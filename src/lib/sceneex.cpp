/*
 * Routes scene changes through one place and gives scenes a black mask to fade with. `gotoScene`
 * raises the blocker and the flag, then changes directly or, for "fade2", lets the current scene
 * fade out first and marks the parameters with `manualfade`. The next scene's `handleSceneEvent`
 * reads that mark at WillEnter and fades its own mask out; its Enter takes the blocker down. The
 * two scenes share nothing but that parameter.
 */
#include "lib/sceneex.h"

#include "lib/gameglobal.h"
#include "lib/ui.h"
#include "platform/platform.h"

namespace lib {

using platform::SceneEvent;
using platform::SceneEventType;
using platform::SceneOptions;

namespace {

constexpr platform::Color kBlack{0, 0, 0, 255};

// Called before a new handle is stored, so the vectors hold running timers and tweens instead of
// growing with each scene change.
template <class Handle>
void dropFinished(std::vector<Handle>& handles) {
    std::erase_if(handles, [](const Handle& h) { return !h.active(); });
}

} // namespace

SceneExtension::SceneExtension(platform::Platform& platform, const Console& console)
    : platform_(platform), console_(console) {
    goto_ = platform.scenes().replaceGotoScene([this](const std::string& name, SceneOptions options) {
        return gotoScene(name, std::move(options));
    });
}

SceneExtension::~SceneExtension() {
    removeTouchBlocker();
}

bool SceneExtension::gotoScene(const std::string& name, SceneOptions options) {
    auto& scenes = platform_.scenes();
    if (!scenes.isRegistered(name)) {
        console_.print("gotoScene: there is no scene " + name);
        return false;
    }
    // The manager would change nothing, and no entry would take the blocker down.
    if (name == scenes.currentSceneName()) return true;
    console_.print("gotoScene " + name);
    // Up before the change: a change without an effect enters the next scene inside the call.
    raiseTouchBlocker();
    // `options.time` has to be read before the options are moved away below. A change with time
    // 500 holds the flag for 500 ms, one without a time for 100 ms.
    raiseFlag(options.time.value_or(kDefaultFlagMs));
    if (options.effect == "fade2") {
        fadeOutThenGo(name, std::move(options));
    } else {
        scenes.gotoSceneDirect(name, std::move(options));
    }
    return true;
}

void SceneExtension::fadeOutThenGo(const std::string& name, SceneOptions options) {
    // The manager gets a change without an effect, since the scenes do the fading themselves.
    options.effect.clear();
    // Writing a key into JSON that is neither null nor an object throws, so other parameters are
    // replaced by an empty object.
    if (!options.params.is_object()) options.params = nlohmann::json::object();
    options.params["manualfade"] = true;
    // One frame after the screen is black, so that the black frame is drawn before the change.
    auto go = [this, name, options] {
        dropFinished(pendingChanges_);
        pendingChanges_.push_back(platform_.tweens().value(
            0, 1, [](double) {}, {.time = kFade2GapMs, .onComplete = [this, name, options] {
                                      platform_.scenes().gotoSceneDirect(name, options);
                                  }}));
    };
    // With a `SceneEx` on screen the change comes after about 200 + 16 ms. Without a scene, or
    // with one of another type, there is nothing to fade and just the 16 ms gap remains.
    if (auto* current = dynamic_cast<SceneEx*>(platform_.scenes().currentScene()))
        current->fade(go, {.time = kFade2OutMs});
    else
        go();
}

void SceneExtension::raiseFlag(double ms) {
    onTransition_ = true;
    dropFinished(flagTimers_);
    flagTimers_.push_back(platform_.timers().performWithDelay(ms, [this] { onTransition_ = false; }));
}

void SceneExtension::raiseTouchBlocker() {
    // Overlapping changes share one blocker, so a single removal at the next entry is enough.
    if (blocker_ && !blocker_->removed()) return;
    blocker_ = newScreenCover(platform_.display(), nullptr, kTouchBlockerColor);
    blocker_->setName("touchBlocker");
}

void SceneExtension::removeTouchBlocker() {
    if (auto b = std::exchange(blocker_, nullptr)) b->removeSelf();
}

bool getIfOnTransition(const GameGlobal& gg) {
    return gg.toolkit.sceneex.getIfOnTransition();
}

// ---- SceneEx ----

SceneEx::SceneEx(GameGlobal& gg) : gg(gg) {}

SceneEx::~SceneEx() = default;

platform::Rect& SceneEx::ensureFadeMask() {
    if (!fademask || fademask->removed()) {
        fademask = newScreenCover(gg.engine.display(), &view(), kBlack);
        fademask->setName("fademask");
    }
    return *fademask;
}

void SceneEx::removeFadeMask() {
    // This also runs as the completion of the fade-in. In the other cases the tween may still be
    // under way and has to stop before its mask is removed.
    fadeTween_.cancel();
    if (auto m = std::exchange(fademask, nullptr)) m->removeSelf();
}

void SceneEx::fade(std::function<void()> onDone, FadeOptions options) {
    auto& mask = ensureFadeMask();
    mask.toFront();
    fadeTween_ = gg.engine.tweens().from(fademask, {.alpha = 0},
                                         {.time = options.time, .onComplete = std::move(onDone)});
}

bool SceneEx::handleSceneEvent(const SceneEvent& e) {
    switch (e.type) {
    case SceneEventType::WillEnter: {
        // The screen's handler runs first because its result decides whether to fade in, and
        // because the mask must lie over what it builds.
        const bool own = Scene::handleSceneEvent(e);
        const auto manual = e.params.find("manualfade");
        if (own && manual != e.params.end() && *manual == true) {
            auto& d = gg.engine.display();
            auto& mask = ensureFadeMask();
            mask.setFillColor(kBlack);
            mask.setAlpha(1);
            mask.setPosition(d.contentCenterX(), d.contentCenterY());
            view().insert(fademask); // over what the screen has built so far
            const auto time = e.params.find("time");
            platform::TweenOptions fadeIn{.onComplete = [this] { removeFadeMask(); }};
            if (time != e.params.end() && time->is_number()) fadeIn.time = time->get<double>();
            fadeTween_ = gg.engine.tweens().to(fademask, {.alpha = 0}, std::move(fadeIn));
        } else {
            // Also for a screen without a handler of its own: a mask left from an earlier fade-out would
            // keep it black and deaf.
            removeFadeMask();
        }
        return own;
    }
    case SceneEventType::Enter: {
        // Every entry, with or without a handler of the screen's own: the change is over.
        gg.toolkit.sceneex.removeTouchBlocker();
        // The blocker is already down here. A handler that starts another change raises a new one,
        // which a removal after the handler would take away.
        const bool own = Scene::handleSceneEvent(e);
        // The handler may have added objects above a mask that is still fading.
        if (fademask) fademask->toFront();
        return own;
    }
    case SceneEventType::Destroy: {
        const bool own = Scene::handleSceneEvent(e);
        removeFadeMask();
        return own;
    }
    default: return Scene::handleSceneEvent(e);
    }
}

} // namespace lib
