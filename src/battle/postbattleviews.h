#pragma once

#include "battle/postbattleflow.h"

namespace pane {
struct PopUpModules;
}
namespace profile::opponent {
class OpponentCards;
}

namespace battle {

// The views of the fighter screens that the post-battle flow opens in the game: the opponent card with the
// recruit buttons, the tips dialog, the reward box, the unlock pop-ups and the header's level-up effect.
PostBattleViews gameViews(lib::GameGlobal& gg, game::Game& game, profile::opponent::OpponentCards& cards,
                          pane::PopUpModules& popUps);

} // namespace battle
