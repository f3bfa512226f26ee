/*
 * Turns income, upkeep and the seconds to the next payment into two lines of text on a bar. New
 * makes the group, build creates every display object once, and update then only changes texts,
 * colours, visibility and positions, so it can run on every frame. MoneyFlowOf decides what the
 * upper line says. Texts are set before their row is laid out, because each piece starts where the
 * one before it ends.
 */
#include "business/income_bar.h"

#include "game/jsonfields.h"
#include "lib/ui.h"
#include "lib/util.h"
#include "platform/platform.h"

#include <cmath>
#include <cstdio>

namespace business {

namespace {

namespace jf = game::jsonfields;
using platform::ReferencePoint;

constexpr double kHeight = 80;
constexpr platform::Color kWhite{255, 255, 255, 255};
constexpr platform::Color kRed{255, 70, 60, 255};

// Lays texts out from left to right, each right after the previous one; the end.
template <class Objects>
double layOutRow(const Objects& objects, double x, double y) {
    for (const auto& o : objects) {
        // A null entry takes no room: the next piece starts at the same x.
        if (!o) continue;
        lib::placeBox(*o, ReferencePoint::CenterLeft, x, y);
        x = lib::shownBox(*o).xMax;
    }
    return x;
}

} // namespace

std::string PaymentCountdown(double secondsLeft) {
    // Rounding up keeps a started second on show: 59.2 becomes 60 and reads "1:00", 0.3 reads
    // "0:01". Negative input is held at 0 and reads "0:00".
    const auto seconds = std::max<std::int64_t>(0, jf::ceilToInt(secondsLeft));
    char text[64];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

MoneyFlow MoneyFlowOf(lib::Localizer& localizer, std::int64_t income, std::int64_t upkeep,
                      double secondsLeft) {
    const std::int64_t flow = income - upkeep;
    // Breaking even leaves clock false and time empty, so update hides the clock and its text.
    if (flow == 0) return {.amount = "0"};
    // The magnitude is formatted alone and the sign put in front: income 300 and upkeep 500 give a
    // flow of -200, shown as "-" before the formatted 200, with loss set.
    const auto amount =
        lib::FormatNumberWithCommaForMoney(localizer, static_cast<double>(flow > 0 ? flow : -flow));
    return {.amount = (flow > 0 ? "+" : "-") + amount,
            .clock = true,
            .loss = flow < 0,
            .time = PaymentCountdown(secondsLeft)};
}

std::shared_ptr<IncomeBar> IncomeBar::New(lib::GameGlobal& gg, game::Game& game, platform::Group& parent) {
    auto bar = std::make_shared<IncomeBar>(gg, game);
    bar->group = gg.engine.display().newGroup(&parent);
    bar->build();
    bar->update();
    return bar;
}

void IncomeBar::build() {
    auto& d = gg_.engine.display();
    const double width = d.actualContentWidth();
    // The group's x = 0 is the middle of the bar, so a width of 1000 puts the left edge at -500
    // and the texts of update at -420.
    left_ = -width / 2;
    auto bg = d.newImageRect(group.get(), "data/ui/UI_template/top_blue_bar.png", width, kHeight);
    lib::placeBox(*bg, ReferencePoint::TopLeft, left_, 0);
    auto money = d.newImageRect(group.get(), gg_.UiInfo.icon("Money").value_or(""), 52, 52);
    money->setPosition(left_ + 44, kHeight / 2);
    auto text = [&](const std::string& s, double size, bool bold = false) {
        return d.newText(
            group.get(),
            {.text = s, .font = bold ? platform::kSystemFontBold : platform::kSystemFont, .fontSize = size});
    };
    flowLabel = text(gg_.Localizer.localize("Money Flow") + ": ", 28, true);
    flowAmount = text("0", 28, true);
    clock = d.newImageRect(group.get(), "data/ui/clock.png", 28, 28);
    clockTime = text("", 26);
    auto& L = gg_.Localizer;
    // update writes the amounts to indexes 2 and 5, so the order here must match.
    incomeLine = {text("(", 20),   text(L.localize("Income") + ":", 20), text("", 20),
                  text(" / ", 20), text(L.localize("Upkeep") + ":", 20), text("", 20),
                  text(")", 20)};
}

void IncomeBar::update() {
    const auto income = jf::toInteger(game_.Player_GetPlayerStats(std::string("income"))).value_or(0);
    const auto upkeep = jf::toInteger(game_.Player_GetPlayerStats(std::string("expenditure"))).value_or(0);
    const auto stats = game_.Player_GetPlayerMainStats();
    const double seconds = jf::numberOr(jf::member(stats, "money"), "secToExpense", 0);
    auto& L = gg_.Localizer;
    incomeLine[2]->setText(lib::FormatNumberWithCommaForMoney(L, static_cast<double>(income)));
    incomeLine[5]->setText(lib::FormatNumberWithCommaForMoney(L, static_cast<double>(upkeep)));
    const double textLeft = left_ + 80;
    layOutRow(incomeLine, textLeft, kHeight * 0.72);
    const MoneyFlow flow = MoneyFlowOf(L, income, upkeep, seconds);
    const auto colour = flow.loss ? kRed : kWhite;
    flowAmount->setText(flow.amount);
    flowAmount->setTextColor(colour);
    clockTime->setText(flow.time);
    clockTime->setTextColor(colour);
    clock->setVisible(flow.clock);
    clockTime->setVisible(flow.clock);
    // The clock follows the right edge of the amount, so it moves as the amount gets longer or
    // shorter.
    const double end = layOutRow(std::array{flowLabel, flowAmount}, textLeft, kHeight * 0.32);
    layOutRow(std::array<std::shared_ptr<platform::DisplayObject>, 2>{clock, clockTime}, end + 14,
              kHeight * 0.32);
}

} // namespace business
