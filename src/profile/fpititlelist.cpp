/*
 * Fans the title pictures of neighbouring ranks out above and below an origin, over a rectangle
 * that catches touches. open lays the catcher first, then places the lower ranks and after them
 * the higher ones, recording each picture in titles as it goes.
 */
#include "profile/fpititlelist.h"

#include "lib/ui.h"
#include "profile/fpititle.h"
#include "profile/viewfit.h"

#include <cmath>

namespace profile {

std::shared_ptr<RankTitleLadder> RankTitleLadder::open(lib::GameGlobal& gg, const nlohmann::json& titleTable,
                                                       std::int64_t rankIndex,
                                                       std::function<void()> onTouch) {
    auto& d = gg.engine.display();
    auto ladder = std::make_shared<RankTitleLadder>();
    ladder->group = d.newGroup();
    ladder->group->attach(ladder);
    // The catcher reaches one content height above and below the origin, so it covers the full
    // height wherever on it the caller puts the group.
    const double w = d.actualContentWidth(), h = 2 * d.actualContentHeight();
    ladder->catcher = d.newRect(ladder->group.get(), -w / 2, -h / 2, w, h);
    ladder->catcher->setFillColor(lib::kTouchBlockerColor);
    ladder->catcher->addTouchListener(tapListener(gg, ladder->catcher, ladder->focused_, std::move(onTouch)));

    auto place = [&](std::int64_t rank, int k, double direction) {
        const auto path = rankTitlePicture(titleTable, rank);
        auto image = path ? d.newImage(ladder->group.get(), *path) : nullptr;
        if (!image) return false;
        fitInto(*image, kSide, kSide);
        image->setPosition(0, direction * kStep * k);
        // Step 1 sits 100 away at alpha 0.8, step 3 sits 300 away at 0.512.
        image->setAlpha(std::pow(kFade, k));
        ladder->titles.push_back({rank, image});
        return true;
    };
    // Below rank 1 there is nothing more to show.
    for (int i = 1; i <= kReach && rankIndex - i >= 1; ++i)
        if (!rankTitlePicture(titleTable, rankIndex - i) || !place(rankIndex - i, i, -1)) break;
    // A higher rank without a picture is skipped and the next takes its step: if rank + 2 fails,
    // rank + 3 lands on step 2. Among the lower ranks the first failure ends the fan.
    int placed = 0;
    for (int i = 1; i <= kReach; ++i)
        if (place(rankIndex + i, placed + 1, 1)) ++placed;
    return ladder;
}

} // namespace profile
