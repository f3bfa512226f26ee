#pragma once

#include "game/game.h"
#include "game/model.h"
#include "lib/gameglobal.h"
#include "profile/opponent.h"

namespace app {

// The widget kit on one screen, for looking at it and for screenshots: registers "scene_gallery" and goes
// there. Under its title bar, tabs show the widgets, the text layout and buttons that open each ready-made
// dialog; the "More" button turns to the pages of the lists, the pickers and the fighter views, which draw
// the model's player fighter when one is given and set up. The back key closes the newest box, or, with none
// open, asks whether to quit.
// With the facade and the opponent cards it also shows the cards and pop-ups that follow fights.
void showGallery(lib::GameGlobal& gg, game::Model* model = nullptr, game::Game* game = nullptr,
                 profile::opponent::OpponentCards* cards = nullptr);

} // namespace app
