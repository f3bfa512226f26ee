#pragma once

#include "achievements/movetableview.h"
#include "achievements/screenparts.h"
#include "game/game.h"
#include "lib/gameglobal.h"
#include "lib/sceneex.h"
#include "statistics/historytab.h"

#include <memory>

namespace statistics {

inline constexpr const char* kSceneName = "statistics.scene_statistics";

// The band with the player's flag and name, under the title.
class PlayerBand {
public:
    static constexpr double kHeight = 50;
    static constexpr platform::Color kLockedName{200, 64, 200, 255};

    PlayerBand(lib::GameGlobal& gg, game::Game& game);
    // Draws the flag and the name again.
    void update();

    std::shared_ptr<platform::Group> group;
    std::shared_ptr<platform::Text> name;

private:
    lib::GameGlobal& gg_;
    game::Game& game_;
    std::shared_ptr<platform::Group> who_;
};

// The Statistics screen: the player band, and the History and Skills tabs under it.
class SceneStatistics final : public lib::SceneEx {
public:
    SceneStatistics(lib::GameGlobal& gg, game::Game& game) : SceneEx(gg), game_(game) {}

    void createScene(const platform::SceneEvent&) override;
    void willEnterScene(const platform::SceneEvent&) override;
    void enterScene(const platform::SceneEvent&) override;
    void exitScene(const platform::SceneEvent&) override;

    std::unique_ptr<PlayerBand> myselfView;
    HistoryTab& history() { return *history_; }
    achievements::MoveTableView& skills() { return *skills_; }
    lib::TabBar& tabBar() { return *tab_; }
    int currentTab() const { return current_; }

private:
    void switchTab(int index);

    game::Game& game_;
    achievements::ScreenFrame frame_;
    std::shared_ptr<lib::TabBar> tab_;
    std::shared_ptr<HistoryTab> history_;
    std::shared_ptr<achievements::MoveTableView> skills_;
    int current_ = 1;
};

// Registers the screen under its name; the home hub's fighter picture goes there.
void registerScene(lib::GameGlobal& gg, game::Game& game);

} // namespace statistics
