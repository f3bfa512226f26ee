#pragma once

#include "setting/sidescreen.h"

#include <functional>
#include <optional>
#include <string>

namespace setting {

// The FAQ page ("setting.scene_faq"): the game's FAQ web page in the player's language, in the web view
// under the title bar while the screen is shown; the header's buttons are off meanwhile.
void registerSceneFaq(const Context& ctx);

// A scene of that name with the title bar (title key, help key) and a web page of the address under it
// while the screen is shown: the header's buttons are off meanwhile, and leaving lets the model's pop-ups
// run again.
struct WebPage {
    std::string scene;
    std::string title;
    std::optional<std::string> help;
    std::function<std::string(lib::GameGlobal& gg)> url;
};
void registerWebPage(const Context& ctx, WebPage page);

} // namespace setting
