// Accessories, the equipment effects of rare accessories, and businesses on the player record.

#include "game/jsonfields.h"
#include "game/player.h"

#include <cmath>

namespace game {

namespace jf = jsonfields;
using nlohmann::json;

namespace {

// What the worn rare accessories add up to.
struct Boosters {
    // Stat boosts add up from 0, while the factors below multiply from 1, so a player wearing
    // nothing rare gets no change from either.
    StatValues skills;
    StatValues physical;
    double energy = 1;
    double spirit = 1;
    double business = 1;
    double exp = 1;
    double rage = 1;
};

// The result has an entry for each name, 0 when nothing worn boosts it. Items without a rarity are
// skipped even if they carry a booster field.
template <std::size_t N>
StatValues boosterSums(const std::vector<json>& worn, const std::array<std::string_view, N>& names) {
    StatValues sums;
    for (auto name : names) {
        double sum = 0;
        for (const auto& a : worn)
            if (hasRarity(a)) sum += jf::numberOr(a.value("booster", json::object()), name, 0);
        // Rounded down once, after the sum: boosts of 1.5 and 1.7 give 3.2 and so 3, where
        // rounding each first would give 2.
        sums[std::string(name)] = jf::floorToInt(sum);
    }
    return sums;
}

// Factors compound: 1.1 and 1.2 give 1.32. An item that lacks the key counts as 1 and leaves the
// product alone.
double boosterProduct(const std::vector<json>& worn, std::string_view key) {
    double product = 1;
    for (const auto& a : worn)
        if (hasRarity(a)) product *= jf::numberOr(a.value("booster", json::object()), key, 1);
    return product;
}

// The values are matched to the fields of Boosters by position. The last five are all doubles, so
// a swapped pair would still compile and boost the wrong thing.
Boosters boostersOf(const std::vector<json>& worn) {
    return {boosterSums(worn, FightingSkills), boosterSums(worn, PhysicalData),
            boosterProduct(worn, "Energy"),    boosterProduct(worn, "Spirit"),
            boosterProduct(worn, "Business"),  boosterProduct(worn, "EXP"),
            boosterProduct(worn, "Rage")};
}

// A price part of a downloaded record: 0 when absent; none when it is no whole number of 0 or more (a
// computed price may be a hair off a whole number).
std::optional<std::int64_t> pricePart(const json& accessory, const char* key) {
    const json* price = jf::find(accessory, "price");
    const json* v = price ? jf::find(*price, key) : nullptr;
    // A null part counts as absent, that is 0, while a part of another non-number type makes the
    // whole price invalid.
    if (!v || v->is_null()) return 0;
    if (!v->is_number()) return std::nullopt;
    const double d = v->get<double>();
    const double whole = std::round(d);
    // The tolerance grows with the price. For 29.9999999 the nearest whole number is 30 and the
    // gap of 0.0000001 is within 0.00003, so it passes as 30; 0.5 is refused. Infinity and NaN are
    // caught by the first test.
    if (!std::isfinite(d) || d < 0 || std::fabs(d - whole) > 1e-6 * std::max(1.0, whole)) return std::nullopt;
    return jf::floorToInt(whole);
}

// The part of each key before the colon gives the column type for the event log. Missing and null
// fields get a fallback text, so the first four columns are present in each event; the booster
// column appears only when the item has one.
json accessoryLog(const json& a, bool bought) {
    auto textOr = [&](const char* key, const char* fallback) {
        const json* v = jf::find(a, key);
        return v && !v->is_null() ? jf::idText(*v) : std::string(fallback);
    };
    json fields = {{"varchar:acs_id", textOr("id", "Unknown")},
                   {"text:acs_rarity", textOr("rarity", "None")},
                   {"text:acs_variation", textOr("variation", "None")},
                   {"text:acs_suffix", textOr("suffix", "")},
                   {"int:acs_bought", bought ? 1 : 0}};
    if (const json* booster = jf::find(a, "booster"); booster && !booster->is_null())
        fields["varchar:booster"] = booster->dump();
    return fields;
}

} // namespace

// ---- accessories ----

PurchaseResult Player::BuyAccessory(const json& accessory) {
    // Both parts are checked before anything is charged, so a bad dollar part also stops a
    // purchase that would be paid in gold.
    const auto gold = pricePart(accessory, "gold");
    const auto dollar = pricePart(accessory, "dollar");
    if (!gold || !dollar) return {kInvalidPrice};
    // Gold takes precedence: an item priced at 5 gold and 100 dollars costs 5 gold only. With both
    // parts at 0 neither branch runs and the item is added free of charge.
    if (*gold > 0) {
        // UpdateGold changes nothing when the gold falls short and returns the negative remainder.
        // With 30 gold and a price of 50 it returns -20, and the caller is told that 20 are
        // missing.
        if (const std::int64_t total = UpdateGold(-*gold, "buy_accessory"); total < 0)
            return {kNoEnoughGold, -total};
    } else if (*dollar > 0) {
        if (const std::int64_t balance = UpdateDollar(0, *dollar); balance < 0)
            return {kNoEnoughDollar, -balance};
    }
    ++record_->boughtAccessories;
    MarkDirty();
    AddAccessory(accessory, true);
    return {};
}

// Stores the item without putting it on or charging for it. The worn set stays the same, yet
// ApplyEquipmentEffects is still needed to move summaryRevision_, because the skill summary is
// computed from the inventory as well.
void Player::AddAccessory(const json& accessory, bool bought) {
    record_->accessories.Add(accessory);
    record_->accessories.save();
    ApplyEquipmentEffects();
    MarkDirty();
    env_.services.log("accquire_acces", accessoryLog(accessory, bought), true);
}

// Takes the complete new worn list, not a change to it. The list must be stored on the first team
// member before the effects are applied, since ApplyEquipmentEffects reads it back from there. The
// team must not be empty.
void Player::dress(std::vector<json> worn) {
    record_->team.front().EquipAccessories(std::move(worn), true);
    ApplyEquipmentEffects();
    MarkDirty();
}

// The neighbour works out the new list from what is worn now plus the item, and dress stores it.
// The returned list is read back from the member, so it shows what was really stored.
std::vector<json> Player::putOn(const json& accessory) {
    const auto& member = record_->team.front();
    dress(nb_.accessories.EquipAccessory(member.id(), member.data().equippedAccessories, accessory));
    return GetEquippedAccessories();
}

// Only what the player owns is put on: a shop item tried on is not worn, nor are its boosters applied.
std::vector<json> Player::EquipAccessory(const json& accessory) {
    // A free item passes this test without being in the inventory, because GetOwnAccessoryQuantity
    // reports 1 for it. A refused item leaves the worn list as it was, and the caller gets that
    // list.
    if (GetOwnAccessoryQuantity(accessory) > 0) return putOn(accessory);
    return GetEquippedAccessories();
}

// Skips the ownership test of EquipAccessory. The item goes on the player's own record, so its
// boosters apply and the record is marked.
std::vector<json> Player::Demo_EquipAccessory(const json& accessory) {
    return putOn(accessory);
}

std::vector<json> Player::RemoveAccessory(const json& accessory) {
    const auto& member = record_->team.front();
    dress(nb_.accessories.RemoveAccessory(member.id(), member.data().equippedAccessories, accessory));
    return GetEquippedAccessories();
}

// Pays from the stored entry, once it is gone from the inventory: a second tap finds nothing to sell.
PurchaseResult Player::SellAccessory(const json& accessory) {
    auto& inventory = record_->accessories;
    const auto& owned = inventory.GetInventory();
    const auto it =
        std::find_if(owned.begin(), owned.end(), [&](const json& a) { return sameInstance(a, accessory); });
    if (it == owned.end()) return {kNotOwned};
    // A copy, because the entry is still needed for its price after Delete has taken it out of the
    // list that the iterator points into.
    const json stored = *it;
    // Taken off before it leaves the inventory, so that no sold item stays worn. This bypasses
    // dress, and the effects are applied once at the end of the sale.
    if (IsAccessoryEquipped(stored)) {
        auto& member = record_->team.front();
        member.EquipAccessories(
            nb_.accessories.RemoveAccessory(member.id(), member.data().equippedAccessories, stored), true);
    }
    inventory.Delete(stored);
    inventory.save();
    // The player gets an eighth of the dollar price, rounded down: 100 gives 12.5 and so 12.
    if (const double price = dollarPriceOf(stored); price > 0) UpdateDollar(jf::floorToInt(price / 8), 0);
    ApplyEquipmentEffects();
    MarkDirty();
    return {};
}

void Player::SetAccessories(const std::vector<json>& accessories) {
    dress(accessories);
}

void Player::SetAppearance(const json& characterId, const std::optional<std::vector<json>>& accessories) {
    auto& member = record_->team.front();
    member = Appearance(characterId, &env_);
    // No list means the character's default accessories, while an empty list means wearing
    // nothing. The member was replaced just above, so nothing worn before carries over.
    dress(accessories ? *accessories : nb_.accessories.GetDefaultAccessories(characterId));
}

// Rebuilds the team with a single member. Unlike dress, it neither applies boosters nor marks the
// record; it only moves the summary revision.
void Player::ResetAppearance(const AppearanceData& appearance) {
    auto& team = record_->team;
    team.clear();
    team.emplace_back(appearance.id, &env_);
    team.front().EquipAccessories(appearance.equippedAccessories, true);
    ++summaryRevision_;
}

std::vector<json> Player::GetEquippedAccessories() const {
    return record_->team.front().GetEquippedAccessoryList();
}

int Player::GetOwnAccessoryQuantity(const json& accessory) const {
    // An invalid price compares unequal to 0, so such an item is not taken as free and its
    // quantity comes from the inventory.
    const bool free = pricePart(accessory, "gold") == 0 && pricePart(accessory, "dollar") == 0;
    return free ? 1 : record_->accessories.GetQuantity(accessory);
}

bool Player::IsAccessoryEquipped(const json& accessory) const {
    return record_->team.front().isAccessoryEquipped(accessory);
}

json Player::IsAccessorySelectable(const json& accessory) const {
    // What is owned or free needs no further condition; the trophies and the worn set are
    // consulted only for the rest.
    if (GetOwnAccessoryQuantity(accessory) > 0) return {{"selectable", true}};
    const auto& member = record_->team.front();
    const TrophyView view(*this);
    return nb_.accessories.IsSelectable(
        {view, &record_->achievements, member.data().equippedAccessories, member.id()}, accessory);
}

std::int64_t Player::getNumberOfGloves() const {
    const auto& owned = record_->accessories.GetInventory();
    return std::count_if(owned.begin(), owned.end(), [](const json& a) { return hasRarity(a); });
}

// On copies: the apprentices are the real ones, the inventory and the worn list the copies'.
EquipmentTest Player::TestEquipment(const std::optional<json>& accessory) {
    const auto& r = *record_;
    const auto totals = nb_.apprentices._GetFightingSkills();
    const std::int64_t holders = nb_.apprentices.GetNumActiveApprentices();
    const StatValues self = r.fightingSkills.GetCurrentValues();
    const auto& inventory = r.accessories.GetInventory();
    std::vector<json> worn = r.team.front().data().equippedAccessories;
    StatValues skillBonus = r.fightingSkills.GetBonusValues();
    PhysicalSummary physical = GetCurrentPhysicalData();
    // Captures by reference, so the same expression gives the power before and after. The first
    // call must come before worn, skillBonus and physical are changed below.
    const auto power = [&] {
        return fightingPowerOf(summarise({self, skillBonus, totals, holders, inventory, worn}), physical);
    };
    const std::int64_t current = power();
    if (accessory) worn = nb_.accessories.EquipAccessory(r.team.front().id(), worn, *accessory);
    Boosters boosters = boostersOf(worn);
    // Replaces the bonus instead of adding to it, since the boosters were summed over the whole
    // trial set.
    skillBonus = std::move(boosters.skills);
    physical.bonus = std::move(boosters.physical);
    return {current, power()};
}

// Works the boosters out afresh from the whole worn list instead of adjusting for one item, so it
// must run after each change to that list.
void Player::ApplyEquipmentEffects() {
    auto& r = *record_;
    const Boosters b = boostersOf(r.team.front().data().equippedAccessories);
    r.fightingSkills.ChangeEquipmentBoost(b.skills);
    r.physicalData.ChangeEquipmentBoost(b.physical);
    r.stamina.ChangeRegenerationRate(b.energy);
    r.battlePoint.ChangeRegenerationRate(b.spirit);
    r.business->SetMultiplier(b.business);
    r.expMultiplier = b.exp;
    r.rageMultiplier = b.rage;
    ++summaryRevision_;
    env_.services.setNotifications();
}

// ---- businesses ----

std::optional<BusinessInfo> Player::GetBusinessInfo(const std::string& id) const {
    return record_->business->GetBusinessInfo(id, nb_.apprentices.GetNumApprentices());
}

PurchaseResult Player::BuyBusiness(const std::string& id) {
    const auto info = GetBusinessInfo(id);
    // No next step to buy is reported as sold out, the same as an unknown id.
    if (!info || !info->next) return {kSoldOut};
    const std::int64_t price = info->next->price;
    if (price < 0) return {kInvalidPrice};
    if (const std::int64_t balance = UpdateDollar(0, price); balance < 0) return {kNoEnoughDollar, -balance};
    AddBusiness(id);
    MarkDirty();
    // Read again after the purchase, so that the reply describes the business as it now stands.
    const auto now = GetBusinessInfo(id);
    return {kStatusOK, std::nullopt, now ? now->toJson() : json::object()};
}

void Player::AddBusiness(const std::string& id) {
    record_->business->AddBusiness(id);
}

std::optional<json> Player::KickBusiness(const std::string& id) {
    const auto info = GetBusinessInfo(id);
    if (!info) return std::nullopt;
    json result = {{"result", "ok"}, {"reward", json::object()}};
    // The clamp keeps a negative kick cost from turning into a stamina gain. The stamina is spent
    // before the bonus is asked for, so a refused kick pays nothing and returns an empty reward.
    if (!UpdateStamina(-std::max<std::int64_t>(0, info->kick))) {
        result["result"] = "not enough stamina";
        return result;
    }
    const std::int64_t bonus = record_->business->KickEfficiency(id);
    UpdateDollar(bonus, 0);
    result["reward"]["dollar"] = bonus;
    return result;
}

// Adds up count times base income: 3 at 100 and 2 at 250 give 800. Unknown ids, rows without a
// base income and counts that are no number add nothing. The equipment multiplier is not applied.
json Player::TotalBusinessEffect(const json& counts) const {
    double income = 0;
    if (counts.is_object())
        for (const auto& [id, count] : counts.items()) {
            const json* row = jf::find(tables_.businessServer, id);
            const auto base = row ? jf::number(*row, "base income") : std::nullopt;
            if (base && count.is_number()) income += count.get<double>() * *base;
        }
    return {{"income", jf::numberJson(income)}};
}

} // namespace game
