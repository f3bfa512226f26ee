#pragma once

#include "lib/gameglobal.h"
#include "lib/sceneex.h"
#include "lib/ui.h"
#include "platform/display.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace game {
class Game;
}

namespace setting {

// A screen's BACK/HOME bar; its buttons start disabled.
class Footer {
public:
    virtual ~Footer() = default;
    // Ids "BACK" and "HOME"; unknown ids are skipped.
    virtual void enableButtons(const std::vector<std::string>& ids) = 0;
    virtual void disableButtons(const std::vector<std::string>& ids) = 0;
};

// What the side screens need of the heads-up display: the header across screens and the footer.
class Hud {
public:
    virtual ~Hud() = default;
    // Shows or hides the header with its notice banner.
    virtual void SetHeaderMode(bool visible) = 0;
    // The edge under which a screen puts its title bar.
    virtual double headerBottom() const = 0;
    // The header buttons by id ("RANK", "FPI", ...); unknown ids are skipped.
    virtual void disableHeaderButtons(const std::vector<std::string>& ids) = 0;
    virtual void enableHeaderButtons(const std::vector<std::string>& ids) = 0;
    // Writes the header's texts again in the current language.
    virtual void localizeHeader() = 0;
    // Builds the footer into the screen's view and gives the screen its routes: BACK to the back scene (none:
    // the scene shown before, at the time of the press) and HOME to "scene_home", both sliding right.
    virtual std::shared_ptr<Footer> NewFooter_1(lib::SceneEx& scene,
                                                std::optional<std::string> backScene = std::nullopt) = 0;
};

// The header until it is built: nothing is drawn, and what the screens asked is kept for a look. The footer
// is a plain pair of BACK and HOME buttons under the header's edge.
class HudStandIn final : public Hud {
public:
    static constexpr double kHeaderHeight = 126;

    explicit HudStandIn(lib::GameGlobal& gg) : gg_(gg) {}

    void SetHeaderMode(bool visible) override { headerShown = visible; }
    double headerBottom() const override;
    void disableHeaderButtons(const std::vector<std::string>& ids) override;
    void enableHeaderButtons(const std::vector<std::string>& ids) override;
    void localizeHeader() override { ++localizeCount; }
    std::shared_ptr<Footer> NewFooter_1(lib::SceneEx& scene, std::optional<std::string> backScene) override;

    bool headerShown = false;
    std::set<std::string> disabledHeaderButtons;
    int localizeCount = 0;

private:
    lib::GameGlobal& gg_;
};

// The header's six buttons that a web page switches off while it is shown.
inline const std::vector<std::string> kHeaderButtons = {"RANK",       "ENERGYSTATS", "BATTLEPOINTSTATS",
                                                        "MONEYSTATS", "GOLDSTATS",   "FPI"};
inline const std::vector<std::string> kFooterButtons = {"BACK", "HOME"};

// What every side screen stands on.
struct Context {
    lib::GameGlobal& gg;
    game::Game& game;
    Hud& hud;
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
    std::shared_ptr<Footer> footer_;
};

} // namespace setting
