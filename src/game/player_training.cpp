// Trainings, limit breaks and the gym on the player record.

#include "game/jsonfields.h"
#include "game/player.h"

namespace game {

namespace jf = jsonfields;
using nlohmann::json;

namespace {
// The values a gym level lists, each at 1.
constexpr const char* kGymStats[] = {"Stamina", "Ground Strength", "Standing Strength",
                                     "Defense", "Karate",          "Jujutsu",
                                     "KungFu",  "Boxing",          "Wrestling"};
} // namespace

void Player::SetBaseFightingSkills(const StatValues& values) {
    auto& skills = record_->fightingSkills;
    skills.SetBase(values, 1);
    skills.save();
    ++summaryRevision_;
}

void Player::SetBasePhysicalData(const StatValues& values) {
    auto& physical = record_->physicalData;
    physical.SetBase(values, kPhysicalBaseRatio);
    physical.save();
}

std::int64_t Player::giveTrainingBonus(const std::string& stat, std::int64_t points) {
    return record_->physicalData.giveTrainingBonus(stat, points);
}

std::map<std::string, TrainingOffer> Player::GetTrainingList() const {
    return tables_.trainingCatalogue.getTrainingList(record_->physicalData.GetTrainingData(),
                                                     env_.gameValues);
}

std::optional<TrainingRow> Player::GetTrainingInfo(const std::string& id) const {
    return tables_.trainingCatalogue.getTrainingInfo(record_->physicalData.GetTrainingData(), id,
                                                     env_.gameValues);
}

// Both prices are tested before either is paid.
PurchaseResult Player::EngageTraining(const std::string& id) {
    // The tests run from the training's existence over the player's level and the price to the
    // balances. Nothing on the record changes until they have passed, so a refusal leaves the
    // running training alone.
    const auto row = GetTrainingInfo(id);
    if (!row) return {kInvalidTraining};
    if (record_->_level < row->unlockLevel) return {kNotUnlocked};
    const std::int64_t dollar = row->price.dollar.value_or(0);
    const std::int64_t gold = row->price.gold.value_or(0);
    if (dollar < 0 || gold < 0) return {kInvalidPrice};
    // A negative check is the shortfall, and it is reported as a positive amount: -200 becomes
    // 200.
    if (dollar > 0 && CheckDollar(dollar) < 0) return {kNoEnoughDollar, -CheckDollar(dollar)};
    if (gold > 0 && CheckGold(gold) < 0) return {kNoEnoughGold, -CheckGold(gold)};
    if (dollar > 0) UpdateDollar(0, dollar);
    if (gold > 0) UpdateGold(-gold, "training");
    // What the running training gave until now stays.
    const std::int64_t now = env_.clock.GetCurrentTime();
    auto& physical = record_->physicalData;
    // The order matters: the running training is credited up to now, then stopped, and the new one
    // starts from the same moment, so no time is counted twice or lost between them.
    physical.Update(now);
    physical.StopTraining();
    physical.StartTraining(id, now, tables_.trainingCatalogue);
    env_.services.setNotifications();
    MarkDirty();
    return {};
}

// The record counts the steps bought per stat, so the one on offer is that count plus one: with
// none bought it is step 1. Null means the table has no further step.
const LimitBreakStep* Player::GetLimitBreakInfo(const std::string& stat) const {
    const std::int64_t bought = jf::integerOr(record_->limitbreak, stat, 0);
    return tables_.limitBreak.GetLimitBreakInfo(stat, bought + 1);
}

// Nullopt means there is no step to buy, or not yet at this level; a result with a status means a
// purchase was tried.
std::optional<PurchaseResult> Player::BuyLimitBreak(const std::string& stat) {
    const LimitBreakStep* step = GetLimitBreakInfo(stat);
    if (!step || record_->_level < step->unlockLevel) return std::nullopt;
    const std::int64_t price = step->price.dollar.value_or(0);
    if (price < 0) return PurchaseResult{kInvalidPrice};
    // UpdateDollar tests and pays in one call. A negative balance is taken as a refusal, and the
    // limit break is then neither applied nor counted.
    if (const std::int64_t balance = UpdateDollar(0, price); balance < 0)
        return PurchaseResult{kNoEnoughDollar, -balance};
    record_->physicalData.LimitBreak(*step);
    json& bought = record_->limitbreak;
    if (!bought.is_object()) bought = json::object();
    // Raising the count makes GetLimitBreakInfo offer the following step from now on.
    bought[stat] = jf::integerOr(bought, stat, 0) + 1;
    MarkDirty();
    return PurchaseResult{};
}

json Player::gymEntry(const GymLevel& level) const {
    json entry = {{"level", level.level}, {"price", level.price.toJson()}};
    for (const char* stat : kGymStats)
        entry[stat] = 1;
    return entry;
}

// "current", "next" and "max" are present only where the table has such a level, so a reader must
// allow for their absence. An unknown gym gives an empty object.
json Player::GetGymList() const {
    const auto& gyms = tables_.gyms;
    const char* id = GymTables::kGymId;
    if (!gyms.has(id)) return json::object();
    json list = {{"id", id}};
    if (const GymLevel* current = gyms.level(id, record_->gymLevel)) list["current"] = gymEntry(*current);
    if (const GymLevel* next = gyms.next(id, record_->gymLevel, record_->_level))
        list["next"] = gymEntry(*next);
    if (const GymLevel* last = gyms.last(id)) list["max"] = gymEntry(*last);
    return list;
}

// Says what happened: a gym level that is not there yet, or not at all, is not bought.
PurchaseResult Player::UpgradeGym() {
    const auto& gyms = tables_.gyms;
    const char* id = GymTables::kGymId;
    auto& r = *record_;
    const GymLevel* next = gyms.next(id, r.gymLevel, r._level);
    // A missing next level has two causes. If the table does hold the level after the present one,
    // the player's own level is too low for it; otherwise the last one is reached.
    if (!next) return {gyms.level(id, r.gymLevel + 1) ? kNotUnlocked : kSoldOut, std::nullopt, GetGymList()};
    const Price& price = next->price;
    // A dollar price goes first: gold is looked at only if there is none, and a level with neither
    // price costs nothing.
    if (price.dollar) {
        if (*price.dollar < 0) return {kInvalidPrice, std::nullopt, GetGymList()};
        if (const std::int64_t balance = UpdateDollar(0, *price.dollar); balance < 0)
            return {kNoEnoughDollar, -balance, GetGymList()};
    } else if (price.gold) {
        if (*price.gold < 0) return {kInvalidPrice, std::nullopt, GetGymList()};
        if (const std::int64_t total = UpdateGold(-*price.gold, "upgrade_gym"); total < 0)
            return {kNoEnoughGold, -total, GetGymList()};
    }
    // The level rises after payment and before the list is built, so the answer already shows the
    // new level as "current".
    ++r.gymLevel;
    MarkDirty();
    return {kStatusOK, std::nullopt, GetGymList()};
}

} // namespace game
