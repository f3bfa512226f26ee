#pragma once

#include "game/game.h"
#include "lib/gameglobal.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace friends {

// The upkeep left after dismissing the apprentice: only an active apprentice's upkeep is part of the
// current expenditure, so only that one is taken off.
std::int64_t upkeepAfterRemoval(std::int64_t expenditure, const nlohmann::json& apprentice, bool active);

// The removal confirmation: what dismissing the apprentice costs and gains. OK closes the box and then
// runs onOK; the close button and the back key change nothing.
void open(lib::GameGlobal& gg, game::Game& game, const std::string& message, const nlohmann::json& chrInfo,
          std::function<void()> onOK);

} // namespace friends
