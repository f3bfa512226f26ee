#pragma once

// The money-flow bar under the business screen's title: the net flow per payment with its sign, the time to
// the next payment, and the income and upkeep it comes from.

#include "game/game.h"
#include "lib/gameglobal.h"
#include "platform/display.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace business {

// What the flow line shows: the amount with its sign, whether the clock shows and with what time, and red
// for a loss.
struct MoneyFlow {
    std::string amount;
    bool clock = false;
    bool loss = false;
    std::string time;
};
MoneyFlow MoneyFlowOf(lib::Localizer& localizer, std::int64_t income, std::int64_t upkeep,
                      double secondsLeft);
// "%d:%02d" of the seconds rounded up.
std::string PaymentCountdown(double secondsLeft);

class IncomeBar {
public:
    // Inserted into the parent; its origin is the bar's top centre.
    static std::shared_ptr<IncomeBar> New(lib::GameGlobal& gg, game::Game& game, platform::Group& parent);
    IncomeBar(lib::GameGlobal& gg, game::Game& game) : gg_(gg), game_(game) {}

    // Reads the money loop and redraws texts, colours and the clock; makes no display objects.
    void update();
    // The bar goes with the group that holds it.
    void deleteBar() {}

    std::shared_ptr<platform::Group> group;
    std::shared_ptr<platform::Text> flowLabel, flowAmount, clockTime;
    std::shared_ptr<platform::Image> clock;
    // "(", "Income:", income, " / ", "Upkeep:", upkeep, ")".
    std::array<std::shared_ptr<platform::Text>, 7> incomeLine;

private:
    void build();
    lib::GameGlobal& gg_;
    game::Game& game_;
    double left_ = 0;
};

} // namespace business
