/*
 * Dates every screen-made object on the stage by the scene visit in which it was first seen, and
 * reports those that outlive their visit. look() first notes a change of scene, then rebuilds its
 * record from screenOverlays(), which leaves out what isAppOverlay() recognises. Only then does it
 * judge, and only in a settled moment. An object gets the visit of the first look that finds it,
 * so look() has to run after each frame.
 */
#include "support/stagewatch.h"

#include "gym.h"
#include "lib/sceneex.h"
#include "pane/notification.h"
#include "pane/playerstats.h"
#include "support/harness.h"

namespace support {

using platform::DisplayObject;

bool isAppOverlay(const lib::GameGlobal& gg, const DisplayObject& object) {
    auto is = [&](const auto& held) { return held && held.get() == &object; };
    const auto header = std::dynamic_pointer_cast<pane::PlayerStats>(gg.playerStatsView);
    const auto banner = std::dynamic_pointer_cast<pane::Notification>(gg.notification);
    if ((header && is(header->group)) || (banner && is(banner->group)) || is(gg.debugView) ||
        (gg.TheGym && &gg.TheGym->parking() == &object))
        return true;
    const auto& keyboard = gg.toolkit.keyboard;
    for (const auto& [name, layout] : keyboard.layouts())
        if (is(layout)) return true;
    return is(keyboard.cursor()) || is(gg.toolkit.sceneex.touchBlocker());
}

std::vector<std::shared_ptr<DisplayObject>> screenOverlays(lib::GameGlobal& gg) {
    auto& display = gg.engine.display();
    std::vector<std::shared_ptr<DisplayObject>> out;
    for (const auto& child : display.stage().children())
        if (child && child.get() != &display.sceneLayer() && !isAppOverlay(gg, *child)) out.push_back(child);
    return out;
}

std::string screenOverlaysOutline(lib::GameGlobal& gg) {
    std::string out;
    for (const auto& object : screenOverlays(gg))
        out += outline(*object);
    return out;
}

std::optional<std::string> StageWatch::look() {
    auto& platform = gg_.engine;
    const std::string& scene = platform.scenes().currentSceneName();
    if (scene != scene_) {
        scene_ = scene;
        ++visit_;
    }
    std::map<const DisplayObject*, Seen> now;
    for (const auto& child : screenOverlays(gg_)) {
        const auto it = seen_.find(child.get());
        // An address alone does not identify an object, since a new one may be allocated where a
        // destroyed one lay. The old weak pointer then no longer locks to this child, so the
        // newcomer gets its own visit.
        if (it != seen_.end() && it->second.object.lock() == child)
            now.insert(*it);
        else
            now[child.get()] = {child, visit_, scene_};
    }
    // Done before the settled check, so objects put up during a transition are dated too. Whatever
    // left the stage drops out here, so the keys dereferenced below were all on the stage in this
    // call.
    seen_ = std::move(now);
    const bool settled = gg_.toolkit.ui.bModalDialogBoxOpend == 0 && !platform.scenes().inTransition() &&
                         !lib::getIfOnTransition(gg_);
    if (!settled) return std::nullopt;
    std::string strays;
    for (const auto& [object, seen] : seen_)
        if (seen.visit != visit_)
            strays += "left on the stage by " + seen.scene + ", still there on " + scene_ + ":\n" +
                      outline(*object);
    if (strays.empty()) return std::nullopt;
    return strays;
}

} // namespace support
