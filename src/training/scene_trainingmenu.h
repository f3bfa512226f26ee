#pragma once

#include "game/game.h"
#include "lib/gameglobal.h"
#include "platform/scenemanager.h"
#include "training/trainingtableview.h"

#include <nlohmann/json.hpp>

namespace training {

inline constexpr const char* kMenuScene = "training.scene_trainingmenu";

// To the catalogue, sliding left; while a training runs, after the tutorial step "1stChangingTraining".
void gotoTrainingMenu(lib::GameGlobal& gg, game::Game& game, nlohmann::json params);

// The catalogue of a catalogue screen; none for any other scene.
TrainingTableView* shownCatalogue(platform::Scene* scene);

// Registers "training.scene_trainingmenu": the four values, the tabs of trainings by value and the start
// dialog of the training tapped.
void registerSceneTrainingMenu(lib::GameGlobal& gg, game::Game& game);

} // namespace training
