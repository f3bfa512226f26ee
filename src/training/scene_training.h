#pragma once

#include "game/game.h"
#include "game/player.h"
#include "lib/gameglobal.h"
#include "platform/scenemanager.h"
#include "training/physicaldatadetail.h"

#include <cstdint>
#include <string>

namespace training {

inline constexpr const char* kScene = "training.scene_training";

// Registers "training.scene_training": the running training, the four value bars with their bonus taps and
// limit breaks, the way to the catalogue and to sparring, and the steps of the training tutorial.
// The panel of a training screen while it is shown; none for any other scene.
PhysicalDataDetail* shownPanel(platform::Scene* scene);

void registerSceneTraining(lib::GameGlobal& gg, game::Game& game, game::Player& player);

} // namespace training
