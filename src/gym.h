#pragma once

#include "lib/gameglobal.h"
#include "platform/handle.h"

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace game {
class Game;
}

namespace app {

// The pan of the gym picture at a time, in picture pixels from its left edge: quarter-pixel steps from 0 to
// maxOffset and back ("bounce"), one pass every passMs.
double gymPanOffset(double maxOffset, double elapsedMs, double passMs = 30000);

// The gym backdrop (GameGlobal's TheGym): the player's gym picture, panning slowly, or one still half of it.
// One object for the whole app, attached to one screen at a time and parked, hidden, in between.
class Gym {
public:
    static constexpr const char* kFolder = "data/image/background/gym/";

    explicit Gym(lib::GameGlobal& gg);
    ~Gym();

    std::shared_ptr<platform::Group> group;
    std::string imageFile;

    // The picture of that file name in the gym folder, both strips rebuilt and hidden.
    void update(const std::string& fileName);
    // "bg" pans; "leftHalf" and "rightHalf" show the window that ends or starts at the picture's middle.
    void play(const std::string& name);
    void attachTo(platform::Group& parent);
    void detachFrom(platform::Group& parent);

    // The window's left edge in picture pixels, for tests.
    std::optional<double> windowLeft() const;
    // The hidden group on the stage where the backdrop waits between screens.
    const platform::Group& parking() const { return *holder_; }

private:
    void showPan(bool on);
    void showStill(const std::string& name);
    void tick();

    lib::GameGlobal& gg_;
    std::shared_ptr<platform::Group> holder_;
    std::shared_ptr<platform::Image> strip_;
    double pictureW_ = 0, pictureH_ = 0, windowW_ = 0;
    bool panning_ = false;
    double panStartMs_ = 0;
    platform::Subscription frames_;
};

// The picture of a gym at a level in the client gym table, as a file name of the gym folder; none without
// one.
std::optional<std::string> gymPicture(const nlohmann::json& gymClient, const std::string& gymId,
                                      std::int64_t level);

// The shared backdrop: made on the player's gym picture, as the home hub makes it, when no screen has made it
// yet (a returning player can reach the gym's screens before the home hub).
Gym& theGym(lib::GameGlobal& gg, game::Game& game);

} // namespace app
