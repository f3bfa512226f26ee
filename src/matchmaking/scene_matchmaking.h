#pragma once

#include "game/game.h"
#include "lib/gameglobal.h"
#include "matchmaking/checkin.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace matchmaking {

// Opens the opponent dialog of a tapped card (fighter, type, the fighter's reward), zooming out of the
// point given, in content coordinates.
using OpenOpponentDialog =
    std::function<void(const nlohmann::json& fighter, const std::string& type, const nlohmann::json& rewards,
                       std::optional<platform::Point> centre)>;

// Registers "matchmaking.scene_matchmaking": the street fight's (or a championship's) opponents in tabs,
// each tab's list kept while the player moves between tabs and back from a fight.
void registerSceneMatchmaking(lib::GameGlobal& gg, game::Game& game, BattleCheckIn& checkIn,
                              OpenOpponentDialog openDialog);

} // namespace matchmaking
