#pragma once

#include "game/statnames.h"

#include <cstdint>
#include <optional>

namespace game {

// The player's apprentices as the player record uses them: the skill share they lend, their upkeep and
// the budget that decides which of them stay active. The list keeps its own file, "apprentices_" + user id
// + ".json", written by its own per-frame pass while its save lock is 0.
class Apprentices {
public:
    virtual ~Apprentices() = default;

    // Per fighting skill, the sum over the active apprentices of their lent share; none before the list was
    // first loaded.
    virtual std::optional<StatValues> _GetFightingSkills() const = 0;
    virtual std::int64_t GetNumApprentices() const = 0;
    virtual std::int64_t GetNumActiveApprentices() const = 0;
    // The upkeep of all of them, active or not; of the active ones.
    virtual std::int64_t GetUpkeep() const = 0;
    virtual std::int64_t GetCurrentUpkeep() const = 0;
    // The strongest whose upkeep fits into the budget stay active, the others rest.
    virtual void UpdateBudget(std::int64_t budget) = 0;

    virtual void LoadFromHDD() = 0;
    // 0 lets the list write its file; any other value holds it.
    virtual void LockSavingToHDD(int lock) = 0;
    virtual void _Debug_Reset() = 0;
};

// Until the apprentice list exists: nobody to lend skills or cost upkeep. Tests script its fields.
class ApprenticesStandIn final : public Apprentices {
public:
    std::optional<StatValues> _GetFightingSkills() const override { return loaded ? totals : std::nullopt; }
    std::int64_t GetNumApprentices() const override { return count; }
    std::int64_t GetNumActiveApprentices() const override { return active; }
    std::int64_t GetUpkeep() const override { return upkeep; }
    std::int64_t GetCurrentUpkeep() const override { return currentUpkeep; }
    void UpdateBudget(std::int64_t value) override { budget = value; }
    void LoadFromHDD() override {
        loaded = true;
        ++loads;
    }
    void LockSavingToHDD(int value) override { lock = value; }
    void _Debug_Reset() override {
        totals = StatValues{};
        count = active = upkeep = currentUpkeep = 0;
    }

    bool loaded = false;
    std::optional<StatValues> totals = StatValues{};
    std::int64_t count = 0;
    std::int64_t active = 0;
    std::int64_t upkeep = 0;
    std::int64_t currentUpkeep = 0;
    std::optional<std::int64_t> budget;
    int lock = 1;
    int loads = 0;
};

} // namespace game
