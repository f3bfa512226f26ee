/*
 * Draws the player's standing in ranks: a points bar, a row for one rank item, and the dialog that
 * stacks title, bar, next rank's requirements and owned items from top to bottom. Every block is
 * placed below the measured bottom of the one before it, so each is filled and fitted before the
 * next is positioned. The dialog pushes a list target when it is built and pops it when it closes.
 * Its callbacks reach the detail through weak pointers, while the box's group holds the strong
 * one.
 */
#include "profile/rankdetail.h"

#include "game/jsonfields.h"
#include "lib/composetext.h"
#include "lib/tableView2.h"
#include "lib/util.h"
#include "profile/viewfit.h"

#include <algorithm>

namespace profile {

using nlohmann::json;
using platform::ReferencePoint;
namespace jf = game::jsonfields;

RankPointsBar::RankPointsBar(lib::GameGlobal& gg, bool withGained) : gg_(gg) {
    auto& d = gg.engine.display();
    group = d.newGroup();
    auto fill = [&](platform::Color colour) {
        auto rect = d.newRect(group.get(), 0, 0, kWidth - 16, kHeight - 8);
        rect->setFillColor(colour);
        rect->setReferencePoint(ReferencePoint::CenterLeft);
        // Anchored at the left edge, at x -192, so a smaller x scale shortens the fill from the
        // right only.
        rect->setPosition(-(kWidth - 16) / 2, 4);
        return rect;
    };
    // Creation order is drawing order: the gained fill lies under the total's, and the frame and
    // text come above both.
    if (withGained) gainedFill = fill(kGainedColor);
    totalFill = fill(kTotalColor);
    frame = lib::newGraphicButton(gg, kWidth, kHeight, kFrame, 256, 50, 32);
    group->insert(frame);
    frame->setAlpha(0.5);
    frame->setPosition(-kWidth / 2, -kHeight / 2);
    text = d.newText(group.get(), {.text = "", .y = 8, .fontSize = 45});
}

// A ratio above 1 is cut to the full width, and one of 0 or less hides the fill, leaving its last
// scale alone.
void RankPointsBar::setRatio(platform::Rect& fill, double ratio) {
    ratio = std::min(ratio, 1.0);
    fill.setVisible(ratio > 0);
    if (ratio > 0) fill.setXScale(ratio);
}

// With total 300, gained 200 and a next range of 1000, the text shows 500 against 1000. The gained
// fill reaches 0.5 and the total's covers its first 0.3, so the strip between them is what was
// gained.
void RankPointsBar::update(std::int64_t total, std::int64_t gained, const std::optional<game::RankInfo>&,
                           const std::optional<game::RankInfo>& nextRankInfo) {
    const std::int64_t denominator = nextRankInfo ? nextRankInfo->range : total;
    auto& loc = gg_.Localizer;
    text->setText(lib::FormatNumberWithCommaForMoney(loc, static_cast<double>(total + gained)) + "/" +
                  lib::FormatNumberWithCommaForMoney(loc, static_cast<double>(denominator)));
    // A threshold of 0 is never divided by: any points then fill the bar and none leave it empty.
    // At the last rank with total 0 and gained 50, the gained fill is full and the total's hidden.
    const auto ratio = [&](std::int64_t points) {
        return denominator > 0 ? static_cast<double>(points) / denominator : (points > 0 ? 1.0 : 0.0);
    };
    if (gainedFill) setRatio(*gainedFill, ratio(total + gained));
    setRatio(*totalFill, ratio(total));
}

namespace rankdetail {

namespace {

constexpr double kRowW = 460, kWindowH = 500, kTitleSide = 200, kTextSize = 30;

// An empty row of that size.
std::optional<lib::RowContent> spacer(lib::GameGlobal& gg, double w, double h) {
    auto g = gg.engine.display().newGroup();
    // The transparent rectangle gives the group its size, as an empty group would have none for
    // the list to measure.
    gg.engine.display().newRect(g.get(), 0, 0, w, h)->setFillColor({0, 0, 0, 0});
    return lib::RowContent{.object = g};
}

// A row on an invisible background 20 higher than itself, its top at 10.
std::optional<lib::RowContent> padded(lib::GameGlobal& gg, const std::shared_ptr<platform::Group>& row) {
    auto& d = gg.engine.display();
    auto g = d.newGroup();
    d.newRect(g.get(), 0, 0, kRowW, row->contentHeight() + 20)->setFillColor({0, 0, 0, 0});
    g->insert(row);
    lib::placeBox(*row, ReferencePoint::TopLeft, 0, 10);
    return lib::RowContent{.object = g};
}

} // namespace

std::shared_ptr<platform::Group> rankItemRow(lib::GameGlobal& gg, game::Game& game, const std::string& id) {
    auto& d = gg.engine.display();
    auto& loc = gg.Localizer;
    auto row = d.newGroup();
    auto own = d.newText(row.get(),
                         {.text = loc.localize("Own") + ":" + std::to_string(game.Player_GetOwnRankItem(id)),
                          .fontSize = kTextSize});
    lib::placeBox(*own, ReferencePoint::TopRight, kRowW, 0);
    double y = 30;
    if (auto name = lib::ComposedText::New(gg, loc.localize(id), {.width = 350, .fontSize = kTextSize})) {
        row->insert(name->group);
        lib::placeBox(*name->group, ReferencePoint::TopLeft, 110, y);
        // The points go right under the name, however many lines it takes; without a name they
        // start at 30.
        y = lib::shownBox(*name->group).yMax;
    }
    const auto points = game.Player_GetRankItemPoint(id).value_or(0);
    auto plus = d.newText(row.get(),
                          {.text = "+" + lib::FormatNumberWithCommaForMoney(loc, static_cast<double>(points)),
                           .fontSize = kTextSize});
    lib::placeBox(*plus, ReferencePoint::TopLeft, 110, y);
    // Measured while the row holds only its texts. Picture and plate are then centred on that
    // height, so adding them earlier would change it.
    const double height = lib::shownBox(*row).yMax;
    const json& items = game.displayTable("rankitemClient");
    const auto file = jf::text(jf::member(items, id), "file");
    auto picture = file ? d.newImage(row.get(), "data/image/rankitem/" + *file + ".png") : nullptr;
    if (picture) {
        // The picture keeps to the 110 wide column left of the name and points.
        fitInto(*picture, 110, 90);
        lib::placeBox(*picture, ReferencePoint::CenterLeft, 0, height / 2);
    } else {
        gg.console.print("icon is missing");
    }
    auto plate = d.newImageRect(nullptr, "data/ui/ranking_plate.png", 492, height + 32);
    if (plate) {
        // Index 0 puts the plate behind everything already in the row. At a height of 100 it is
        // 132 high and centred at 50, so it sticks out 16 above and below, as it does at both
        // sides.
        row->insert(0, plate);
        plate->setPosition(kRowW / 2, height / 2);
    }
    return row;
}

std::shared_ptr<RankDetail> open(lib::GameGlobal& gg, game::Game& game, Options options) {
    auto& d = gg.engine.display();
    auto detail = std::make_shared<RankDetail>();
    auto content = d.newGroup();
    const json& titles = game.displayTable("ranktitleClient");
    const auto rank = game.Player_GetCurrentRank();
    std::weak_ptr<RankDetail> weak = detail;

    // The callback holds the detail weakly, because the detail owns the title view it is given to.
    // The titles are copied into it, so it does not depend on the local reference.
    detail->title = RankTitleView::New(gg, titles, rank, [&gg, &game, weak, titles] {
        auto detail = weak.lock();
        // A tap while a ladder is still up does nothing, so there is one at a time.
        if (!detail || detail->ladder.lock()) return;
        // The ladder's own tap removes it.
        auto self = std::make_shared<std::weak_ptr<RankTitleLadder>>();
        // The tap handler is made before the ladder it removes, so it looks it up in a shared slot
        // that is filled once open has returned.
        auto ladder = RankTitleLadder::open(gg, titles, game.Player_GetCurrentRank(), [self] {
            if (auto ladder = self->lock()) ladder->group->removeSelf();
        });
        *self = ladder;
        const auto centre = detail->title->group->contentBounds().center();
        ladder->group->setPosition(centre.x, centre.y);
        detail->ladder = ladder;
    });
    content->insert(detail->title->group);
    fitInto(*detail->title->group, kTitleSide, kTitleSide);
    lib::placeBox(*detail->title->group, ReferencePoint::Center, 0, 0);

    // The bar follows the rank that the points reach, the requirements below it the rank the
    // player holds. The two can differ.
    const auto total = game.Player_GetTotalRankItemPoint();
    const auto reached = game.RankTitle_GetRankFromPoint(total);
    detail->bar = std::make_shared<RankPointsBar>(gg, false);
    detail->bar->update(total, 0, game.RankTitle_GetRankInfo(reached),
                        game.RankTitle_GetRankInfo(reached + 1));
    content->insert(detail->bar->group);
    detail->bar->group->setPosition(0, 100);
    double y = lib::shownBox(*detail->bar->group).yMax + 10;
    if (const auto next = game.RankTitle_GetRankInfo(rank + 1))
        if (const json* required = jf::find(next->other, "required"); required && required->is_array())
            for (const auto& entry : *required) {
                auto t = d.newText(content.get(), {.text = jf::idText(entry), .fontSize = kTextSize});
                lib::placeBox(*t, ReferencePoint::TopCenter, 0, y);
                y = lib::shownBox(*t).yMax;
            }

    // The owned items, in a masked window.
    json ids = json::array({nullptr});
    for (const auto& [id, row] : game.displayTable("rankitemClient").items())
        if (game.Player_GetOwnRankItem(id) > 0) ids.push_back(id);
    // The null entries at both ends become spacers 20 high in the callback; the ids between them
    // become item rows.
    ids.push_back(nullptr);
    // Must stay paired with the pop in onClosed, or the list target of the screen below is not
    // restored.
    lib::tableView2::push_currentTarget2(gg);
    detail->list = lib::tableView2::newList(gg, {.data = ids,
                                                 .callback =
                                                     [&gg, &game](const json& id, lib::ListView&) {
                                                         return id.is_string()
                                                                    ? padded(gg, rankItemRow(gg, game, id))
                                                                    : spacer(gg, kRowW, 20);
                                                     },
                                                 .bottom = kWindowH});
    auto window = d.newGroup(content.get());
    // Keeps the window kWindowH high even when the list is shorter.
    d.newRect(window.get(), 0, 0, 1, kWindowH)->setFillColor({0, 0, 0, 0});
    window->insert(detail->list->group);
    // Read after the list is in and before the mask is set, since the mask's scale and centre are
    // worked out from it.
    const double windowW = std::max(kRowW, window->contentWidth());
    if (window->setMask("data/ui/shop_mask.png")) {
        window->setMaskScale((windowW + 32) / 128, (kWindowH + 32) / 128);
        window->setMaskPosition(windowW / 2, kWindowH / 2);
    }
    lib::placeBox(*window, ReferencePoint::TopCenter, 0, y + 50);

    lib::ModalDialogBoxOptions o;
    o.fixedHeight = kWindowH + 400;
    o.content = {.referencePoint = ReferencePoint::TopCenter, .dy = -410};
    // Both coordinates are needed; with only one given, the box keeps its default origin.
    if (options.cx && options.cy) o.animationCenter = platform::Point{*options.cx, *options.cy};
    // The ladder is not part of the dialog's content, so closing the dialog has to remove it
    // separately.
    o.onClosed = [&gg, weak] {
        lib::tableView2::pop_currentTarget2(gg);
        if (auto detail = weak.lock())
            if (auto ladder = detail->ladder.lock()) ladder->group->removeSelf();
    };
    detail->box = lib::newModalDialogBox(gg, content, std::move(o));
    // The group now keeps the detail alive, so callers may drop the returned pointer and the weak
    // pointers above still lock while the dialog is up.
    detail->box->group->attach(detail);
    return detail;
}

} // namespace rankdetail

} // namespace profile
