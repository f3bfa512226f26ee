#pragma once

#include "game/game.h"
#include "lib/gameglobal.h"
#include "platform/display.h"
#include "profile/opponent.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace app {

// The gallery's page of the cards and pop-ups that follow fights and promotions, until the screens that open
// them exist: the opponent card in two modes, the rank title with its ladder, the rank detail, a won rank
// item counting in, the promotion, the five unlock pop-ups in a chain and the received list.
class GalleryProgressViews {
public:
    using PageMaker = std::function<std::shared_ptr<platform::Group>(const std::string& title)>;

    GalleryProgressViews(lib::GameGlobal& gg, game::Game& game, profile::opponent::OpponentCards& cards);
    ~GalleryProgressViews();
    GalleryProgressViews(const GalleryProgressViews&) = delete;
    GalleryProgressViews& operator=(const GalleryProgressViews&) = delete;

    std::vector<std::shared_ptr<platform::Group>> pages(const PageMaker& newPage);

private:
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace app
