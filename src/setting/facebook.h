#pragma once

#include "game/player.h"
#include "lib/gameglobal.h"
#include "lib/ui.h"

#include <functional>
#include <memory>

namespace setting::facebook {

inline constexpr const char* kIcon = "data/ui/f_icon.png";

// The connect dialog that screens open while the player is not linked to the social network: its title, the
// network's icon, a description and Login. Login closes the box and then links the player, calling back
// with whether that worked; the close button calls back false.
std::shared_ptr<lib::ModalDialogBox> login(lib::GameGlobal& gg, game::Player& player,
                                           std::function<void(bool ok)> callback);

// Logout unlinks the player and, once that has answered, closes the box and calls back with the answer.
std::shared_ptr<lib::ModalDialogBox> logout(lib::GameGlobal& gg, game::Player& player,
                                            std::function<void(bool ok)> callback);

} // namespace setting::facebook
