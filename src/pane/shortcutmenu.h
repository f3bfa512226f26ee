#pragma once

#include "lib/hud.h"
#include "lib/ui.h"
#include "platform/handle.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lib {
class GameGlobal;
class SceneEx;
class ButtonWithText;
} // namespace lib

namespace pane {

// One button of the home menu or of a footer. A footer button's route is also its screen's route.
struct ButtonInfo {
    std::string id;
    std::string file;
    std::string txt; // the caption's key
    std::shared_ptr<lib::Route> route;
    // The badges' tests, where the button has them: NEW, warning (while no NEW shows), limited-time offer,
    // and the picture's glow.
    std::function<bool()> unlocked, attention, limited, blink;
};

struct MenuButton {
    ButtonInfo buttonInfo;
    std::shared_ptr<lib::ButtonWithText> picture;
    std::shared_ptr<lib::ButtonEx> button;
    std::shared_ptr<platform::Group> newBadge, warningBadge, offerBadge;
};

// What the home menu's badges ask.
struct MenuChecks {
    std::function<bool(std::string_view step)> tutorialHolds;
    std::function<bool()> isLosingEfficiency;
    // A trained value is falling (its remaining rate is below 0).
    std::function<bool()> trainingDecays;
    // A trained value stands at its limit and its next limit break is open at the fighter's level.
    std::function<bool()> limitBreakReady;
    std::function<bool()> timeSale;
    std::function<bool()> newAchievement;
    std::function<bool()> limitedTimeOffer;
};

// The home menu: ten picture buttons in two rows at the bottom of the visible screen, one per main
// screen, with live badges, refreshed one button per call.
class FullFooter {
public:
    std::shared_ptr<platform::Group> group;
    std::map<std::string, MenuButton*, std::less<>> buttons;
    std::vector<std::unique_ptr<MenuButton>> buttonIndex;
    int updateTiming = 0;

    // The y of the grid's top edge.
    double getBottomY() const { return top_; }
    void disableButtons(const std::vector<std::string>& ids);
    void enableButtons(const std::vector<std::string>& ids);
    lib::ButtonEx* getButton(std::string_view id);
    // The buttons' ids in the grid's order.
    std::vector<std::string> buttonIds() const;
    // Looks at the next button in turn (the tenth call at OPTION, the eleventh at BUSINESS again).
    void updateUnlockedState();

private:
    friend std::shared_ptr<FullFooter> NewFooter_Full(lib::GameGlobal&, const MenuChecks&);
    explicit FullFooter(lib::GameGlobal& gg) : gg_(gg) {}
    void putBadge(MenuButton& b, std::shared_ptr<platform::Group> MenuButton::*slot, bool on,
                  std::shared_ptr<platform::Group> (*make)(lib::GameGlobal&));
    lib::GameGlobal& gg_;
    double top_ = 0;
};

std::shared_ptr<FullFooter> NewFooter_Full(lib::GameGlobal& gg, const MenuChecks& checks);

struct FooterOptions {
    lib::ButtonExParams params;
    std::vector<std::string> noUse; // "BACK", "HOME"
};

// The BACK/HOME bar of a sub-screen, right under the header. Its buttons start disabled.
class Footer final : public lib::Footer {
public:
    const std::shared_ptr<platform::Group>& group() const override { return group_; }
    void SetSceneToBack(const std::optional<std::string>& scene = std::nullopt) override;
    void disableButtons(const std::vector<std::string>& ids) override;
    void enableButtons(const std::vector<std::string>& ids) override;
    lib::ButtonEx* getButton(const std::string& id) override;

    std::map<std::string, MenuButton, std::less<>> buttons;

private:
    friend std::shared_ptr<Footer> NewFooter_1(lib::GameGlobal&, lib::SceneEx&, std::optional<std::string>,
                                               FooterOptions);
    explicit Footer(lib::GameGlobal& gg) : gg_(gg) {}
    lib::GameGlobal& gg_;
    std::shared_ptr<platform::Group> group_;
};

// The edge under the header, where a sub-screen puts its footer and title bar; the screen's top without one.
double headerBottom(const lib::GameGlobal& gg);

// Builds the screen's footer into its view and gives the screen its BACK and HOME routes (those not in
// noUse): BACK to the back scene (none: the scene the player came from) and HOME to "scene_home", both
// sliding right.
std::shared_ptr<Footer> NewFooter_1(lib::GameGlobal& gg, lib::SceneEx& scene,
                                    std::optional<std::string> backScene = std::nullopt,
                                    FooterOptions options = {});

// A press of a menu or footer button: nothing while a scene change runs; else to the route's scene (or
// the scene the player came from) with its effect (or "slideLeft") in 120 ms, with the sound.
void pressRoute(lib::GameGlobal& gg, const lib::Route& route, const char* sound = "menu");
// The current screen's BACK, as the back key takes it: false without one; true, and nothing done, while a
// scene change runs.
bool virtualPushBackButton(lib::GameGlobal& gg);
// The current screen's HOME: false without one; true, and nothing done, while a scene change runs; else to
// "scene_home".
bool virtualPushHomeButton(lib::GameGlobal& gg);

// What loading the menu module does once for the app: it sets the time-sale checker, unless one is set,
// and fires the tutorial step "1stTrainingFinished" on every finished training from then on.
class ShortcutMenuModule {
public:
    ShortcutMenuModule(lib::GameGlobal& gg, std::shared_ptr<lib::TimeSaleChecker> saleChecker);

private:
    platform::Subscription trainingFinished_;
};

} // namespace pane
