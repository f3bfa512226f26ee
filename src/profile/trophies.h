#pragma once

// The trophy strip: the player's received trophies, most valuable first, in a row; a tap opens the medal
// shelf.

#include "lib/gameglobal.h"

#include <memory>
#include <nlohmann/json.hpp>

namespace profile::trophies {

// At most maxCount icons (one when it is below 2), each 100 wide; none when the record has no trophy set or
// nothing in it is received.
std::shared_ptr<platform::Group> New(lib::GameGlobal& gg, const nlohmann::json& player, int maxCount);

} // namespace profile::trophies
