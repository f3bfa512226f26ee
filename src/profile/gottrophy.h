#pragma once

// The won-rank-item row of the championship final result: the item, its points and the rank points bar,
// which on request counts the points into the bar and swaps the rank title at every threshold passed.

#include "game/game.h"
#include "game/ranktitle.h"
#include "lib/gameglobal.h"
#include "platform/timers.h"
#include "platform/tweens.h"
#include "profile/fpititle.h"
#include "profile/rankdetail.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace profile {

class GotRankItemRow : public std::enable_shared_from_this<GotRankItemRow> {
public:
    static constexpr double kTickMs = 20, kSwapMs = 100, kSwapScale = 1.2, kTitleSide = 200;

    GotRankItemRow(lib::GameGlobal& gg, game::Game& game) : gg_(gg), game_(game) {}

    std::shared_ptr<platform::Group> group;
    std::int64_t point = 0; // still to count
    std::int64_t delta = 1; // per tick
    std::shared_ptr<platform::Text> pointView;
    std::shared_ptr<RankPointsBar> progressBar;
    std::shared_ptr<platform::Group> fpititleGroup;
    std::shared_ptr<RankTitleView> fpititle;
    platform::TimerHandle timer;
    // The title swaps under way.
    std::vector<platform::TweenHandle> transition;

    // Counts the points in, one step per tick, until none are left.
    void startAnimation();
    // Freezes the row where it is. Removing the row stops it too.
    void stopAnimation();

    std::int64_t counted() const { return counted_; }
    std::int64_t rank() const { return rank_; }

private:
    friend std::shared_ptr<GotRankItemRow> newGotTrophy(lib::GameGlobal&, game::Game&,
                                                        const std::optional<std::string>&, double);
    void tick();
    void swapTitle();
    void showTitle(double fromScale);

    lib::GameGlobal& gg_;
    game::Game& game_;
    std::int64_t base_ = 0; // the player's total when the row was made
    std::int64_t rank_ = 1;
    std::optional<game::RankInfo> rankInfo_, nextRankInfo_;
    std::int64_t counted_ = 0;
};

// The row of one item of that id, width wide, counting from the player's total now: the item must not be
// credited yet. Without an id the row shows a blank item of no points.
std::shared_ptr<GotRankItemRow> newGotTrophy(lib::GameGlobal& gg, game::Game& game,
                                             const std::optional<std::string>& rankItemId, double width);

} // namespace profile
