#pragma once

#include "game/game.h"
#include "lib/gameglobal.h"

#include <functional>
#include <string>
#include <string_view>

namespace app {

// What the home route does on entry: leave one menu button (besides OPTION) on and point at it, or open the
// review prompt, or leave everything on.
enum class HomeAction {
    None,
    Welcome, // the welcome dialog, then quest-only
    QuestOnly,
    BattleOnly,
    TrainingOnly,
    StrictTrainingOnly,
    ChallengeOnly,
    Review
};

// The route's questions, so that it runs on any tutorial state. fire(step, action) fires the step with
// apply(action) as its continuation and answers whether it fired; a tested step applies its action at once.
struct HomeRouteChecks {
    std::function<void(HomeAction)> apply;
    std::function<bool(std::string_view step, HomeAction continuation)> fire;
    std::function<bool(std::string_view step)> holds;
    std::function<bool()> trophy14Receivable;
    std::function<bool()> timeToReview;
    // When "4thHomeScreen" fires: the screen stops listening to finished trainings for this visit.
    std::function<void()> onFourthHomeScreen;
};

// Takes the first step of the route that applies, in its fixed order, and answers its action; None when no
// step applies.
HomeAction homeRoute(const HomeRouteChecks& checks);

// Registers "scene_home", the home hub: the gym, the fighter, the stats box, the skill graph, the rank title
// (a tap opens the rank detail), the drink list and the home menu under the header; on entry the home route,
// the award redemption and "onHomeSceneEntered".
void registerHome(lib::GameGlobal& gg, game::Game& game, game::Model& model);

} // namespace app
