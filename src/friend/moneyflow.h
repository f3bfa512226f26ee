#pragma once

// The money-flow row of the friends screen's Apprentice tab: the net flow, the income and upkeep it comes
// from, and how many apprentices are inactive.

#include "game/game.h"
#include "lib/gameglobal.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace friends {

struct MoneyFlowLines {
    std::string flow; // "Money Flow:" and the amount
    bool negative = false;
    std::string sources; // "(Income:... /Upkeep:...)"
    std::optional<std::string> inactive;
};
MoneyFlowLines MoneyFlowLinesOf(lib::Localizer& localizer, std::int64_t income, std::int64_t upkeep,
                                std::int64_t inactive);

class MoneyFlow {
public:
    static constexpr double kHeight = 130;
    // Already filled.
    static std::shared_ptr<MoneyFlow> New(lib::GameGlobal& gg, game::Game& game);
    MoneyFlow(lib::GameGlobal& gg, game::Game& game) : gg_(gg), game_(game) {}
    // Rebuilds the block of lines from the current values.
    void update();

    std::shared_ptr<platform::Group> group;

private:
    lib::GameGlobal& gg_;
    game::Game& game_;
    std::shared_ptr<platform::Group> lines_;
};

} // namespace friends
