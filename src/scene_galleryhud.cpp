/*
 * Registers a scene that sets the home menu, the footer, the drink list and a notice button over a
 * gallery backdrop. Creation builds the widgets; each entry turns on the header and the footer
 * buttons and refreshes the menu's badges every frame, and each exit undoes these steps in reverse
 * order.
 */
#include "scene_galleryhud.h"

#include "lib/sceneex.h"
#include "lib/ui.h"
#include "pane/drinkinventory.h"
#include "pane/mainmenu.h"
#include "pane/shortcutmenu.h"

namespace app {

namespace {

class SceneGalleryHud final : public lib::SceneEx {
public:
    SceneGalleryHud(lib::GameGlobal& gg, game::Game& game) : SceneEx(gg), game_(game) {}

    void createScene(const platform::SceneEvent&) override {
        auto& v = view();
        lib::newFullScreenBGImage(gg, &v, "data/ui/gallery/backdrop.png");
        pane::NewFooter_1(gg, *this, "scene_gallery");
        // The menu is made before the drink list and the notice button because both take their
        // height from getBottomY(): the list's lower edge lies 20 above that line and the button's
        // origin 60 above it.
        menu_ = pane::NewFooter_Full(gg, pane::menuChecksOf(gg, game_));
        v.insert(menu_->group);
        drinks_ = pane::newDrinkInventory(gg, pane::drinkCountOf(game_), [this] {
            gg.toolkit.sounds().Play("menu");
            gg.engine.scenes().gotoScene(
                "shop.scene_shop",
                platform::SceneOptions{.effect = "slideLeft", .time = 120, .params = {{"tab", 2}}});
        });
        v.insert(drinks_->group);
        lib::placeBox(*drinks_->group, platform::ReferencePoint::BottomLeft, 20, menu_->getBottomY() - 20);
        auto notice = lib::newGameButton(gg, "Notice", [this](lib::GameButton&) {
            gg.engine.events().dispatch("addNotification",
                                        {{"icon", "Training"}, {"message", "TrainingFinished"}});
        });
        v.insert(notice->group);
        notice->group->setPosition(480, menu_->getBottomY() - 60);
    }

    void enterScene(const platform::SceneEvent&) override {
        if (gg.SetHeaderMode) gg.SetHeaderMode(true);
        footer->enableButtons({"BACK", "HOME"});
        frames_ = gg.engine.onEnterFrame([this](double) { menu_->updateUnlockedState(); });
    }

    void exitScene(const platform::SceneEvent&) override {
        // The frame callback holds a plain this and reads menu_, so it must stop before the scene
        // goes away.
        frames_.cancel();
        footer->disableButtons({"BACK", "HOME"});
        if (gg.SetHeaderMode) gg.SetHeaderMode(false);
    }

    void destroyScene(const platform::SceneEvent&) override {
        // drinks_ is still null if createScene never ran.
        if (drinks_) drinks_->closeSelf();
    }

private:
    game::Game& game_;
    std::shared_ptr<pane::FullFooter> menu_;
    std::shared_ptr<pane::DrinkInventory> drinks_;
    platform::Subscription frames_;
};

} // namespace

void registerGalleryHud(lib::GameGlobal& gg, game::Game& game) {
    // The factory keeps references, so gg and game must outlive the registration.
    gg.engine.scenes().registerScene("scene_galleryhud",
                                     [&gg, &game] { return std::make_unique<SceneGalleryHud>(gg, game); });
}

} // namespace app
