#pragma once

// The screens of the fighter's creation, built from flavours, so that the paid change of look and the demo
// use the same roster, face and confirmation screens with their own titles, footers, routes and actions.

#include "game/appearance.h"
#include "lib/gameglobal.h"
#include "lib/lifetime.h"
#include "lib/sceneex.h"
#include "lib/ui.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace game {
class AccessoryDatabase;
class Game;
} // namespace game

namespace charactercreation {

class PresetMap;

// What every screen of the flows stands on.
struct Context {
    lib::GameGlobal& gg;
    game::Game& game;
    const game::AccessoryDatabase& rules;
};

// Where a title bar stands: the top edge of the screen, under the header, or the top of the content area.
enum class TitleAt { Screen, Header, Content };

struct FooterFlavour {
    bool shown = true;
    bool home = false;
    // BACK's scene; none: the params' `from`.
    std::optional<std::string> back;
};

// How a screen hands the chosen look on: the record as `Properties` (creation and demo) or the look alone
// as `teamMember` (change of look).
enum class Handover { Properties, TeamMember };

// The base of the flows' screens: background, title bar, footer, and the going on.
class FlowScreen : public lib::SceneEx {
public:
    FlowScreen(const Context& c, TitleAt titleAt, FooterFlavour footer)
        : SceneEx(c.gg), ctx(c), titleAt_(titleAt), footerFlavour_(footer) {}

protected:
    void background(const std::string& shortName);
    // The title bar; its bottom edge.
    double titleBar(const std::string& key);
    void makeFooter();
    // BACK (and HOME) on or off; BACK to the params' `from` when the flavour names none.
    void enableFooter(bool on, const nlohmann::json& params = nullptr);
    void go(const std::string& scene, nlohmann::json params, const char* sound = "decide");
    void purge(const std::vector<std::string>& scenes);
    void toFront();
    double titleTop() const;
    platform::Display& display() { return gg.engine.display(); }

    Context ctx;
    TitleAt titleAt_;
    FooterFlavour footerFlavour_;
    std::shared_ptr<lib::TitleLabel> title_;
    std::shared_ptr<platform::DisplayObject> backControl_;
    lib::Lifetime lifetime_;
};

// ---- the roster ----

struct RosterFlavour {
    std::string scene, faceScene, previewScene;
    std::string backgroundKey = "scene_morvane";
    TitleAt titleAt = TitleAt::Screen;
    FooterFlavour footer;
    bool skillGraph = false;
    // The change of look's dark mask over everything, footer included, in place of the bare loading icon.
    bool mask = false;
    Handover handover = Handover::Properties;
    double cardScale = 1;
    bool startAtOwnCharacter = false;
    // The carousel's bottom at the screen's lower edge rather than the content area's.
    bool carouselOnScreenEdge = false;
    std::vector<std::string> purgeOnEntry;
    bool headerOff = false;
};

// ---- the face presets ----

struct FaceFlavour {
    std::string scene, previewScene;
    TitleAt titleAt = TitleAt::Screen;
    FooterFlavour footer;
    Handover handover = Handover::Properties;
    // The downloaded presets when there are any, else the built-in table; the others use the built-in one.
    bool downloadedPresets = false;
    bool banner = true;
    bool carouselOnScreenEdge = false;
    bool backControl = false;
    std::vector<std::string> purgeOnEntry;
};

// ---- the confirmation ----

class PreviewScreen;
struct PreviewFlavour {
    TitleAt titleAt = TitleAt::Screen;
    FooterFlavour footer;
    Handover handover = Handover::Properties;
    std::string buttonLabel = "Confirm";
    // The button's price in gold; none shows no price.
    std::function<std::optional<std::int64_t>(lib::GameGlobal&)> price;
    // The picture stands on the screen's lower edge, from the title bar down; else under the title bar,
    // as high as the content less the bar.
    bool standOnScreenEdge = false;
    bool backControl = false;
    // When the screen is made, before it draws the fighter.
    std::function<void(PreviewScreen&, const nlohmann::json& params)> onCreate;
    // The look it draws: the params' by default.
    std::function<game::AppearanceData(PreviewScreen&, const nlohmann::json& params)> look;
    // The button's press; the button takes one press, and the action offers it again (offerAgain) when the
    // player stays.
    std::function<void(PreviewScreen&)> onPress;
    bool pressSound = true;
};

class PreviewScreen final : public FlowScreen {
public:
    PreviewScreen(const Context& c, PreviewFlavour flavour);

    void createScene(const platform::SceneEvent& e) override;
    void willEnterScene(const platform::SceneEvent& e) override;
    void exitScene(const platform::SceneEvent& e) override;

    // What the confirmed card handed over: `Properties` or `teamMember`.
    const nlohmann::json& handedOver() const { return handedOver_; }
    game::AppearanceData chosenLook() const;
    void offerAgain();
    void goHome();
    const Context& context() const { return ctx; }
    const lib::Lifetime& lifetime() const { return lifetime_; }

private:
    void drawFighter(const game::AppearanceData& look, double top);
    void drawPanel();

    PreviewFlavour flavour_;
    nlohmann::json handedOver_;
    std::shared_ptr<lib::GameButton> button_;
};

// The creation's four screens, in place of any stand-in of the name screen.
void registerScenes(const Context& c);
// The roster, face and confirmation screens of a flavour; the preset map is made when a face screen is first
// created and kept for the app's life.
void registerRoster(const Context& c, RosterFlavour flavour);
void registerFace(const Context& c, FaceFlavour flavour);
void registerPreview(const Context& c, const std::string& scene, PreviewFlavour flavour);

} // namespace charactercreation
