#pragma once

// The "You unlocked" pop-up of a screen of the home menu: its menu button and the home button.

#include "game/game.h"
#include "lib/gameglobal.h"
#include "platform/display.h"

#include <functional>
#include <memory>
#include <string>

namespace profile::modeunlocked {

// The row of the mode table (data/achievements/modeClient) of that id; null when it has none.
const nlohmann::json& modeRow(game::Game& game, const std::string& id);

// The card of the id, under the heading that the pop-up adds.
std::shared_ptr<platform::Group> card(lib::GameGlobal& gg, game::Game& game, const std::string& id);

// Celebrates the id, shows its card, then does the same for every id left in its queue; then onDone.
void open(lib::GameGlobal& gg, game::Game& game, const std::string& id, std::function<void()> onDone = {});

} // namespace profile::modeunlocked
