#pragma once

#include "game/model.h"
#include "lib/gameglobal.h"

#include <functional>
#include <memory>
#include <string>

namespace app {

// The gallery's page of the progress views that no screen of the gallery opens: the tips dialog of each kind
// of tip, and the trophy strip with its medal shelf (the player's trophies when any is received, else a
// sample).
std::shared_ptr<platform::Group>
galleryTipsPage(lib::GameGlobal& gg, game::Model* model,
                const std::function<std::shared_ptr<platform::Group>(const std::string&)>& newPage);

} // namespace app
