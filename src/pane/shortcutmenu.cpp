/*
 * Builds the home menu and the back/home footer, and turns their taps and the virtual back and
 * home presses into scene changes. Each button shares its Route with its tap handler, which reads
 * it at the moment of the press, so a changed route works without rebuilding the button. The
 * footer also hands its routes to the scene's BACK and HOME fields, which the virtual presses
 * consult. The home menu's badges follow tests bound when the menu is built, and
 * updateUnlockedState has to be called repeatedly because one call refreshes one button.
 */
#include "pane/shortcutmenu.h"

#include "lib/buttonwithtext.h"
#include "lib/gameglobal.h"
#include "lib/sceneex.h"
#include "pane/limitedtimeoffericon.h"
#include "pane/unlockedicon.h"
#include "pane/warningicon.h"

#include <algorithm>
#include <array>

namespace pane {

using platform::ReferencePoint;

namespace {

// Button sizes derive from this width, column spacing from the actual content width: a wider
// screen spreads the buttons without enlarging them.
constexpr double kContentWidth = 640;
constexpr double kPressMs = 120;
constexpr double kHomeMs = 200;

// Which of MenuChecks a badge of the menu table asks.
enum class Check {
    None,
    Tutorial,
    LosingEfficiency,
    TrainingDecays,
    LimitBreakReady,
    TimeSale,
    NewAchievement,
    Offer
};

// The pointers refer to string literals, so the table can be constexpr. row (1 or 2) picks the
// size and the line of the button, and txt is the key given to the Localizer.
struct MenuRow {
    int row;
    const char* id;
    const char* file;
    const char* txt;
    const char* scene;
    Check unlocked;
    const char* step; // the tutorial step of a Check::Tutorial NEW badge
    Check attention, limited, blink;
};

// The order here is both the left-to-right order within a row and the order in which
// updateUnlockedState visits the buttons. NewFooter_Full divides the width by 4 and 6 to match the
// four and six entries; a seventh in row 2 would be centred at 6.5 sixths, off the right edge.
constexpr std::array<MenuRow, 10> kMenu{{
    {1, "BUSINESS", "data/ui/business.png", "BUSINESS", "business.scene_business", Check::Tutorial,
     "BusinessScreenUnlock", Check::LosingEfficiency, Check::None, Check::None},
    {1, "QUEST", "data/ui/quest.png", "QUEST", "quest.scene_questarea", Check::None, "", Check::None,
     Check::None, Check::None},
    {1, "BATTLE", "data/ui/battle.png", "BATTLE", "matchmaking.scene_battlemenu", Check::Tutorial,
     "BattleScreenUnlocked", Check::None, Check::None, Check::None},
    {1, "TRAINING", "data/ui/training.png", "TRAINING", "training.scene_training", Check::Tutorial,
     "TrainingScreenUnlock", Check::TrainingDecays, Check::None, Check::LimitBreakReady},
    {2, "NEWS", "data/ui/news.png", "News", "news.scene_news", Check::None, "", Check::None, Check::None,
     Check::None},
    {2, "FRIENDS", "data/ui/friends.png", "Friends", "friend.scene_friends", Check::None, "", Check::None,
     Check::None, Check::None},
    {2, "CUSTOM", "data/ui/customization.png", "Custom", "customize.scene_customizetop", Check::Tutorial,
     "CustomizeScreenUnlock", Check::None, Check::TimeSale, Check::None},
    {2, "CHALLENGE", "data/ui/challenge.png", "Challenge", "achievements.scene_achievements",
     Check::NewAchievement, "", Check::None, Check::None, Check::None},
    {2, "DEALER", "data/ui/shop.png", "Shop", "shop.scene_shop", Check::None, "", Check::None, Check::Offer,
     Check::None},
    {2, "OPTION", "data/ui/etc.png", "Option", "setting.scene_option", Check::None, "", Check::None,
     Check::None, Check::None},
}};

// An empty result means that the button has no such test, which updateUnlockedState distinguishes
// from a test that answers false. The functions are returned as copies, so the menu does not need
// the MenuChecks object afterwards.
std::function<bool()> testOf(const MenuChecks& c, Check check, const char* step) {
    switch (check) {
    case Check::None: return {};
    // This wrapper is itself never empty: with tutorialHolds unset it answers false.
    case Check::Tutorial: return [f = c.tutorialHolds, s = std::string(step)] { return f && f(s); };
    case Check::LosingEfficiency: return c.isLosingEfficiency;
    case Check::TrainingDecays: return c.trainingDecays;
    case Check::LimitBreakReady: return c.limitBreakReady;
    case Check::TimeSale: return c.timeSale;
    case Check::NewAchievement: return c.newAchievement;
    case Check::Offer: return c.limitedTimeOffer;
    }
    return {};
}

// Calling an empty std::function throws, so a missing test counts as false here.
bool holds(const std::function<bool()>& test) {
    return test && test();
}

// The picture's highlight while pressed, its mask while disabled.
lib::ButtonExParams pictureLooks(const std::shared_ptr<lib::ButtonWithText>& picture) {
    // Held weakly, so the handlers do not keep the picture alive and skip it once it is gone.
    std::weak_ptr<lib::ButtonWithText> weak = picture;
    return {.onViewEvent =
                [weak](lib::ButtonEx&, bool on) {
                    if (auto p = weak.lock()) p->setHighlight(on);
                    return on;
                },
            .onDisabled =
                [weak](lib::ButtonEx&, bool on) {
                    if (auto p = weak.lock()) p->setDisable(on);
                    return on;
                }};
}

// Ids that the map lacks are skipped, so callers may name buttons that this menu does not have. It
// expects pointer values, as in FullFooter's map; Footer stores its buttons by value and loops
// itself.
template <class Map>
void eachButton(Map& buttons, const std::vector<std::string>& ids, void (lib::ButtonEx::*op)()) {
    for (const auto& id : ids)
        if (auto it = buttons.find(id); it != buttons.end()) ((*it->second->button).*op)();
}

// Null when there is no current scene or when it is not a SceneEx; both callers test for that.
lib::SceneEx* currentScreen(lib::GameGlobal& gg) {
    return dynamic_cast<lib::SceneEx*>(gg.engine.scenes().currentScene());
}

} // namespace

// During a transition the press is dropped without a sound. An empty effect becomes slideLeft,
// which the home menu's routes rely on, while the footer's routes name slideRight.
void pressRoute(lib::GameGlobal& gg, const lib::Route& route, const char* sound) {
    if (lib::getIfOnTransition(gg)) return;
    auto& scenes = gg.engine.scenes();
    // A route without a scene is resolved at the press, so it follows whatever scene is the
    // previous one by then.
    const std::string target = route.scene ? *route.scene : scenes.previousSceneName();
    scenes.gotoScene(target,
                     platform::SceneOptions{.effect = route.effect.empty() ? "slideLeft" : route.effect,
                                            .time = kPressMs});
    gg.toolkit.sounds().Play(sound);
}

// False tells the caller that the screen has no back route and the press was not taken.
bool virtualPushBackButton(lib::GameGlobal& gg) {
    auto* screen = currentScreen(gg);
    if (!screen || !screen->BACK) return false;
    // A press while the screens change is dropped; the key still counts as taken.
    if (!lib::getIfOnTransition(gg)) pressRoute(gg, *screen->BACK, "change");
    return true;
}

// HOME is tested only for presence: the target is always scene_home and the route's own scene and
// effect are not read. The slide takes kHomeMs, not the shorter kPressMs of a tapped button.
bool virtualPushHomeButton(lib::GameGlobal& gg) {
    auto* screen = currentScreen(gg);
    if (!screen || !screen->HOME) return false;
    // A second change during a slide would leave the first one half done.
    if (lib::getIfOnTransition(gg)) return true;
    gg.engine.scenes().gotoScene("scene_home",
                                 platform::SceneOptions{.effect = "slideRight", .time = kHomeMs});
    gg.toolkit.sounds().Play("change");
    return true;
}

// ---- the home menu ----

std::shared_ptr<FullFooter> NewFooter_Full(lib::GameGlobal& gg, const MenuChecks& checks) {
    auto& d = gg.engine.display();
    std::shared_ptr<FullFooter> menu(new FullFooter(gg));
    const double V = d.actualContentWidth(), left = d.screenOriginX();
    const double w1 = kContentWidth / 4, h1 = w1 * 0.84375, w2 = kContentWidth / 6;
    // With w1 = 160, h1 is 135 and w2 about 106.7, so row 2 starts at 6 + 135 + 8 = 149 and the
    // menu is about 263.7 high.
    const double row1Top = 6, row2Top = row1Top + h1 + 8, height = row2Top + w2 + 8;
    menu->group = d.newGroup();
    auto backing = d.newRect(menu->group.get(), left, 0, V, height);
    backing->setFillColor({16, 16, 16, 255});
    // Takes touches that land between the buttons, so they do not reach what lies under the menu.
    backing->addTouchListener([](const platform::TouchEvent&) { return true; });

    // The next free column of row 1 and of row 2.
    std::array<int, 2> column{0, 0};
    for (const MenuRow& row : kMenu) {
        const bool first = row.row == 1;
        const double w = first ? w1 : w2, h = first ? h1 : w2;
        const double colW = V / (first ? 4 : 6);
        auto b = std::make_unique<MenuButton>();
        b->buttonInfo = {row.id,
                         row.file,
                         row.txt,
                         std::make_shared<lib::Route>(lib::Route{row.scene, ""}),
                         testOf(checks, row.unlocked, row.step),
                         testOf(checks, row.attention, ""),
                         testOf(checks, row.limited, ""),
                         testOf(checks, row.blink, "")};
        b->picture = lib::ButtonWithText::New(gg, row.file, gg.Localizer.localize(row.txt), w, h,
                                              h * (first ? 0.16 : 0.2), first ? 1 : 2);
        auto route = b->buttonInfo.route;
        b->button = lib::newButtonEx(gg, b->picture->group, pictureLooks(b->picture),
                                     [&gg, route](lib::ButtonEx&) { pressRoute(gg, *route, "menu"); });
        b->button->group->setName(std::string("menu.") + row.id);
        menu->group->insert(b->button->group);
        const int i = column[first ? 0 : 1]++;
        // Centres the button in its column: for V = 720, colW is 180 in row 1, so the centres lie
        // 90, 270, 450 and 630 from the left edge, with gaps of 20 between the 160-wide buttons.
        b->button->group->setPosition(left + (i + 0.5) * colW, (first ? row1Top : row2Top) + h / 2);
        // The map borrows a pointer that buttonIndex owns. It has to be taken before the move
        // below, which empties b but leaves the MenuButton at its address.
        menu->buttons[row.id] = b.get();
        menu->buttonIndex.push_back(std::move(b));
    }
    // Anchors the menu's lower edge to the bottom of the actual screen.
    menu->top_ = d.screenOriginY() + d.actualContentHeight() - height;
    menu->group->setY(menu->top_);
    return menu;
}

void FullFooter::disableButtons(const std::vector<std::string>& ids) {
    eachButton(buttons, ids, &lib::ButtonEx::disable);
}

void FullFooter::enableButtons(const std::vector<std::string>& ids) {
    eachButton(buttons, ids, &lib::ButtonEx::enable);
}

std::vector<std::string> FullFooter::buttonIds() const {
    std::vector<std::string> ids;
    for (const auto& b : buttonIndex)
        ids.push_back(b->buttonInfo.id);
    return ids;
}

lib::ButtonEx* FullFooter::getButton(std::string_view id) {
    auto it = buttons.find(id);
    return it == buttons.end() ? nullptr : it->second->button.get();
}

// Creates or removes a badge only when its state changes, so repeated calls with the same answer
// cost nothing. The slot chooses which badge of the button is meant.
void FullFooter::putBadge(MenuButton& b, std::shared_ptr<platform::Group> MenuButton::*slot, bool on,
                          std::shared_ptr<platform::Group> (*make)(lib::GameGlobal&)) {
    auto& badge = b.*slot;
    if (on && !badge) {
        badge = make(gg_);
        b.button->group->insert(badge);
        // Its top-right corner on the button's: the badges of one button lie on top of each other.
        const auto& base = *b.picture->base;
        const auto box = base.localBox();
        // With base.x() = 0, xMax = 80 and a badge 40 wide, x becomes 40, leaving exactly the
        // badge's width up to the edge.
        badge->setPosition(base.x() + box.xMax - badge->localBox().width(), base.y() + box.yMin);
    } else if (!on && badge) {
        // Empties the slot as it removes the badge, so a later call with on set builds a new one.
        std::exchange(badge, nullptr)->removeSelf();
    }
}

void FullFooter::updateUnlockedState() {
    if (buttonIndex.empty()) return;
    // Runs from 1 to the button count and wraps: with ten buttons, 9 gives 10 and 10 gives 1. A
    // changed condition may therefore take ten calls to show.
    updateTiming = updateTiming % static_cast<int>(buttonIndex.size()) + 1;
    MenuButton& b = *buttonIndex[static_cast<std::size_t>(updateTiming - 1)];
    const ButtonInfo& info = b.buttonInfo;
    if (info.unlocked) putBadge(b, &MenuButton::newBadge, info.unlocked(), pane::unlockedicon::New);
    // The NEW badge wins the shared corner: the warning is removed and its test is not even asked.
    // This needs newBadge to be settled first, by the line above.
    if (b.newBadge)
        putBadge(b, &MenuButton::warningBadge, false, pane::warningicon::New);
    else if (info.attention)
        putBadge(b, &MenuButton::warningBadge, info.attention(), pane::warningicon::New);
    // Independent of the NEW badge, so CUSTOM, which has both tests, can carry the two at once.
    putBadge(b, &MenuButton::offerBadge, holds(info.limited), pane::limitedtimeoffericon::New);
    if (info.blink) b.picture->blink(info.blink());
}

// ---- the footer ----

std::shared_ptr<Footer> NewFooter_1(lib::GameGlobal& gg, lib::SceneEx& scene,
                                    std::optional<std::string> backScene, FooterOptions options) {
    auto& d = gg.engine.display();
    std::shared_ptr<Footer> footer(new Footer(gg));
    footer->group_ = d.newGroup(&scene.view());
    // S is about 71.1 and baseW about 106.7, which puts the centre of BACK about 57.3 from the
    // left edge and HOME as far from the right.
    const double S = kContentWidth / 9, baseW = 1.5 * S;
    const double left = d.screenOriginX(), right = left + d.actualContentWidth();
    struct Spec {
        const char* id;
        const char* file;
        std::optional<std::string> scene;
        double centreX;
        std::shared_ptr<lib::Route> lib::SceneEx::*field;
    };
    const std::array<Spec, 2> specs{
        {{"BACK", "data/ui/back.png", std::move(backScene), left + 4 + baseW / 2, &lib::SceneEx::BACK},
         {"HOME", "data/ui/home.png", "scene_home", right - 4 - baseW / 2, &lib::SceneEx::HOME}}};
    for (const Spec& spec : specs) {
        // A button left out here also leaves the scene's field untouched, so without a route set
        // elsewhere the matching virtual press returns false.
        if (std::find(options.noUse.begin(), options.noUse.end(), spec.id) != options.noUse.end()) continue;
        MenuButton b;
        b.buttonInfo = {spec.id, spec.file, "",
                        std::make_shared<lib::Route>(lib::Route{spec.scene, "slideRight"})};
        b.picture = lib::ButtonWithText::New(gg, spec.file, "", S, S, S / 4, 1, baseW);
        auto route = b.buttonInfo.route;
        b.button = lib::newButtonEx(gg, b.picture->group, options.params,
                                    [&gg, route](lib::ButtonEx&) { pressRoute(gg, *route, "menu"); });
        footer->group_->insert(b.button->group);
        b.button->group->setName(spec.id);
        b.button->group->setPosition(spec.centreX, S / 2);
        // Starts disabled; enableButtons has to be called before it takes taps.
        b.button->disable();
        // The scene, the tap handler and buttonInfo share one Route object, so SetSceneToBack
        // redirects the tap and the virtual back press together.
        scene.*spec.field = route;
        footer->buttons.emplace(spec.id, std::move(b));
    }
    footer->group_->setY(headerBottom(gg));
    scene.footer = footer;
    return footer;
}

// Without a header this is the top of the screen. A header 126 high at y = 0 gives 126.
double headerBottom(const lib::GameGlobal& gg) {
    const auto& header = gg.playerStatsView;
    return header ? header->y() + header->getFrameHeight() : gg.engine.display().screenOriginY();
}

// With no scene given, the previous scene's name is fixed at this call, unlike a route left
// without a scene, which pressRoute resolves at each press. Does nothing when the footer has no
// BACK.
void Footer::SetSceneToBack(const std::optional<std::string>& scene) {
    auto it = buttons.find("BACK");
    if (it == buttons.end()) return;
    it->second.buttonInfo.route->scene = scene ? *scene : gg_.engine.scenes().previousSceneName();
}

void Footer::disableButtons(const std::vector<std::string>& ids) {
    for (const auto& id : ids)
        if (auto it = buttons.find(id); it != buttons.end()) it->second.button->disable();
}

void Footer::enableButtons(const std::vector<std::string>& ids) {
    for (const auto& id : ids)
        if (auto it = buttons.find(id); it != buttons.end()) it->second.button->enable();
}

// Null for an id that the footer was built without.
lib::ButtonEx* Footer::getButton(const std::string& id) {
    auto it = buttons.find(id);
    return it == buttons.end() ? nullptr : it->second.button.get();
}

// ---- the module ----

ShortcutMenuModule::ShortcutMenuModule(lib::GameGlobal& gg,
                                       std::shared_ptr<lib::TimeSaleChecker> saleChecker) {
    // The first checker stays: if one is already set, the one passed in is dropped.
    if (!gg.SaleChecker) gg.SaleChecker = std::move(saleChecker);
    // Tutorial is looked up when the event arrives, so it may be set after this module is made, or
    // be absent.
    trainingFinished_ = gg.engine.events().subscribe("TrainingFinished", [&gg](const nlohmann::json&) {
        if (gg.Tutorial) gg.Tutorial->is("1stTrainingFinished");
    });
}

} // namespace pane
