/*
 * Puts together a title frame, a band with the player's flag and name, and two tabs of which one
 * at a time is shown and active. createScene stacks the parts downward from the frame's bottom but
 * starts neither tab. willEnterScene redraws the band and starts the current tab through
 * switchTab; exitScene stops both. current_ survives the exit, so coming back to the same scene
 * object opens the tab that was left.
 */
#include "statistics/scene_statistics.h"

namespace statistics {

using platform::ReferencePoint;

// Draws only the coloured background; flag and name are missing until update is called.
PlayerBand::PlayerBand(lib::GameGlobal& gg, game::Game& game) : gg_(gg), game_(game) {
    auto& d = gg.engine.display();
    group = d.newGroup();
    auto band = lib::newRectWithGradient2V(gg, 0, 0, d.actualContentWidth(), kHeight, {80, 80, 30, 220},
                                           {160, 160, 60, 200}, 0.82);
    group->insert(band);
    lib::placeBox(*band, ReferencePoint::TopLeft, d.screenOriginX(), 0);
}

void PlayerBand::update() {
    auto& d = gg_.engine.display();
    // Flag and name share one group, so removing it clears both before they are drawn again.
    if (who_) who_->removeSelf();
    who_ = d.newGroup(group.get());
    const auto stats = game_.Player_GetPlayerMainStats();
    double x = 0;
    if (auto nationality = stats.find("nationality"); nationality != stats.end() && nationality->is_string())
        if (auto flag = d.newImage(who_.get(), "data/ui/flag/" + nationality->get<std::string>() + ".png")) {
            // The smaller ratio fits the flag into 50 by 32 without distorting it: 100 by 80 gets
            // min(0.5, 0.4) = 0.4 and becomes 40 by 32.
            flag->setScale(std::min(50 / flag->width(), 32 / flag->height()));
            lib::placeBox(*flag, ReferencePoint::CenterLeft, 0, 0);
            // The name starts at 50 however narrow the scaled flag is, and at 0 when there is no
            // flag.
            x = 50;
        }
    name = d.newEmbossedText(who_.get(), {.text = stats.value("name", std::string()), .fontSize = 40});
    if (gg_.isAccountLocked()) name->setTextColor(kLockedName);
    lib::placeBox(*name, ReferencePoint::CenterLeft, x, 0);
    const auto box = who_->contentBounds();
    // Centres flag and name as one. The new group still stands at x 0, so contents reaching from 0
    // to 250 have their middle at 125 and the group moves to 125 left of the screen's centre.
    who_->setPosition(d.contentCenterX() - box.center().x, kHeight / 2);
}

void SceneStatistics::createScene(const platform::SceneEvent&) {
    auto& d = gg.engine.display();
    frame_ = achievements::newScreenFrame(gg, *this, "scene_statistics", "Statistics");
    myselfView = std::make_unique<PlayerBand>(gg, game_);
    view().insert(myselfView->group);
    myselfView->group->setY(frame_.bottom);
    std::vector<lib::TabItem> items;
    // The order fixes the numbers switchTab works with: History is 1, Skills is 2.
    for (const char* name : {"History", "Skills"})
        items.push_back({d.newText(
            nullptr,
            {.text = gg.Localizer.localize(name), .font = platform::kSystemFontBold, .fontSize = 30})});
    tab_ = lib::newTabBar(gg, std::move(items), 1, [this](int index, lib::ButtonEx&) -> std::optional<bool> {
        switchTab(index);
        return false;
    });
    const double tabTop = frame_.bottom + PlayerBand::kHeight;
    tab_->group->setY(tabTop);
    // The lists begin under the tab bar, whose height is measured, so the bar has to be built
    // before them.
    const double top = tabTop + tab_->group->contentBounds().height();
    history_ = HistoryTab::New(gg, game_, top);
    skills_ = achievements::MoveTableView::New(gg, game_, top);
    view().insert(history_->group);
    view().insert(skills_->group);
    // Inserted after both lists so that it lies over them; the title is then raised above
    // everything.
    view().insert(tab_->group);
    frame_.title->group->toFront();
    current_ = 1;
}

void SceneStatistics::willEnterScene(const platform::SceneEvent&) {
    myselfView->update();
    if (gg.Tutorial) gg.Tutorial->is("1stStatisticsScreen");
    // Needed on every entry, since exitScene has stopped both tabs.
    switchTab(current_);
    frame_.footer->group()->toFront();
}

void SceneStatistics::enterScene(const platform::SceneEvent&) {
    // Opened straight from outside the hub the header may still be off.
    if (gg.SetHeaderMode) gg.SetHeaderMode(true);
    frame_.footer->enableButtons({"BACK", "HOME"});
}

void SceneStatistics::exitScene(const platform::SceneEvent&) {
    frame_.footer->disableButtons({"BACK", "HOME"});
    history_->deactivate();
    skills_->deactivate();
}

// Stops both tabs before starting one, even if index is already current: choosing History again
// reads its figures anew and leaves a single timer running. An index other than 1 shows Skills.
void SceneStatistics::switchTab(int index) {
    history_->group->setVisible(false);
    skills_->group->setVisible(false);
    history_->deactivate();
    skills_->deactivate();
    current_ = index;
    tab_->SetActiveItem(index);
    if (index == 1) {
        history_->group->setVisible(true);
        history_->activate();
    } else {
        skills_->group->setVisible(true);
        skills_->activate();
    }
}

void registerScene(lib::GameGlobal& gg, game::Game& game) {
    // The factory keeps references, so gg and game must outlive the registration.
    gg.engine.scenes().registerScene(kSceneName,
                                     [&gg, &game] { return std::make_unique<SceneStatistics>(gg, game); });
}

} // namespace statistics
