// Gold packs through the receipt queue, purchases with gold, and drink use.

#include "game/game.h"
#include "game/iapreceipts.h"
#include "game/jsonfields.h"
#include "game/money.h"

namespace game {

using nlohmann::json;

namespace {

// Credits gold packs, sells goods for gold and uses up drinks. Packs go through the receipt queue
// in receipts_, and gold still waiting there counts when checking whether another pack fits. Every
// purchase with gold runs through buyWithGold and shares its answers: 0 for done, a positive
// number for the gold that is missing, or kPurchaseRefused. Using a drink first takes one from the
// stock, and an effect on a meter follows only if that worked.
constexpr std::int64_t kFillMeter = 99999;

} // namespace

ReceiptCredit Game::Shop_Gold(std::int64_t bought, std::int64_t bonus, const json& receiptId) {
    const auto uid = gg_.uid.GetUID();
    // Nothing is credited without both a user id and a receipt id in text form, since the credit
    // is made out to that pair.
    if (!uid || !receiptId.is_string()) return ReceiptCredit::NotLoaded;
    return player().CreditReceiptGold(*uid, receiptId.get<std::string>(), bought, bonus);
}

bool Game::Shop_Gold_WithCheck(std::int64_t bought, std::int64_t bonus, const json& transaction,
                               std::function<void(const std::string&)> callback) {
    // With a queue, the outcome is left to ValidateReceipt. Without one, the callback hears
    // "error" before this method returns false.
    if (receipts_)
        return receipts_->ValidateReceipt(platform::StoreTransaction::fromJson(transaction), bought, bonus,
                                          std::move(callback));
    if (callback) callback("error");
    return false;
}

GoldBalance Game::pendingGold() const {
    GoldBalance gold;
    if (receipts_)
        for (const auto& [id, record] : receipts_->Pending()) {
            // Bought and bonus gold are summed apart because Shop_GoldFits tests each against its
            // own balance.
            gold.real = money::add(gold.real, record.realGoldsToGet);
            gold.free = money::add(gold.free, record.bonusGoldsToGet);
        }
    return gold;
}

std::int64_t Game::Shop_GetPendingGold() const {
    const GoldBalance pending = pendingGold();
    return money::add(pending.real, pending.free);
}

bool Game::Shop_GoldFits(std::int64_t bought, std::int64_t bonus) const {
    const GoldBalance pending = pendingGold();
    const std::int64_t real = money::add(money::clamp(record().gold_real), pending.real);
    const std::int64_t free = money::add(money::clamp(record().gold), pending.free);
    // Compares with the room left instead of adding the pack to the balance, a sum that could
    // overflow. If the maximum were 1000 and real 900, a pack of 100 would fit and one of 101
    // would not. Both parts have to fit.
    return bought <= money::kMax - real && bonus <= money::kMax - free;
}

// Refused before anything is spent: a price below 0 would pay the player and a count of 0 or less would
// take the gold for nothing. The gold goes only once the goods are there.
std::int64_t Game::buyWithGold(std::int64_t count, std::int64_t price, const char* reason,
                               const std::function<bool()>& deliver) {
    if (count <= 0 || price < 0) return kPurchaseRefused;
    // A negative result is the shortfall, and the caller gets it as a positive number: -20 left is
    // answered as 20 gold missing.
    if (const std::int64_t left = player().CheckGold(price); left < 0) return -left;
    if (!deliver()) return kPurchaseRefused;
    player().UpdateGold(-price, reason);
    return 0;
}

std::int64_t Game::Shop_Money(std::int64_t amount, std::int64_t price) {
    // The amount of dollars doubles as the count, so 0 or less is refused. UpdateDollar answers
    // with a number, and 0 or more counts as delivered.
    return buyWithGold(amount, price, "shop_dollar",
                       [&] { return player().UpdateDollar(amount, 0, "shop") >= 0; });
}

std::int64_t Game::Shop_StaminaDrink(std::int64_t count, std::int64_t price) {
    return buyWithGold(count, price, "staminadrink",
                       [&] { return player().UpdateStaminaDrink(count, "shop"); });
}

std::int64_t Game::Shop_SpiritDrink(std::int64_t count, std::int64_t price) {
    return buyWithGold(count, price, "spiritdrink",
                       [&] { return player().UpdateSpiritDrink(count, "shop"); });
}

std::int64_t Game::Shop_HPDrink(std::int64_t count, std::int64_t price) {
    return buyWithGold(count, price, "hpdrink", [&] { return player().UpdateHPDrink(count, "shop"); });
}

std::int64_t Game::Shop_RageDrink(std::int64_t count, std::int64_t price) {
    return buyWithGold(count, price, "ragedrink", [&] { return player().UpdateRageDrink(count, "shop"); });
}

bool Game::Use_StaminaDrink() {
    if (!player().UpdateStaminaDrink(-1)) return false;
    // The full drinks pass the fixed kFillMeter without reading the player's maximum; only the
    // half drink has to look it up.
    player().UpdateStamina(kFillMeter);
    return true;
}

bool Game::Use_SpiritDrink() {
    if (!player().UpdateSpiritDrink(-1)) return false;
    player().UpdateBattlePoint(kFillMeter);
    return true;
}

bool Game::Use_HalfSpiritDrink() {
    if (!player().UpdateHalfSpiritDrink(-1)) return false;
    const json stats = player().GetPlayerMainStats();
    const double maximum = jsonfields::numberOr(jsonfields::member(stats, "battlePoint"), "base", 0);
    // Half of the base maximum, rounded down: a base of 5 gives 2 points. A missing base counts as
    // 0.
    player().UpdateBattlePoint(jsonfields::floorToInt(maximum / 2));
    return true;
}

bool Game::Use_HPDrink() {
    // Only the stock changes here; the caller learns whether a drink was taken and no meter is
    // touched.
    return player().UpdateHPDrink(-1);
}

bool Game::Use_RageDrink() {
    return player().UpdateRageDrink(-1);
}

} // namespace game
