#pragma once

#include "achievements/screenparts.h"
#include "achievements/trophytableview.h"
#include "game/game.h"
#include "lib/gameglobal.h"
#include "lib/sceneex.h"

#include <memory>

namespace achievements {

inline constexpr const char* kSceneName = "achievements.scene_achievements";

// The Challenges screen: the trophy view under the title bar; the view refreshes while the screen is
// entered.
class SceneAchievements final : public lib::SceneEx {
public:
    SceneAchievements(lib::GameGlobal& gg, game::Game& game) : SceneEx(gg), game_(game) {}

    void createScene(const platform::SceneEvent&) override;
    void enterScene(const platform::SceneEvent&) override;
    void exitScene(const platform::SceneEvent&) override;

    TrophyTableView& trophies() { return *trophies_; }

private:
    game::Game& game_;
    ScreenFrame frame_;
    std::shared_ptr<TrophyTableView> trophies_;
};

// Registers the screen under its name; the home menu's CHALLENGE button goes there.
void registerScene(lib::GameGlobal& gg, game::Game& game);

} // namespace achievements
