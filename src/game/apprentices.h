#pragma once

#include "game/jsonfields.h"
#include "game/statnames.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace game {

// What a trial roster with one more candidate would lend: the skill totals and the number of active
// apprentices, which hold the spare gloves.
struct ApprenticeTrial {
    StatValues fightingSkills;
    std::int64_t activeApprentices = 0;
};

// The player's apprentices as the player record uses them: the skill share they lend, their upkeep and
// the budget that decides which of them stay active. The list keeps its own file, "apprentices_" + user id
// + ".json", written by its own per-frame pass while its save lock is 0. Apprentice records are plain
// records ({"name", "uid", "team", "_level", "fightingSkills", "physicalData", "active", "upkeep",
// "sellingPrice"}), told apart by their uid.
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

    // The apprentice record of a fighter record (an opponent, a prize fighter); a friend's snapshot when
    // asApprentice is false.
    virtual nlohmann::json MakeApprentice(const nlohmann::json& fighter, bool asApprentice = true) const = 0;
    // The list itself, a list of apprentice records.
    virtual const nlohmann::json& _GetList() const = 0;
    // 0 when added (or a weaker copy of the same uid replaced), -1 when refused.
    virtual int AddApprentice(const nlohmann::json& apprentice, std::int64_t max) = 0;
    // 1 when the entry of that uid was removed, 0 when there was none.
    virtual int RemoveApprentice(const nlohmann::json& apprentice) = 0;
    // The list with the candidate in it, the real list untouched.
    virtual ApprenticeTrial TestApprentice(const nlohmann::json& candidate, std::int64_t max) const = 0;
    virtual bool isApprentice(const nlohmann::json& uid) const = 0;
    virtual bool isApprenticeActive(const nlohmann::json& uid) const = 0;
    // "new", "upgrade" or "downgrade".
    virtual std::string isNewApprentice(const nlohmann::json& apprentice) const = 0;
    virtual bool isSpaceToAddApprentice(const nlohmann::json& apprentice, std::int64_t max) const = 0;
    virtual bool isWorthToAddApprentice(const nlohmann::json& apprentice, std::int64_t max) const = 0;

    virtual void LoadFromHDD() = 0;
    // 0 lets the list write its file; any other value holds it.
    virtual void LockSavingToHDD(int lock) = 0;
    virtual void _Debug_Reset() = 0;
};

// Until the apprentice list exists: a plain list without strength rules, nobody lending skills or costing
// upkeep unless a test scripts it.
class ApprenticesStandIn final : public Apprentices {
public:
    std::optional<StatValues> _GetFightingSkills() const override { return loaded ? totals : std::nullopt; }
    std::int64_t GetNumApprentices() const override { return count; }
    std::int64_t GetNumActiveApprentices() const override { return active; }
    std::int64_t GetUpkeep() const override { return upkeep; }
    std::int64_t GetCurrentUpkeep() const override { return currentUpkeep; }
    void UpdateBudget(std::int64_t value) override { budget = value; }

    nlohmann::json MakeApprentice(const nlohmann::json& fighter, bool asApprentice) const override {
        nlohmann::json a = fighter.is_object() ? fighter : nlohmann::json::object();
        a["active"] = true;
        if (!asApprentice) a.erase("sellingPrice");
        return a;
    }
    const nlohmann::json& _GetList() const override { return list; }
    int AddApprentice(const nlohmann::json& apprentice, std::int64_t max) override {
        ++adds;
        const auto at = position(uidOf(apprentice));
        if (at < list.size()) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (static_cast<std::int64_t>(list.size()) >= max) {
            return -1;
        }
        list.push_back(apprentice);
        return 0;
    }
    int RemoveApprentice(const nlohmann::json& apprentice) override {
        const auto at = position(uidOf(apprentice));
        if (at >= list.size()) return 0;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
        return 1;
    }
    ApprenticeTrial TestApprentice(const nlohmann::json&, std::int64_t) const override { return trial; }
    bool isApprentice(const nlohmann::json& uid) const override { return position(uid) < list.size(); }
    bool isApprenticeActive(const nlohmann::json& uid) const override {
        const auto at = position(uid);
        return at < list.size() && jsonfields::flag(list[at], "active").value_or(false);
    }
    std::string isNewApprentice(const nlohmann::json& apprentice) const override {
        return isApprentice(uidOf(apprentice)) ? "downgrade" : "new";
    }
    bool isSpaceToAddApprentice(const nlohmann::json& apprentice, std::int64_t max) const override {
        return !isApprentice(uidOf(apprentice)) && static_cast<std::int64_t>(list.size()) < max;
    }
    bool isWorthToAddApprentice(const nlohmann::json& apprentice, std::int64_t max) const override {
        return isSpaceToAddApprentice(apprentice, max);
    }

    void LoadFromHDD() override {
        loaded = true;
        ++loads;
    }
    void LockSavingToHDD(int value) override { lock = value; }
    void _Debug_Reset() override {
        totals = StatValues{};
        count = active = upkeep = currentUpkeep = 0;
        list = nlohmann::json::array();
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
    int adds = 0;
    nlohmann::json list = nlohmann::json::array();
    ApprenticeTrial trial;

private:
    static nlohmann::json uidOf(const nlohmann::json& record) {
        const nlohmann::json* uid = jsonfields::find(record, "uid");
        return uid ? *uid : nlohmann::json();
    }
    std::size_t position(const nlohmann::json& uid) const {
        const std::string id = jsonfields::idText(uid);
        const auto it = std::find_if(list.begin(), list.end(), [&](const nlohmann::json& a) {
            return jsonfields::idText(uidOf(a)) == id;
        });
        return static_cast<std::size_t>(it - list.begin());
    }
};

} // namespace game
