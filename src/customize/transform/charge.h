#pragma once

#include "lib/gameglobal.h"

#include <cstdint>
#include <functional>
#include <string>

namespace game {
class Game;
}

namespace customize::transform {

// Charge, then change: the price in gold is taken (with the ledger's reason) and then change runs. Short of
// gold, nothing is taken and the gold shop opens for the shortfall; after a purchase the charge is tried
// again from the start, and leaving the shop without one runs onCancel. Callers guard both callbacks
// against their screen being gone.
void chargeThenChange(lib::GameGlobal& gg, game::Game& game, std::int64_t price, const std::string& reason,
                      std::function<void()> change, std::function<void()> onCancel);

// A price of the tuning table; 0 when it has none.
std::int64_t priceOf(const lib::GameGlobal& gg, const char* key);

} // namespace customize::transform
