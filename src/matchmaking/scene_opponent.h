#pragma once

// The simulator's debug list of the quest fighters, each fought at once from its card.

#include "game/game.h"
#include "lib/gameglobal.h"
#include "matchmaking/matchmaking.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

namespace matchmaking {

inline constexpr const char* kOpponentListScene = "matchmaking.scene_opponent";

// Opens the opponent dialog for the fighter with exactly these buttons.
using OpenWithButtons = std::function<void(const nlohmann::json& fighter, std::vector<ButtonInfo> buttons)>;

// The NPCs of the model's list, lowest level first (equal levels keep the list's order).
std::vector<nlohmann::json> sortedNpcs(const nlohmann::json& npcs);

void registerSceneOpponent(lib::GameGlobal& gg, game::Game& game, OpenWithButtons open);

} // namespace matchmaking
