#pragma once

#include "platform/handle.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

namespace lib {
class GameGlobal;
}

namespace pane {

// The level-up pop-up as the screens use it once their own flow is done.
class LevelUpEffect {
public:
    virtual ~LevelUpEffect() = default;
    // Level-ups wait to be shown.
    virtual bool isLevelUp() const = 0;
    // Plays the waiting level-ups, then runs onDone.
    virtual void onLevelUp(std::function<void()> onDone) = 0;
};

// A pop-up that waits for its app-wide event from the moment it is loaded, for the life of the app.
class PopUpModule {
public:
    virtual ~PopUpModule() = default;
};

// The three pop-up modules that the HUD loads: level-up ("game_level_up"), login bonus
// ("game_login_bonus") and championship prizes ("game_chapionship_prizes").
struct PopUpModules {
    std::unique_ptr<LevelUpEffect> level_upEffect;
    std::unique_ptr<PopUpModule> login_bonus;
    std::unique_ptr<PopUpModule> championship_prize;
};

// Until the pop-ups themselves exist: the level-up module keeps the level-ups it hears and lets them go
// on onLevelUp; the other two hear their events and say so on the console.
PopUpModules loadPopUpStandIns(lib::GameGlobal& gg);

} // namespace pane
