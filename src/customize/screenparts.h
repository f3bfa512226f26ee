#pragma once

// What the customise hub and its sub-screens share: the gym still behind them, the tutorial steps of a
// screen's entry, the row frames and their tints.

#include "lib/gameglobal.h"
#include "lib/hud.h"
#include "lib/lifetime.h"
#include "lib/tableView.h"
#include "platform/display.h"

#include <functional>
#include <memory>
#include <string>

namespace customize {

inline constexpr platform::Color kCurrentTint{200, 128, 64, 255};
inline constexpr platform::Color kOtherTint{64, 128, 200, 255};
inline constexpr const char* kHubScene = "customize.scene_customizetop";

// The gym as the screen's backdrop, behind everything: "bg", "leftHalf" or "rightHalf".
void showGym(lib::GameGlobal& gg, platform::Group& view, const std::string& play);
void hideGym(lib::GameGlobal& gg, platform::Group& view);

// A sub-screen shown: BACK and HOME on, the header shown, its list (when it has one) the active list again,
// since the screen left cleans its own up after this one was built.
void enterSubScreen(lib::GameGlobal& gg, lib::Footer& footer, lib::ListView* list);
// Left: BACK and HOME off, the gym taken away.
void exitSubScreen(lib::GameGlobal& gg, lib::Footer& footer, platform::Group& view);

// The steps a screen asks when it shows: the locked step, whose message ends in a virtual BACK; when it does
// not fire, the first-visit step, with its continuation.
void askEntrySteps(lib::GameGlobal& gg, const lib::Lifetime& lifetime, const std::string& locked,
                   const std::string& first, std::function<void()> afterFirst = {});

// The list rows' highlight: grey, faint, additive, hidden until the list shows it.
std::shared_ptr<platform::Rect> newHighlight(lib::GameGlobal& gg, platform::Group& row, double w, double h);

// A nine-slice box of a 128 x 128 picture with 40-pixel corners, top-left at its origin.
std::shared_ptr<platform::Group> newBox(lib::GameGlobal& gg, double w, double h, const std::string& path);

// The image fitted into w x h, keeping its proportions.
void fitInto(platform::DisplayObject& image, double w, double h);

} // namespace customize
