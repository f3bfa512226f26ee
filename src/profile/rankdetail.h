#pragma once

// The rank detail dialog, opened from the home hub's rank title: the player's title (tap it for the ladder
// of the neighbouring ranks), the points bar towards the next rank and the rank items the player owns.

#include "game/game.h"
#include "game/ranktitle.h"
#include "lib/gameglobal.h"
#include "lib/ui.h"
#include "profile/fpititle.h"
#include "profile/fpititlelist.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace profile {

// The points bar: a frame, one or two fills and "points/next threshold". Its origin is the bar's centre.
class RankPointsBar {
public:
    static constexpr const char* kFrame = "data/ui/UI_template/player_name_box.png";
    static constexpr double kWidth = 400, kHeight = 60;
    static constexpr platform::Color kTotalColor{50, 160, 50, 255};
    static constexpr platform::Color kGainedColor{160, 160, 0, 255};

    // withGained adds the fill of the points being counted in, behind the total's.
    RankPointsBar(lib::GameGlobal& gg, bool withGained);

    std::shared_ptr<platform::Group> group;
    std::shared_ptr<platform::Group> frame;
    std::shared_ptr<platform::Rect> gainedFill; // none without withGained
    std::shared_ptr<platform::Rect> totalFill;
    std::shared_ptr<platform::Text> text;

    // The bar for total + gained points against the threshold of the next rank, or against total at the
    // last rank. The rank reached is not read.
    void update(std::int64_t total, std::int64_t gained, const std::optional<game::RankInfo>& rankInfo,
                const std::optional<game::RankInfo>& nextRankInfo);

private:
    void setRatio(platform::Rect& fill, double ratio);
    lib::GameGlobal& gg_;
};

namespace rankdetail {

struct Options {
    std::optional<double> cx, cy; // the point the dialog zooms out of and back into
};

// The rank item row, 460 wide: its picture, name, points and the count owned, on the ranking plate.
std::shared_ptr<platform::Group> rankItemRow(lib::GameGlobal& gg, game::Game& game, const std::string& id);

class RankDetail {
public:
    std::shared_ptr<lib::ModalDialogBox> box;
    std::shared_ptr<RankTitleView> title;
    std::shared_ptr<RankPointsBar> bar;
    std::shared_ptr<lib::ListView> list;
    // The ladder while it is up.
    std::weak_ptr<RankTitleLadder> ladder;
};

// Builds the dialog once; it does not refresh while open.
std::shared_ptr<RankDetail> open(lib::GameGlobal& gg, game::Game& game, Options options = {});

} // namespace rankdetail

} // namespace profile
