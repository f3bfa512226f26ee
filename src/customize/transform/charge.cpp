/*
 * Takes gold for a paid change and runs the change only once the gold is taken, going through the
 * shop as often as needed.
 */
#include "customize/transform/charge.h"

#include "game/game.h"
#include "game/jsonfields.h"
#include "lib/shopdialogs.h"

namespace customize::transform {

void chargeThenChange(lib::GameGlobal& gg, game::Game& game, std::int64_t price, const std::string& reason,
                      std::function<void()> change, std::function<void()> onCancel) {
    // A negative result is the shortfall: 30 gold against a price of 100 gives -70, and the shop
    // opens for 70.
    const std::int64_t balance = game.UpdateGold(-price, reason);
    if (balance >= 0) return change();
    if (!gg.shop) return onCancel();
    gg.shop->Open_GoldBarShop(
        -balance,
        [&gg, &game, price, reason, change, onCancel] {
            chargeThenChange(gg, game, price, reason, change, onCancel);
        },
        onCancel);
}

std::int64_t priceOf(const lib::GameGlobal& gg, const char* key) {
    return game::jsonfields::integer(gg.gameValues, key).value_or(0);
}

} // namespace customize::transform
