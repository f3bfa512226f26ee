#pragma once

#include "lib/gameglobal.h"

#include <nlohmann/json.hpp>

namespace game {
class Game;
}
namespace profile::opponent {
class OpponentCards;
}

namespace conference::randomencounter {

// The demo's encounter: "A new challenger" over a blocker of the whole screen, then the opponent's card with
// its one button "Fight", which checks in as a random encounter and starts the fight (no skip button); the
// fight's close leads to the end screen. Short of battle points, the tutorial's gift or the spirit drink bar
// comes first, then Fight is tried again.
void New(lib::GameGlobal& gg, game::Game& game, profile::opponent::OpponentCards& cards,
         const nlohmann::json& opponent);

} // namespace conference::randomencounter
