// Meters, currencies, drinks and the rage gauge on the player record.

#include "game/jsonfields.h"
#include "game/money.h"
#include "game/player.h"

#include <algorithm>
#include <cstdlib>

namespace game {

namespace jf = jsonfields;
using nlohmann::json;

namespace {

// The pointer to member lets one routine change whichever counter a drink uses.
struct DrinkField {
    Drink drink;
    std::int64_t PlayerRecord::*count;
    const char* item; // the event log's item id
};
// The log ids do not follow the drink names: HP is logged as "stamina" and Spirit as "bp". A new
// drink needs a row here, or drinkField falls back to the first one.
constexpr DrinkField kDrinks[] = {
    {Drink::Energy, &PlayerRecord::staminaDrink, "energy"},
    {Drink::Spirit, &PlayerRecord::spiritDrink, "bp"},
    {Drink::HalfSpirit, &PlayerRecord::halfSpiritDrink, "hbp"},
    {Drink::HP, &PlayerRecord::HPDrink, "stamina"},
    {Drink::Rage, &PlayerRecord::RageDrink, "rage"},
};

// Each kind of gold stays within [0, kMax], so their sum is exact.
std::int64_t heldGold(const PlayerRecord& r) {
    return r.gold + r.gold_real;
}

const DrinkField& drinkField(Drink drink) {
    for (const auto& d : kDrinks)
        if (d.drink == drink) return d;
    // A drink without a row is treated as Energy, so its changes would land on staminaDrink.
    return kDrinks[0];
}

} // namespace

json PurchaseResult::toJson() const {
    // The info fields go in first, so status and amount replace fields of the same name. Info that
    // is no object is dropped.
    json j = info.is_object() ? info : json::object();
    j["status"] = status;
    if (amount) j["amount"] = *amount;
    return j;
}

void Player::logItem(const char* cls, const std::string& item, std::int64_t amount,
                     const std::string& reason) {
    env_.services.log(cls, {{"varchar:item_id", item}, {"int:amount", amount}, {"varchar:reason", reason}},
                      true);
}

// A refused spending still brings the meter up to date, so the record is marked either way.
bool Player::updateMeter(EnergyMeter& meter, std::int64_t change, bool notify) {
    MarkDirty();
    const bool ok =
        meter.Update(static_cast<double>(change), env_.clock.GetCurrentTime(), env_.gameValues).ok;
    if (notify) env_.services.setNotifications();
    return ok;
}

bool Player::UpdateStamina(std::int64_t change) {
    return updateMeter(record_->stamina, change, true);
}

bool Player::UpdateBattlePoint(std::int64_t change) {
    return updateMeter(record_->battlePoint, change, true);
}

bool Player::UpdateSparringPoint(std::int64_t change) {
    return updateMeter(record_->sparringPoint, change, false);
}

// Compares with the value stored at the last update; points regained since then are not counted,
// as the meter is not advanced here.
bool Player::CheckBattlePoint(std::int64_t cost) const {
    return static_cast<double>(cost) <= record_->battlePoint.val;
}

bool Player::CheckSparringPoint(std::int64_t cost) const {
    return static_cast<double>(cost) <= record_->sparringPoint.val;
}

bool Player::updateMeterBonus(EnergyMeter& meter, std::int64_t amount) {
    // Only a real bonus gets through: 0 or less is refused before the record is marked or the
    // meter touched.
    if (amount <= 0) return false;
    MarkDirty();
    meter.UpdateBonus(static_cast<double>(amount), env_.clock.GetCurrentTime(), env_.gameValues);
    env_.services.setNotifications();
    return true;
}

bool Player::UpdateBonusStamina(std::int64_t amount) {
    return updateMeterBonus(record_->stamina, amount);
}

bool Player::UpdateBonusBattlePoint(std::int64_t amount) {
    return updateMeterBonus(record_->battlePoint, amount);
}

// Applies the change in full or not at all: with 3 left, -4 is refused and 3 remain, while -3
// leaves 0. A change of 0 succeeds and still marks the record.
bool Player::changeCount(std::int64_t& count, std::int64_t change) {
    const std::int64_t after = money::add(count, change);
    if (after < 0) return false;
    count = after;
    MarkDirty();
    return true;
}

bool Player::UpdateBattleTicket(std::int64_t change) {
    return changeCount(record_->battleTicket, change);
}

// Returns what would be left, so a negative result is the shortfall: 100 held against 130 gives
// -30. Nothing is spent.
std::int64_t Player::CheckDollar(std::int64_t amount) const {
    return money::sub(record_->dollar, amount);
}

std::int64_t Player::CheckGold(std::int64_t amount) const {
    return money::sub(heldGold(*record_), amount);
}

// Returns the total after the change; a negative one means the spending was refused and nothing
// moved. The bought flag matters for gains only, since spending draws on both kinds.
std::int64_t Player::UpdateGold(std::int64_t change, const std::optional<std::string>& reason, bool bought) {
    auto& r = *record_;
    if (change > 0) {
        // A gain stops at the cap; the ledger books what arrived.
        std::int64_t& kind = bought ? r.gold_real : r.gold;
        // If the kind is 10 short of its cap, a gain of 25 becomes 10. At the cap it becomes 0,
        // and the function returns below without a ledger line or an event.
        change = money::sub(money::add(kind, change), kind);
    }
    const std::int64_t total = money::add(heldGold(r), change);
    if (change == 0 || total < 0) return total;
    const std::string why = reason.value_or("unknown");
    if (change > 0) {
        (bought ? r.gold_real : r.gold) += change;
        nb_.goldLedger.Report(why, bought ? 0 : change, bought ? change : 0);
    } else if (r.gold_real >= -change) {
        r.gold_real += change;
        nb_.goldLedger.Report(why, 0, change);
    } else {
        // Bought gold goes first; the rest comes from free gold.
        const std::int64_t fromReal = r.gold_real;
        const std::int64_t rest = -change - fromReal;
        r.gold_real = 0;
        r.gold -= rest;
        nb_.goldLedger.Report(why, -rest, -fromReal);
    }
    // Saved with the gold, so that a restart can tell which lines the saved gold includes.
    r.goldLedgerLines = nb_.goldLedger.lineCount();
    // The amount is logged without its sign; the event name tells a gain from a spending.
    logItem(change > 0 ? "accquire_item" : "consume_item", "gold", std::llabs(change), why);
    MarkDirty();
    return total;
}

bool Player::HasCreditedReceipt(const std::string& identifier) const {
    const auto& ids = record_->creditedReceipts;
    return std::find(ids.begin(), ids.end(), identifier) != ids.end();
}

namespace {

// A credit's id comes back only while its source is unsettled, so the newest ones are all that need keeping.
void rememberCredited(std::vector<std::string>& ids, const std::string& id) {
    static constexpr std::size_t kKept = 1000;
    ids.push_back(id);
    // New ids go to the end, so the oldest are dropped from the front: the 1001st pushes out the
    // first. Duplicates are not looked for here; callers check before they credit.
    if (ids.size() > kKept) ids.erase(ids.begin(), ids.begin() + static_cast<long>(ids.size() - kKept));
}

} // namespace

// The ticket id is kept in the same record as the gold, so a repeated call for a remembered ticket
// returns false and pays nothing. The id is stored even when no amount was above 0.
bool Player::CreditServiceTicket(const std::string& ticketId, const std::vector<std::int64_t>& gold,
                                 const std::optional<std::string>& note) {
    auto& ids = record_->creditedTickets;
    if (std::find(ids.begin(), ids.end(), ticketId) != ids.end()) return false;
    // Each amount is booked by itself as free gold and gets its own ledger line; amounts of 0 or
    // less are skipped.
    for (const std::int64_t amount : gold)
        if (amount > 0) UpdateGold(amount, note);
    rememberCredited(ids, ticketId);
    MarkDirty();
    return true;
}

bool Player::CreditAward(const std::string& creditId, std::int64_t dollars) {
    auto& ids = record_->creditedAwards;
    if (std::find(ids.begin(), ids.end(), creditId) != ids.end()) return false;
    // A refused payment returns before the id is remembered, so the same award can be tried again.
    if (UpdateDollar(dollars, 0) < 0) return false;
    rememberCredited(ids, creditId);
    MarkDirty();
    return true;
}

ReceiptCredit Player::CreditReceiptGold(const std::string& uid, const std::string& identifier,
                                        std::int64_t bought, std::int64_t bonus) {
    // The loaded record and the current user must both match the buyer. Otherwise the gold would
    // be credited to another player's record, and the receipt noted there as done.
    if (!loadedFor_ || *loadedFor_ != uid || env_.services.GetUID() != uid) return ReceiptCredit::NotLoaded;
    if (HasCreditedReceipt(identifier)) return ReceiptCredit::AlreadyCredited;
    // The paid part counts as bought gold and the bonus as free gold, each under its own reason in
    // the ledger.
    if (bought > 0) UpdateGold(bought, "shop_gold", true);
    if (bonus > 0) UpdateGold(bonus, "shop_gold_bonus");
    rememberCredited(record_->creditedReceipts, identifier);
    MarkDirty();
    return ReceiptCredit::Credited;
}

// Returns a reference into the record, so that changeCount can alter the counter in place.
std::int64_t& Player::drinkCount(Drink drink) {
    return (*record_).*drinkField(drink).count;
}

bool Player::UpdateDrink(Drink drink, std::int64_t change, const std::optional<std::string>& reason) {
    if (!changeCount(drinkCount(drink), change)) return false;
    // Only a change that was accepted and is not 0 is logged.
    if (change != 0)
        logItem(change > 0 ? "accquire_item" : "consume_item", drinkField(drink).item, std::llabs(change),
                reason.value_or("unknown"));
    return true;
}

bool Player::AddRage(double amount) {
    MarkDirty();
    // The multiplier comes from the worn accessories: an amount of 10 at 1.5 adds 15.
    return record_->rageMeter.addRage(amount * record_->rageMultiplier);
}

void Player::ActivateRage() {
    record_->rageMeter.activate();
    MarkDirty();
}

void Player::ForceFillRage() {
    record_->rageMeter.forceFill();
    MarkDirty();
}

void Player::SetRageRate(double percent) {
    record_->rageMeter.setRageRate(percent);
    MarkDirty();
}

// Figures not yet recorded for the period are reported as 0.
MoneyReport Player::GetMoneyReport() const {
    const auto& r = *record_;
    return {r.LastUpdatedMoneyForThisPeriod.value_or(0), r.AccumulatedIncomeForThisPeriod.value_or(0),
            r.AccumulatedExpenditureForThisPeriod.value_or(0)};
}

} // namespace game
