/*
 * Builds the row that shows a won rank item and counts its points into the player's rank bar.
 * newGotTrophy fixes the starting total and rank and stacks picture, points, bar and title from
 * top to bottom; nothing moves until startAnimation sets a repeating timer. Each tick moves points
 * from point to counted_, looks the rank up again from base_ + counted_ and swaps the title when
 * it differs. The player's stored total is only read, at creation, so crediting the item is left
 * to others.
 */
#include "profile/gottrophy.h"

#include "game/jsonfields.h"
#include "lib/ui.h"
#include "lib/util.h"
#include "profile/viewfit.h"

#include <algorithm>
#include <cmath>

namespace profile {

using platform::ReferencePoint;
namespace jf = game::jsonfields;

std::shared_ptr<GotRankItemRow> newGotTrophy(lib::GameGlobal& gg, game::Game& game,
                                             const std::optional<std::string>& rankItemId, double width) {
    auto& d = gg.engine.display();
    auto row = std::make_shared<GotRankItemRow>(gg, game);
    row->group = d.newGroup();
    row->group->attach(row);
    // A timer of a row that is gone would go on firing.
    std::weak_ptr<GotRankItemRow> weak = row;
    row->group->onRemoved([weak] {
        if (auto row = weak.lock()) row->stopAnimation();
    });
    row->point = rankItemId ? game.Player_GetRankItemPoint(*rankItemId).value_or(0) : 0;
    // The count takes about 5 * sqrt(point) ticks, so larger wins run longer but not in
    // proportion: 100 points go 2 at a time in 50 ticks, 10,000 go 20 at a time in 500. The
    // minimum of 1 matters for a row of no points, where the root gives 0.
    row->delta = std::max<std::int64_t>(1, jf::ceilToInt(0.2 * std::sqrt(static_cast<double>(row->point))));
    row->base_ = game.Player_GetTotalRankItemPoint();
    row->rank_ = game.RankTitle_GetRankFromPoint(row->base_);
    row->rankInfo_ = game.RankTitle_GetRankInfo(row->rank_);
    row->nextRankInfo_ = game.RankTitle_GetRankInfo(row->rank_ + 1);

    const double cx = width / 2;
    double y = 0;
    // y is the bottom edge of what has been stacked so far, read back from the shown box, so an
    // object needs its final size before it is stacked.
    auto stack = [&](const std::shared_ptr<platform::DisplayObject>& object, double gap) {
        row->group->insert(object);
        lib::placeBox(*object, ReferencePoint::TopCenter, cx, y + gap);
        y = lib::shownBox(*object).yMax;
    };
    const auto file = rankItemId
                          ? jf::text(jf::member(game.displayTable("rankitemClient"), *rankItemId), "file")
                          : std::nullopt;
    auto picture = file ? d.newImage(nullptr, "data/image/rankitem/" + *file + ".png") : nullptr;
    if (picture) {
        fitInto(*picture, 110, 90);
        stack(picture, 0);
    } else {
        if (rankItemId) gg.console.print("icon is missing");
        auto blank = d.newRoundedRect(nullptr, 0, 0, 110, 90, 10);
        blank->setFillColor({0, 0, 0, 255});
        blank->setStrokeColor({255, 255, 255, 255});
        blank->setStrokeWidth(5);
        stack(blank, 0);
    }
    row->pointView = d.newText(nullptr, {.text = "+" + lib::FormatNumberWithCommaForMoney(
                                                           gg.Localizer, static_cast<double>(row->point)),
                                         .fontSize = 30});
    stack(row->pointView, 0);
    row->progressBar = std::make_shared<RankPointsBar>(gg, true);
    row->progressBar->update(row->base_, 0, row->rankInfo_, row->nextRankInfo_);
    stack(row->progressBar->group, 10);
    row->fpititleGroup = d.newGroup();
    row->showTitle(1);
    stack(row->fpititleGroup, 10);
    // Made last because its height needs the final y, and inserted at index 0 so that it lies
    // behind the rest. Though transparent, it gives the row its full width.
    auto back = d.newRect(nullptr, 0, 0, width, y + 30);
    back->setFillColor({0, 0, 0, 0});
    row->group->insert(0, back);
    return row;
}

void GotRankItemRow::showTitle(double fromScale) {
    fpititle = RankTitleView::New(gg_, game_.displayTable("ranktitleClient"), rank_);
    fpititleGroup->insert(fpititle->group);
    fitInto(*fpititle->group, kTitleSide, kTitleSide);
    // The fitted scale is where the tween ends; fromScale is only a multiple of it to start from.
    const double scale = fpititle->group->xScale();
    fpititle->group->setReferencePoint(ReferencePoint::Center);
    fpititle->group->setPosition(0, 0);
    if (fromScale != 1)
        transition.push_back(gg_.engine.tweens().from(
            fpititle->group, {.xScale = scale * fromScale, .yScale = scale * fromScale}, {.time = kSwapMs}));
}

void GotRankItemRow::startAnimation() {
    timer = gg_.engine.timers().performWithDelay(
        kTickMs, [this] { tick(); }, 0);
}

void GotRankItemRow::stopAnimation() {
    timer.cancel();
    for (auto& t : transition)
        t.cancel();
    transition.clear();
}

void GotRankItemRow::tick() {
    // The last step takes just what is left: 5 points at 2 per tick go 2, 2, 1. So point lands on
    // exactly 0, which the stop below tests for.
    const std::int64_t step = std::min(point, delta);
    point -= step;
    counted_ += step;
    pointView->setText("+" + std::to_string(point));
    const auto reached = game_.RankTitle_GetRankFromPoint(base_ + counted_);
    if (reached != rank_) {
        rank_ = reached;
        rankInfo_ = game_.RankTitle_GetRankInfo(rank_);
        nextRankInfo_ = game_.RankTitle_GetRankInfo(rank_ + 1);
        swapTitle();
    }
    progressBar->update(base_, counted_, rankInfo_, nextRankInfo_);
    if (point == 0) timer.cancel();
}

void GotRankItemRow::swapTitle() {
    // Drops finished tweens, so the list does not grow with every threshold passed.
    std::erase_if(transition, [](const platform::TweenHandle& t) { return !t.active(); });
    const double grown = fpititle->group->xScale() * kSwapScale;
    transition.push_back(gg_.engine.tweens().to(fpititle->group, {.xScale = grown, .yScale = grown},
                                                {.time = kSwapMs, .onComplete = [this] {
                                                     // Whatever title is shown makes way for the rank now.
                                                     fpititle->group->removeSelf();
                                                     showTitle(kSwapScale);
                                                 }}));
}

} // namespace profile
