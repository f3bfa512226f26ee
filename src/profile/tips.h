#pragma once

// The tips dialog: one tip after a lost fight, with its text and pictures. A first picture that names a
// screen is a shortcut that closes the dialog and hands the caller the scene to go to.

#include "lib/buttonwithtext.h"
#include "lib/gameglobal.h"
#include "lib/ui.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace profile::tips {

inline constexpr const char* kTable = "data/tips/tipsClient.json";

// A screen a tip's first picture can name; letter case does not matter ("Friends" is "FRIENDS").
struct Shortcut {
    const char* name;
    const char* icon;
    bool large; // a quarter of the content width, else a sixth and square
    const char* scene;
};
const Shortcut* shortcutOf(std::string_view picture);

// A menu tile on the red box: large ones 160 by 135, small ones 106.7 square.
std::shared_ptr<lib::ButtonWithText> newMenuTile(lib::GameGlobal& gg, const std::string& icon,
                                                 const std::string& caption, bool large);
// The championship banner: its picture, the localised name large and bold with a shadow and its help text
// along the bottom; onFrame puts it on the blue box 640 wide. Top-left at its origin.
std::shared_ptr<platform::Group> newChampionshipBanner(lib::GameGlobal& gg, bool onFrame);

// With the scene the player chose, or none for OK; called exactly once, after the dialog has gone, however
// it went.
using OnClose = std::function<void(const std::optional<std::string>& scene)>;

// Opens the dialog of the tip; the box is returned for tests. A tip the table lacks shows its id.
std::shared_ptr<lib::ModalDialogBox> open(lib::GameGlobal& gg, const std::string& tipId, OnClose onClose);

} // namespace profile::tips
