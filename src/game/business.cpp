/*
 * Works out what one business costs and earns from its tuning row and the units owned.
 * BusinessTable turns the server's JSON into rows and each BusinessState points into that table,
 * so the table must outlive the states. The unit counts give the income at full efficiency through
 * curve and rawIncome; getIncome then scales it by the efficiency, which falls with cycles and
 * rises with kicks.
 */
#include "game/business.h"

#include "game/jsonfields.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace game {

namespace jf = jsonfields;
using nlohmann::json;

// ---- the tuning table ----

namespace {

// The row's keys as the table spells them.
constexpr std::pair<const char*, std::int64_t BusinessRow::*> kWholeKeys[] = {
    {"unlock rank", &BusinessRow::unlockRank},        {"unlock apprentice", &BusinessRow::unlockApprentice},
    {"max upgrade", &BusinessRow::maxUpgrade},        {"income decl start", &BusinessRow::incomeDeclStart},
    {"income decl end", &BusinessRow::incomeDeclEnd}, {"kick cost", &BusinessRow::kickCost}};
constexpr std::pair<const char*, double BusinessRow::*> kNumberKeys[] = {
    {"base price", &BusinessRow::basePrice},
    {"max price", &BusinessRow::maxPrice},
    {"price increase rate", &BusinessRow::priceIncreaseRate},
    {"base income old", &BusinessRow::baseIncomeOld},
    {"base income", &BusinessRow::baseIncome},
    {"min income", &BusinessRow::minIncome},
    {"minimun efficiency", &BusinessRow::minEfficiency},
    {"efficiency decrease", &BusinessRow::efficiencyDecrease},
    {"regen per kick", &BusinessRow::regenPerKick}};

} // namespace

// Each entry of the two key tables pairs a JSON key with a member pointer. A key the row lacks
// keeps the struct's default, such as a price rate of 1, which holds the price flat.
BusinessRow BusinessRow::fromJson(const json& row) {
    BusinessRow r;
    for (const auto& [key, member] : kWholeKeys)
        r.*member = jf::integerOr(row, key, r.*member);
    for (const auto& [key, member] : kNumberKeys)
        r.*member = jf::numberOr(row, key, r.*member);
    return r;
}

// The declining units' sum is kept as a fraction over the decline's length, so that the one division at
// the end gives the exact floor.
std::int64_t BusinessRow::curve(std::int64_t n) const {
    if (n <= 0) return 0;
    const std::int64_t start = std::max<std::int64_t>(incomeDeclStart, 0);
    const std::int64_t span = std::max<std::int64_t>(incomeDeclEnd - start, 0);
    const auto flat = static_cast<double>(std::min(n, start));
    const auto declining = static_cast<double>(std::clamp<std::int64_t>(n - start, 0, span));
    const auto tail = static_cast<double>(std::max<std::int64_t>(n - start - span, 0));
    const double whole = (flat + declining) * baseIncome + tail * minIncome;
    // With the decline's end at or before its start, units past the start earn the minimum income
    // at once, and the division by span below must not run.
    if (span == 0) return jf::floorToInt(whole);
    // The first declining unit still earns the full base income; each later one loses a further
    // 1/span of the gap to the minimum. With start 2, end 6 and incomes 100 and 20, five units
    // give whole 500 and drop 80 * 3 = 240, so (500 * 4 - 240) / 4 = 440, which is 100 + 100 + 100
    // + 80 + 60.
    const double drop = (baseIncome - minIncome) * declining * (declining - 1) / 2;
    return jf::floorToInt((whole * static_cast<double>(span) - drop) / static_cast<double>(span));
}

BusinessTable::BusinessTable(const json& server) {
    if (!server.is_object()) return;
    // Rows that are not objects are left out, so New answers none for their ids.
    for (const auto& [id, row] : server.items())
        if (row.is_object()) rows_.emplace(id, BusinessRow::fromJson(row));
}

const BusinessRow* BusinessTable::row(std::string_view id) const {
    const auto it = rows_.find(id);
    return it == rows_.end() ? nullptr : &it->second;
}

json BusinessInfo::toJson() const {
    json j = {{"own", own},       {"max", max},
              {"income", income}, {"efficiency", jf::numberJson(efficiency)},
              {"kick", kick},     {"unlock", unlock}};
    if (next) j["next"] = {{"income", next->income}, {"price", next->price}};
    if (locked) j["locked"] = *locked;
    return j;
}

// ---- one business ----

std::optional<BusinessState> BusinessState::New(std::string_view id, const BusinessTable& table) {
    const BusinessRow* row = table.row(id);
    if (!row) return std::nullopt;
    return BusinessState(std::string(id), *row);
}

// Legacy units earn the old flat rate and the newer units take the curve's places after them.
std::int64_t BusinessState::rawIncome(std::int64_t current, std::int64_t legacy) const {
    if (legacy <= 0) return row_->curve(current);
    // If curve(2) is 200 and curve(5) is 440, 2 legacy and 3 newer units earn twice the old income
    // plus 240.
    return jf::floorToInt(static_cast<double>(legacy) * row_->baseIncomeOld +
                          static_cast<double>(row_->curve(current + legacy) - row_->curve(legacy)));
}

std::int64_t BusinessState::nextPrice() const {
    // Legacy units raise the price too: from a base of 1000 at rate 1.5, two units owned make the
    // next cost 2250, unless the maximum is lower.
    const double price = row_->basePrice * std::pow(row_->priceIncreaseRate, static_cast<double>(getOwn()));
    return jf::floorToInt(std::min(price, row_->maxPrice));
}

std::int64_t BusinessState::getIncome() const {
    return jf::floorToInt(static_cast<double>(getRawIncome()) * efficiency / 100);
}

BusinessInfo BusinessState::investInfo() const {
    BusinessInfo info{.own = getOwn(),
                      .max = row_->maxUpgrade,
                      .income = getIncome(),
                      .efficiency = efficiency,
                      .kick = row_->kickCost,
                      .unlock = row_->unlockApprentice};
    // The limit is compared with own alone, so legacy units do not use it up.
    if (own < row_->maxUpgrade) info.next = {rawIncome(own + 1, own_v0.value_or(0)), nextPrice()};
    return info;
}

void BusinessState::add(const ModelEnv& env) {
    ++own;
    env.services.log("business", {{"varchar:etype", "invest"}, {"text:bsn_id", id_}, {"int:own", getOwn()}});
}

void BusinessState::reduceEfficiency(std::int64_t cycles, const ModelEnv& env) {
    if (getOwn() <= 0) return;
    // The minimum is a floor for the result, however many cycles are passed at once.
    efficiency =
        std::max(efficiency - static_cast<double>(cycles) * row_->efficiencyDecrease, row_->minEfficiency);
    env.events.dispatch("MoneyFlowChanged");
}

std::int64_t BusinessState::kickEfficiency(const ModelEnv& env) {
    if (efficiency >= 100) return 0;
    efficiency = std::min(efficiency + row_->regenPerKick, 100.0);
    env.events.dispatch("MoneyFlowChanged");
    env.services.log("business", {{"varchar:etype", "kick"}, {"text:bsn_id", id_}});
    // The bonus comes from the raw income, so a low efficiency does not shrink it: at the default
    // rate of 0.1, a raw income of 440 gives 44.
    return jf::floorToInt(jf::numberOr(env.gameValues, "BusinessKickRate", 0.1) *
                          static_cast<double>(getRawIncome()));
}

} // namespace game
