#pragma once

#include "lib/gameglobal.h"
#include "lib/sceneex.h"
#include "lib/ui.h"
#include "platform/display.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace game {
class Game;
}

namespace setting {

// The header's six buttons that a web page switches off while it is shown.
inline const std::vector<std::string> kHeaderButtons = {"RANK",       "ENERGYSTATS", "BATTLEPOINTSTATS",
                                                        "MONEYSTATS", "GOLDSTATS",   "FPI"};
inline const std::vector<std::string> kFooterButtons = {"BACK", "HOME"};

// What every side screen stands on.
struct Context {
    lib::GameGlobal& gg;
    game::Game& game;
};

// The common frame of the option, settings, language and FAQ screens: a background of the scene
// backgrounds at half brightness, the title bar under the header with its help key, and the footer, whose
// buttons work only while the screen is shown.
class SideScreen : public lib::SceneEx {
public:
    explicit SideScreen(const Context& c) : SceneEx(c.gg), ctx(c) {}

protected:
    // The background of that short name, when the table has one.
    void background(const std::string& shortName);
    // The title bar with the localised title; its bottom edge.
    double titleBar(const std::string& titleKey, const std::optional<std::string>& helpKey);
    void makeFooter(std::optional<std::string> backScene = std::nullopt);
    void enableFooter(bool on);
    platform::Display& display() { return gg.engine.display(); }
    std::string localize(const std::string& key);

    Context ctx;
    std::shared_ptr<lib::TitleLabel> title_;
};

} // namespace setting
