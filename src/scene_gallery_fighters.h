#pragma once

#include "game/model.h"
#include "lib/gameglobal.h"
#include "platform/display.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace app {

// What the fighter views of the gallery show: the player's own fighter once there is one, else a sample.
struct GalleryFighter {
    game::AppearanceData look;
    nlohmann::json skills;   // {"self", "bonus", "apprentice"}
    nlohmann::json training; // the physical values' training view
    nlohmann::json gym;      // the gym view
    nlohmann::json fight;    // the fight record
    nlohmann::json record;   // the player record
    bool own = false;
};
GalleryFighter galleryFighter(game::Model* model);

// The gallery's pages of the fighter views: the fighter picture and icons, the stats box, value bars, move
// plates and gloves, the skill graphs and the spare profile boxes. The downloaded character data is read as
// the start-up leaves it, or fetched from the content service first when it is missing.
class GalleryFighterViews {
public:
    using PageMaker = std::function<std::shared_ptr<platform::Group>(const std::string& title)>;

    GalleryFighterViews(lib::GameGlobal& gg, game::Model& model);
    ~GalleryFighterViews();
    GalleryFighterViews(const GalleryFighterViews&) = delete;
    GalleryFighterViews& operator=(const GalleryFighterViews&) = delete;

    // Makes its pages with the gallery's page maker, in order.
    std::vector<std::shared_ptr<platform::Group>> pages(const PageMaker& newPage);

private:
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace app
