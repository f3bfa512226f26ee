/*
 * Keeps the points, rank and clock texts of a gradient bar in step with the game model. New builds
 * the pieces once and runs update before handing the ticker out, because the constructor leaves
 * the texts empty and unplaced. Each further update reads score, rank and expiry again, rewrites
 * the first two only when they differ from the cached values, and lays the row out anew.
 */
#include "matchmaking/championship_ticker.h"

#include "game/jsonfields.h"
#include "lib/ui.h"
#include "matchmaking/championship.h"

namespace matchmaking::championship_ticker {

namespace jf = game::jsonfields;
using platform::ReferencePoint;

bool rankMode(const nlohmann::json& gameValues, std::int64_t score) {
    // Where jf::flag gives no value the setting is read as a number, and any nonzero one turns the
    // ranks on.
    const bool show =
        jf::flag(gameValues, "showPlayersRank").value_or(jf::numberOr(gameValues, "showPlayersRank", 0) != 0);
    return show && score >= jf::integerOr(gameValues, "minimumPointToShowRank", 0);
}

std::string timeText(std::int64_t secLeft) {
    return secLeft > 0 ? championship::formatDHMS(secLeft) : "Finished";
}

Ticker::Ticker(lib::GameGlobal& gg, game::Game& game, nlohmann::json info)
    : gg_(gg), game_(game), info_(std::move(info)) {
    auto& d = gg.engine.display();
    group = d.newGroup();
    const double w = d.actualContentWidth();
    auto band = lib::newRectWithGradient2V(gg, 0, 0, w, kHeight, {60, 0, 0, 255}, {140, 20, 20, 255}, 0.5);
    group->insert(band);
    band->setPosition(-w / 2, -kHeight / 2);
    points = d.newText(group.get(), {.text = "", .fontSize = 24});
    rank = d.newText(group.get(), {.text = "", .fontSize = 24});
    clock = d.newGroup(group.get());
    if (auto icon = d.newImage(clock.get(), "data/ui/clock.png")) {
        // Brings the icon to 30 units high: a 60 high picture gets 0.5. The max keeps the division
        // off zero.
        const double s = 30.0 / std::max(1, icon->naturalSize().height);
        icon->setScale(s, s);
        icon->setPosition(-8 - icon->naturalSize().width * s / 2, 0);
    }
    time = d.newText(clock.get(), {.text = "", .fontSize = 24});
}

void Ticker::update() {
    auto& loc = gg_.Localizer;
    const std::int64_t id = jf::integerOr(info_, "id", 0);
    const std::int64_t score = game_.Player_GetChampionshipScore(id);
    // The cached values start empty, so the first update writes both texts even for a score of 0
    // or an unknown rank.
    if (shownScore_ != score) {
        points->setText(loc.localize("Your point") + ":" + std::to_string(score));
        shownScore_ = score;
    }
    const bool ranks = rankMode(gg_.gameValues, score);
    if (ranks) game_.Player_UpdateChampionshipRank(id);
    const std::int64_t r = game_.Player_GetChampionshipRank(id);
    if (shownRank_ != r) {
        rank->setText(loc.localize("Your rank") + ":" +
                      (r < 0 ? loc.localize("Updating") : std::to_string(r)));
        shownRank_ = r;
    }
    time->setText(timeText(gg_.gtimer.GetDiffFromCurrentTime(jf::integer(info_, "expire"))));
    // The text's width changes as it counts, so it is anchored again by its left edge before the
    // clock group is placed by its whole box.
    lib::placeBox(*time, ReferencePoint::CenterLeft, 0, 0);
    const double w = gg_.engine.display().contentWidth();
    const double edge = gg_.engine.display().actualContentWidth() / 2 - 12;
    rank->setVisible(ranks);
    if (ranks) {
        lib::placeBox(*points, ReferencePoint::CenterLeft, -edge, 0);
        lib::placeBox(*rank, ReferencePoint::Center, 0, 0);
        lib::placeBox(*clock, ReferencePoint::CenterRight, edge, 0);
    } else {
        // Without a rank the two pieces centre on the quarters: at a content width of 640, on -160
        // and 160.
        lib::placeBox(*points, ReferencePoint::Center, -w / 4, 0);
        lib::placeBox(*clock, ReferencePoint::Center, w / 4, 0);
    }
}

std::shared_ptr<Ticker> New(lib::GameGlobal& gg, game::Game& game, const nlohmann::json& info) {
    auto ticker = std::make_shared<Ticker>(gg, game, info);
    ticker->update();
    return ticker;
}

} // namespace matchmaking::championship_ticker
