// Gold packs through the receipt queue, purchases with gold, and drink use (stand-ins until built).

#include "game/game.h"
#include "game/iapreceipts.h"

namespace game {

using nlohmann::json;

ReceiptCredit Game::Shop_Gold(std::int64_t bought, std::int64_t bonus, const json& receiptId) {
    const auto uid = gg_.uid.GetUID();
    if (!uid || !receiptId.is_string()) return ReceiptCredit::NotLoaded;
    return player().CreditReceiptGold(*uid, receiptId.get<std::string>(), bought, bonus);
}

bool Game::Shop_Gold_WithCheck(std::int64_t bought, std::int64_t bonus, const json& transaction,
                               std::function<void(const std::string&)> callback) {
    if (receipts_)
        return receipts_->ValidateReceipt(platform::StoreTransaction::fromJson(transaction), bought, bonus,
                                          std::move(callback));
    if (callback) callback("error");
    return false;
}

namespace {

// Takes the price in gold (bought gold first) and, when it sufficed, gives the units: 0, else the missing
// gold with nothing changed.
template <class Give>
std::int64_t payGold(Player& player, std::int64_t price, const char* reason, const Give& give) {
    if (const std::int64_t total = player.UpdateGold(-price, reason); total < 0) return -total;
    give();
    return 0;
}

} // namespace

std::int64_t Game::Shop_Money(std::int64_t amount, std::int64_t price) {
    return payGold(player(), price, "shop_dollar", [&] { player().UpdateDollar(amount, 0, "shop"); });
}
std::int64_t Game::Shop_StaminaDrink(std::int64_t count, std::int64_t price) {
    return payGold(player(), price, "staminadrink", [&] { player().UpdateStaminaDrink(count, "shop"); });
}
std::int64_t Game::Shop_SpiritDrink(std::int64_t count, std::int64_t price) {
    return payGold(player(), price, "spiritdrink", [&] { player().UpdateSpiritDrink(count, "shop"); });
}
std::int64_t Game::Shop_HPDrink(std::int64_t count, std::int64_t price) {
    return payGold(player(), price, "hpdrink", [&] { player().UpdateHPDrink(count, "shop"); });
}
std::int64_t Game::Shop_RageDrink(std::int64_t count, std::int64_t price) {
    return payGold(player(), price, "ragedrink", [&] { player().UpdateRageDrink(count, "shop"); });
}
bool Game::Use_StaminaDrink() {
    return false;
}
bool Game::Use_SpiritDrink() {
    return false;
}
bool Game::Use_HalfSpiritDrink() {
    return false;
}
bool Game::Use_HPDrink() {
    return false;
}
bool Game::Use_RageDrink() {
    return false;
}

} // namespace game
