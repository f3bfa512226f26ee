#pragma once

#include "game/game.h"
#include "lib/gameglobal.h"
#include "platform/display.h"

#include <memory>
#include <string>

namespace training {

// The still gym picture behind the training screens, on the player's gym level. It keeps the shared panning
// backdrop of the home hub on the same picture.
class Gym {
public:
    // Updated once; the height offered does not change the picture, which spans the screen's height.
    static std::shared_ptr<Gym> New(lib::GameGlobal& gg, game::Game& game, double height);
    Gym(lib::GameGlobal& gg, game::Game& game) : gg_(gg), game_(game) {}

    // Referenced by its top centre.
    std::shared_ptr<platform::Group> group;
    std::shared_ptr<platform::Image> picture;

    // Rebuilds the picture and the shared backdrop when the gym level shows another picture.
    void update();
    double getBarHeight() const { return 0; }
    const std::string& imageShown() const { return shown_; }

private:
    lib::GameGlobal& gg_;
    game::Game& game_;
    std::string shown_;
};

} // namespace training
