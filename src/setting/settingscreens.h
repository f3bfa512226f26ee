#pragma once

#include "setting/sidescreen.h"

namespace setting {

// The side screens of the option menu, registered with the scene manager for the life of the app, and the
// heads-up display they use.
class SettingScreens {
public:
    SettingScreens(lib::GameGlobal& gg, game::Game& game);
    SettingScreens(const SettingScreens&) = delete;
    SettingScreens& operator=(const SettingScreens&) = delete;

    HudStandIn& hud() { return hud_; }

private:
    HudStandIn hud_;
};

} // namespace setting
