/*
 * Puts the trophy view into a framed screen and ties its refreshing to entering and leaving the
 * scene. createScene builds the parts once, and enterScene and exitScene switch the footer buttons
 * and the view on and off as a pair.
 */
#include "achievements/scene_achievements.h"

namespace achievements {

void SceneAchievements::createScene(const platform::SceneEvent&) {
    frame_ = newScreenFrame(gg, *this, "scene_achievements", "Challenges");
    // The list starts at the frame's bottom edge, so the frame has to be laid out first.
    trophies_ = TrophyTableView::New(gg, game_, frame_.bottom);
    view().insert(trophies_->group);
    // The trophies were inserted last and would otherwise draw over the title and the footer.
    frame_.title->group->toFront();
    frame_.footer->group()->toFront();
}

void SceneAchievements::enterScene(const platform::SceneEvent&) {
    // Opened straight from outside the hub the header may still be off.
    if (gg.SetHeaderMode) gg.SetHeaderMode(true);
    frame_.footer->enableButtons({"BACK", "HOME"});
    trophies_->activate();
    if (gg.Tutorial) gg.Tutorial->is("1stChallengeScreen");
}

void SceneAchievements::exitScene(const platform::SceneEvent&) {
    frame_.footer->disableButtons({"BACK", "HOME"});
    trophies_->deactivate();
}

void registerScene(lib::GameGlobal& gg, game::Game& game) {
    // The factory captures both by reference, so they have to outlive the registration.
    gg.engine.scenes().registerScene(kSceneName,
                                     [&gg, &game] { return std::make_unique<SceneAchievements>(gg, game); });
}

} // namespace achievements
