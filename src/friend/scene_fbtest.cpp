/*
 * A scene that hosts the friend ranking below a title and a logout button. The fixed parts are
 * made in createScene, whereas the ranking is made anew on each entry and removed on exit, so its
 * requests start again with each visit. While the scene is shown, a frame subscription drives the
 * ranking's countdown.
 */
#include "friend/scene_fbtest.h"

#include "lib/sceneex.h"
#include "lib/ui.h"
#include "pane/shortcutmenu.h"
#include "platform/platform.h"

namespace friends {

namespace {

// Used twice in the vertical layout: between title and logout button, and between that button and
// the ranking.
constexpr double kGap = 10;

class SceneFbTest final : public lib::SceneEx {
public:
    SceneFbTest(lib::GameGlobal& gg, game::Game& game, FriendListView::OpenCard open)
        : SceneEx(gg), game_(game), open_(std::move(open)) {}

    // The order follows the layout: the logout button is placed by the title's bounds, so the
    // title must have its y first.
    void createScene(const platform::SceneEvent&) override {
        auto& d = gg.engine.display();
        if (auto bg = gg.assets.background("scene_fbtest")) lib::newFullScreenBGImage(gg, &view(), *bg);
        title_ = lib::newTitleLabel(gg, "FB Friends");
        view().insert(title_->group);
        title_->group->setY(pane::headerBottom(gg));
        logout_ = lib::newGameButton(gg, "LOGOUT", [this](lib::GameButton&) { game_.FB_Logout(); });
        view().insert(logout_->group);
        // Under the title bar, where the footer's BACK (beside the title) leaves it clear.
        lib::placeBox(*logout_->group, platform::ReferencePoint::TopCenter, d.screenOriginX() + 120,
                      title_->group->contentBounds().yMax + kGap);
        // The way back: the debug menu this scene is opened from.
        pane::NewFooter_1(gg, *this, "setting.scene_debugmenu");
    }

    void willEnterScene(const platform::SceneEvent&) override {
        if (gg.SetHeaderMode) gg.SetHeaderMode(true);
        // Needs logout_ from createScene, since the ranking's panel starts 10 below that button.
        view_ = FriendListView::New(gg, game_, logout_->group->contentBounds().yMax + kGap, open_);
        view().insert(view_->group);
        // The ranking was inserted after the button and the footer, so both are raised again to
        // stay visible and touchable.
        logout_->group->toFront();
        if (footer) footer->group()->toFront();
        // The handler captures this, so the subscription has to be cancelled on exit.
        frames_ = gg.engine.onEnterFrame([this](double) {
            if (view_) view_->enterFrame();
        });
    }

    void enterScene(const platform::SceneEvent&) override {
        // BACK works only between here and exitScene, not during the transitions.
        footer->enableButtons({"BACK"});
        gg.engine.scenes().purgeScene("battle.scene_battle4");
    }

    void exitScene(const platform::SceneEvent&) override {
        footer->disableButtons({"BACK"});
        // The frame handler is stopped before the view goes. remove() has to come before the
        // reset, because it is what takes the group off the scene and cleans up the list.
        frames_.cancel();
        if (view_) view_->remove();
        view_.reset();
    }

private:
    game::Game& game_;
    FriendListView::OpenCard open_;
    std::shared_ptr<lib::TitleLabel> title_;
    std::shared_ptr<lib::GameButton> logout_;
    std::shared_ptr<FriendListView> view_;
    platform::Subscription frames_;
};

} // namespace

// The factory keeps gg and game by reference, so both must outlive the registration; openCard is
// copied into each scene made.
void registerSceneFbTest(lib::GameGlobal& gg, game::Game& game, FriendListView::OpenCard openCard) {
    gg.engine.scenes().registerScene(
        kFbTestScene, [&gg, &game, openCard] { return std::make_unique<SceneFbTest>(gg, game, openCard); });
}

} // namespace friends
