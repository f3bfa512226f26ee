/*
 * Composes the money texts in a function free of display objects, then lays them out as a block
 * beside an icon on a gradient band. MoneyFlow::New builds the fixed part once and calls update(),
 * which reads the player's figures and replaces the block of lines; it must be called again
 * whenever those figures change.
 */
#include "friend/moneyflow.h"

#include "game/jsonfields.h"
#include "lib/formattext.h"
#include "lib/ui.h"
#include "lib/util.h"
#include "platform/platform.h"

namespace friends {

namespace {
namespace jf = game::jsonfields;
constexpr platform::Color kRed{255, 80, 70, 255};
} // namespace

// An income of 500 and an upkeep of 800 give a flow of -300 with negative set. An inactive count
// of 0 or less leaves that line empty, and 1 has a text of its own because the other one takes a
// number.
MoneyFlowLines MoneyFlowLinesOf(lib::Localizer& L, std::int64_t income, std::int64_t upkeep,
                                std::int64_t inactive) {
    auto money = [&](std::int64_t v) {
        return lib::FormatNumberWithCommaForMoney(L, static_cast<double>(v));
    };
    MoneyFlowLines out{.flow = L.localize("Money Flow") + ":" + money(income - upkeep),
                       .negative = income - upkeep < 0,
                       .sources = "(" + L.localize("Income") + ":" + money(income) + "/" +
                                  L.localize("Upkeep") + ":" + money(upkeep) + ")"};
    if (inactive > 1) out.inactive = lib::format(L.localize("apprentices are inactive."), {inactive});
    if (inactive == 1) out.inactive = L.localize("1 apprentice is inactive.");
    return out;
}

std::shared_ptr<MoneyFlow> MoneyFlow::New(lib::GameGlobal& gg, game::Game& game) {
    auto& d = gg.engine.display();
    auto row = std::make_shared<MoneyFlow>(gg, game);
    row->group = d.newGroup();
    const double width = d.actualContentWidth();
    auto band =
        lib::newRectWithGradient2V(gg, 0, 0, width, kHeight, {20, 60, 30, 230}, {60, 130, 70, 230}, 0.5);
    row->group->insert(band);
    auto icon = d.newImageRect(row->group.get(), gg.UiInfo.icon("Money").value_or(""), 64, 64);
    icon->setPosition(56, kHeight / 2);
    row->group->setX(d.screenOriginX());
    row->update();
    return row;
}

void MoneyFlow::update() {
    auto& d = gg_.engine.display();
    // A stat that cannot be read as an integer counts as 0, so the row still shows.
    const auto income = jf::toInteger(game_.Player_GetPlayerStats(std::string("income"))).value_or(0);
    const auto upkeep = jf::toInteger(game_.Player_GetPlayerStats(std::string("expenditure"))).value_or(0);
    const auto inactive = game_.Player_GetNumberOfApprentice() - game_.Player_GetNumberOfActiveApprentice();
    const auto lines = MoneyFlowLinesOf(gg_.Localizer, income, upkeep, inactive);
    // The old block is removed before the new one is filled, otherwise the texts would overlap.
    if (lines_) lines_->removeSelf();
    lines_ = d.newGroup(group.get());
    double y = 0;
    auto line = [&](const std::string& text, double size, bool red, bool bold) {
        auto t = d.newText(lines_.get(), {.text = text,
                                          .font = bold ? platform::kSystemFontBold : platform::kSystemFont,
                                          .fontSize = size,
                                          .color = red ? kRed : platform::Color{255, 255, 255, 255}});
        lib::placeBox(*t, platform::ReferencePoint::TopLeft, 0, y);
        // The next line starts 4 below the measured bottom of this one, so a different font size
        // needs no other change.
        y = lib::shownBox(*t).yMax + 4;
    };
    line(lines.flow, 30, lines.negative, true);
    line(lines.sources, 22, false, false);
    if (lines.inactive) line(*lines.inactive, 22, true, false);
    // After the last line y is the block's height plus the trailing 4, so two lines or three are
    // both centred vertically in the band.
    lines_->setPosition(110, (kHeight - y) / 2);
}

} // namespace friends
