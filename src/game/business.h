#pragma once

#include "game/modelenv.h"

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace game {

// One row of the business tuning table (data/business/businessServer). Prices and incomes in dollars,
// incomes per payment cycle; the decline bounds are unit counts; efficiencies are percentages.
struct BusinessRow {
    std::int64_t unlockRank = 0;
    std::int64_t unlockApprentice = 0;
    double basePrice = 0;
    double maxPrice = 0;
    double priceIncreaseRate = 1;
    std::int64_t maxUpgrade = 0;
    double baseIncomeOld = 0;
    double baseIncome = 0;
    double minIncome = 0;
    std::int64_t incomeDeclStart = 0;
    std::int64_t incomeDeclEnd = 0;
    double minEfficiency = 0;
    double efficiencyDecrease = 0;
    std::int64_t kickCost = 0;
    double regenPerKick = 0;

    static BusinessRow fromJson(const nlohmann::json& row);
    // The income of the first n units: "base income" each up to the decline start, then falling along a
    // straight line to "min income" at the decline end, "min income" after it; the exact sum floored once.
    std::int64_t curve(std::int64_t n) const;
};

// The tuning table by business id, read once; the rows do not change during a run.
class BusinessTable {
public:
    BusinessTable() = default;
    explicit BusinessTable(const nlohmann::json& server);
    // None for an id the table lacks.
    const BusinessRow* row(std::string_view id) const;
    const std::map<std::string, BusinessRow, std::less<>>& rows() const { return rows_; }

private:
    std::map<std::string, BusinessRow, std::less<>> rows_;
};

// What the business screen shows of one business.
struct BusinessInfo {
    struct Next {
        std::int64_t income = 0; // the raw income with one unit more
        std::int64_t price = 0;
    };
    std::int64_t own = 0; // all units, legacy ones included
    std::int64_t max = 0;
    std::int64_t income = 0; // paid per cycle at the present efficiency
    double efficiency = 100;
    std::int64_t kick = 0;    // energy per kick
    std::int64_t unlock = 0;  // apprentices needed before a business without units is offered
    std::optional<Next> next; // none once no further unit can be bought
    std::optional<bool> locked;

    nlohmann::json toJson() const;
};

// One business of the player: units bought under the present rules, legacy units of the first rules (they
// earn "base income old" each) and an efficiency that falls with time and rises with kicks.
class BusinessState {
public:
    // None for an id the table lacks.
    static std::optional<BusinessState> New(std::string_view id, const BusinessTable& table);

    const std::string& id() const { return id_; }
    const BusinessRow& row() const { return *row_; }

    // Income of all units at full efficiency.
    std::int64_t getRawIncome() const { return rawIncome(own, own_v0.value_or(0)); }
    BusinessInfo investInfo() const;
    // One unit more, logged.
    void add(const ModelEnv& env);
    std::int64_t getIncome() const;
    std::int64_t getOwn() const { return own + own_v0.value_or(0); }
    void reduceEfficiency(std::int64_t cycles, const ModelEnv& env);
    // Restores efficiency and answers the bonus dollars; 0 and nothing else at full efficiency.
    std::int64_t kickEfficiency(const ModelEnv& env);
    double getEfficiency() const { return efficiency; }

    std::int64_t own = 0;
    double efficiency = 100;
    std::optional<std::int64_t> own_v0;

private:
    BusinessState(std::string id, const BusinessRow& row) : id_(std::move(id)), row_(&row) {}
    std::int64_t rawIncome(std::int64_t current, std::int64_t legacy) const;
    std::int64_t nextPrice() const;

    std::string id_;
    const BusinessRow* row_;
};

} // namespace game
