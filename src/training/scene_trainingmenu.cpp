/*
 * Shows the training catalogue and leads to it. createScene builds the title, the strip of values
 * and the tabbed catalogue; each visit then runs willEnterScene to prepare the rows, enterScene to
 * start a refresh on every frame, and exitScene to stop it and release the rows. A tap on a
 * training goes to the StartTraining member, which opens the confirmation.
 */
#include "training/scene_trainingmenu.h"

#include "game/jsonfields.h"
#include "lib/sceneex.h"
#include "lib/ui.h"
#include "pane/shortcutmenu.h"
#include "platform/platform.h"
#include "training/gym.h"
#include "training/physicaldata.h"
#include "training/starttraining.h"
#include "training/trainingtableview.h"

namespace training {

namespace jf = game::jsonfields;

void gotoTrainingMenu(lib::GameGlobal& gg, game::Game& game, nlohmann::json params) {
    // go owns its parameters because it is also handed to the tutorial, which may run it after
    // this function has returned. When is() answers true, the move is left to the tutorial and
    // must not happen here as well.
    auto go = [&gg, params = std::move(params)] {
        gg.engine.scenes().gotoScene(
            kMenuScene, platform::SceneOptions{.effect = "slideLeft", .time = 200, .params = params});
    };
    if (game.Player_GetCurrentTrainingData().trainingID && gg.Tutorial &&
        gg.Tutorial->is("1stChangingTraining", go))
        return;
    go();
}

namespace {

class SceneTrainingMenu final : public lib::SceneEx {
public:
    SceneTrainingMenu(lib::GameGlobal& gg, game::Game& game) : SceneEx(gg), game_(game), start_(gg, game) {}

    void createScene(const platform::SceneEvent&) override {
        auto& d = gg.engine.display();
        pane::NewFooter_1(gg, *this);
        const double footerBottom = footer->group()->contentBounds().yMax;
        // The gym fills the screen below the footer's lower edge: with a screen origin of -40, a
        // height of 1040 and that edge at 60, it gets -40 + 1040 - 60 = 940.
        gym_ = Gym::New(gg, game_, d.screenOriginY() + d.actualContentHeight() - footerBottom);
        gym_->group->setAlpha(0.55);
        gym_->group->setPosition(d.contentCenterX(), footerBottom);
        view().insert(gym_->group);
        auto title =
            lib::newTitleLabel(gg, gg.Localizer.localize("Training"), lib::InfoAction{"scene_trainingmenu"});
        title->group->setY(pane::headerBottom(gg));
        strip_ = PhysicalData::New(gg);
        strip_->group->setY(title->group->contentBounds().yMax);
        catalogue_ = TrainingTableView::New(gg, game_, lib::shownBox(*strip_->group).yMax,
                                            [this](const CatalogueItem& item) { start_.open(item.id); });
        view().insert(catalogue_->group);
        view().insert(strip_->group);
        view().insert(title->group);
        footer->group()->toFront();
    }

    void willEnterScene(const platform::SceneEvent& e) override {
        if (gg.SetHeaderMode) gg.SetHeaderMode(true);
        gym_->update();
        // The tab is chosen before activate(), which ends by selecting the current tab again.
        // Without a filter the tab of the last visit stays.
        if (e.params.is_object()) catalogue_->filterByName(jf::text(e.params, "filter"));
        catalogue_->activate();
        catalogue_->update();
        strip_->update(game_.Player_GetCurrentTrainingData());
    }

    void enterScene(const platform::SceneEvent&) override {
        footer->enableButtons({"BACK", "HOME"});
        if (gg.Tutorial) gg.Tutorial->is("1stTrainingMenuScreen");
        frames_ = gg.engine.onEnterFrame([this](double) {
            strip_->update(game_.Player_GetCurrentTrainingData());
            catalogue_->update();
        });
    }

    void exitScene(const platform::SceneEvent&) override {
        footer->disableButtons({"BACK", "HOME"});
        catalogue_->deactivate();
        // The callback captures this and would otherwise go on refreshing rows that deactivate()
        // has just emptied.
        frames_.cancel();
        if (gg.Tutorial) gg.Tutorial->removeArrow();
    }

    TrainingTableView* catalogue() const { return catalogue_.get(); }

private:
    game::Game& game_;
    StartTraining start_;
    std::shared_ptr<Gym> gym_;
    std::shared_ptr<PhysicalData> strip_;
    std::shared_ptr<TrainingTableView> catalogue_;
    platform::Subscription frames_;
};

} // namespace

TrainingTableView* shownCatalogue(platform::Scene* scene) {
    // The cast gives null for a null scene as well as for another type; catalogue() is itself null
    // until createScene has run.
    auto* menu = dynamic_cast<SceneTrainingMenu*>(scene);
    return menu ? menu->catalogue() : nullptr;
}

void registerSceneTrainingMenu(lib::GameGlobal& gg, game::Game& game) {
    gg.engine.scenes().registerScene(kMenuScene,
                                     [&gg, &game] { return std::make_unique<SceneTrainingMenu>(gg, game); });
}

} // namespace training
