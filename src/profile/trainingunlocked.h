#pragma once

// The "You unlocked" pop-up of a training: its name, the values it raises and the training menu's button.

#include "game/game.h"
#include "lib/gameglobal.h"
#include "platform/display.h"

#include <functional>
#include <memory>
#include <string>

namespace profile::trainingunlocked {

// The card of the id, under the heading that the pop-up adds.
std::shared_ptr<platform::Group> card(lib::GameGlobal& gg, game::Game& game, const std::string& id);

// Celebrates the id, shows its card, then does the same for every id left in its queue; then onDone.
void open(lib::GameGlobal& gg, game::Game& game, const std::string& id, std::function<void()> onDone = {});

} // namespace profile::trainingunlocked
