#pragma once

#include "lib/console.h"
#include "lib/hud.h"
#include "platform/display.h"
#include "platform/handle.h"
#include "platform/scenemanager.h"
#include "platform/timers.h"
#include "platform/tweens.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Platform;
}

namespace lib {

class GameGlobal;

// The app's scene changes. While it exists every change of the scene manager passes through it: it raises
// the transition flag for the change's time and a touch blocker over the whole screen until the next scene
// has entered, and it adds the effect "fade2" (the old scene fades to black, then the new one fades in
// from black when it has a willEnterScene handler of its own).
class SceneExtension {
public:
    static constexpr double kDefaultFlagMs = 100;
    static constexpr double kFade2OutMs = 200;
    static constexpr double kFade2GapMs = 16;

    SceneExtension(platform::Platform& platform, const Console& console);
    ~SceneExtension();
    SceneExtension(const SceneExtension&) = delete;
    SceneExtension& operator=(const SceneExtension&) = delete;

    // The replaced go-to. An unknown scene name changes nothing, raises nothing and answers false; going to
    // the current scene changes nothing either.
    bool gotoScene(const std::string& name, platform::SceneOptions options);
    bool getIfOnTransition() const { return onTransition_; }
    const std::shared_ptr<platform::Rect>& touchBlocker() const { return blocker_; }
    void removeTouchBlocker();

private:
    void raiseTouchBlocker();
    void raiseFlag(double ms);
    void fadeOutThenGo(const std::string& name, platform::SceneOptions options);

    platform::Platform& platform_;
    const Console& console_;
    bool onTransition_ = false;
    // Every change clears the flag at its own time, so overlapping changes end it at the first one's time.
    std::vector<platform::TimerHandle> flagTimers_;
    std::vector<platform::TweenHandle> pendingChanges_;
    std::shared_ptr<platform::Rect> blocker_;
    platform::Subscription goto_;
};

// The base of every screen: a scene of the scene manager with a fade mask, the footer and its routes.
// Its willEnterScene, enterScene and destroyScene are wrapped: entering takes the touch blocker down, an
// entry with params.manualfade fades in from black (when the screen has its own willEnterScene), and a mask
// left from an earlier fade goes at the next plain entry or when the scene is destroyed.
class SceneEx : public platform::Scene {
public:
    using Route = lib::Route;
    struct FadeOptions {
        double time = 0;
    };

    explicit SceneEx(GameGlobal& gg);
    ~SceneEx() override;

    // Fades the scene to black over options.time ms, then calls onDone; the mask stays until the scene's
    // next entry or its destruction.
    void fade(std::function<void()> onDone, FadeOptions options);

    std::shared_ptr<platform::Rect> fademask;
    // The BACK/HOME bar and its routes, set by the footer maker; each route is the very record its footer
    // button holds.
    std::shared_ptr<Footer> footer;
    std::shared_ptr<Route> BACK;
    std::shared_ptr<Route> HOME;

    bool handleSceneEvent(const platform::SceneEvent& event) override;

protected:
    GameGlobal& gg;

private:
    platform::Rect& ensureFadeMask();
    void removeFadeMask();
    platform::TweenHandle fadeTween_;
};

// The transition flag: true from each scene change until that change's time has passed.
bool getIfOnTransition(const GameGlobal& gg);

} // namespace lib
