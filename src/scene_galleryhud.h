#pragma once

#include "game/game.h"
#include "lib/gameglobal.h"

namespace app {

// The heads-up display on a sub-screen of the widget gallery, until the home hub holds it: registers
// "scene_galleryhud", where the header shows the player's figures, the footer leads back to the gallery,
// the home menu refreshes its badges from the model, the drink list counts the player's drinks and a button
// queues a notice for the banner.
void registerGalleryHud(lib::GameGlobal& gg, game::Game& game);

} // namespace app
