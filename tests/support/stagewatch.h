#pragma once

// What sits on the stage outside the scene layer. An app keeps a few objects there for its whole run (the
// header and the others of isAppOverlay); boxes, pop-ups, effects and busy covers come and go over the screen
// that opened them. One that is still there once that screen has given way to another and everything has
// settled was left behind: a stray, drawn over every screen that follows.

#include "lib/gameglobal.h"
#include "platform/display.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace support {

// The header, the notice banner, the debug overlay, the holder that parks the gym backdrop, the on-screen
// keyboard and its cursor, and the scene change's touch blocker.
bool isAppOverlay(const lib::GameGlobal& gg, const platform::DisplayObject& object);

// What sits on the stage outside the scene layer and the app's own objects, bottom first.
std::vector<std::shared_ptr<platform::DisplayObject>> screenOverlays(lib::GameGlobal& gg);
// Their outlines; empty without any.
std::string screenOverlaysOutline(lib::GameGlobal& gg);

// Looks at the stage after each frame of one app.
class StageWatch {
public:
    explicit StageWatch(lib::GameGlobal& gg) : gg_(gg) {}

    // The strays of this frame, one outline each with the screen it came from; none without any. A moment
    // counts while no box is open and no scene change runs.
    std::optional<std::string> look();

private:
    struct Seen {
        std::weak_ptr<const platform::DisplayObject> object;
        std::uint64_t visit = 0;
        std::string scene;
    };

    lib::GameGlobal& gg_;
    std::string scene_;
    // Counts the scenes shown: a new one starts at every change of the current scene.
    std::uint64_t visit_ = 0;
    std::map<const platform::DisplayObject*, Seen> seen_;
};

} // namespace support
