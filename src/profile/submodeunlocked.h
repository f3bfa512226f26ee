#pragma once

// The "You unlocked" pop-up of a battle sub-mode: its picture and name, and the battle menu's button.

#include "game/game.h"
#include "lib/gameglobal.h"
#include "platform/display.h"

#include <functional>
#include <memory>
#include <string>

namespace profile::submodeunlocked {

// The card of the id, under the heading that the pop-up adds.
std::shared_ptr<platform::Group> card(lib::GameGlobal& gg, game::Game& game, const std::string& id);

// Celebrates the id, shows its card, then does the same for every id left in its queue; then onDone.
void open(lib::GameGlobal& gg, game::Game& game, const std::string& id, std::function<void()> onDone = {});

} // namespace profile::submodeunlocked
