#pragma once

#include "game/apprentice.h"
#include "game/modelenv.h"
#include "game/statnames.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace game {

// A list of apprentices with the sums the player code reads. The roster's state, and the trial copy that
// previews the roster with a candidate in it.
struct ApprenticeList {
    std::vector<ApprenticeRecord> apprentices; // insertion order; a replaced apprentice moves to the end
    std::optional<StatValues> _fightingSkills; // lent values of the active entries; none before a recount
    std::int64_t upkeep = 0;                   // of the active entries
    std::int64_t upkeepForAll = 0;
    std::optional<std::int64_t> budget;

    std::int64_t GetNumActiveApprentices() const;
    const std::optional<StatValues>& _GetFightingSkills() const { return _fightingSkills; }
    void recount(const nlohmann::json& gameValues);
};

// The player's apprentices as the player record uses them: the skill share they lend, their upkeep and
// the budget that decides which of them stay active. The player code is their only writer; it passes its
// apprentice limit to every call that takes a maximum. Stronger and weaker compare GetFPI.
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

    virtual const std::vector<ApprenticeRecord>& _GetList() const = 0;
    // "new" when no entry has its uid, "upgrade" when that entry is weaker, else "downgrade".
    virtual std::string isNewApprentice(const ApprenticeRecord& rec) const = 0;
    // Only a free slot counts, even where rec would replace a weaker entry of its own uid.
    virtual bool isSpaceToAddApprentice(const ApprenticeRecord& rec, std::int64_t max) const = 0;
    // On a full roster only when an entry of another uid is weaker.
    virtual bool isWorthToAddApprentice(const ApprenticeRecord& rec, std::int64_t max) const = 0;
    // 0 when no entry has rec's uid; 2 when keepStronger and that entry is as strong or stronger (nothing
    // changes); else 1, the entry removed.
    virtual int RemoveApprentice(const ApprenticeRecord& rec, bool keepStronger = false) = 0;
    // 0 when added (a weaker entry of its uid replaced, whatever the count), -1 when refused.
    virtual int AddApprentice(const ApprenticeRecord& rec, std::int64_t max) = 0;
    // The uid as it arrived, text or number.
    virtual bool isApprentice(const nlohmann::json& uid) const = 0;
    virtual bool isApprenticeActive(const nlohmann::json& uid) const = 0;
    // The roster with rec in it, the real one untouched; a full roster without a weaker entry gives max + 1.
    virtual ApprenticeList TestApprentice(const ApprenticeRecord& rec, std::int64_t max) const = 0;
};

// The roster, with its own file "apprentices_" + user id + ".json" that a per-frame pass writes after
// changes while its save lock is 0.
class ApprenticeRoster final : public Apprentices {
public:
    static constexpr const char* kFilePrefix = "apprentices_";

    explicit ApprenticeRoster(const ModelEnv& env) : env_(env) {}

    std::optional<StatValues> _GetFightingSkills() const override { return state_._fightingSkills; }
    std::int64_t GetNumApprentices() const override {
        return static_cast<std::int64_t>(state_.apprentices.size());
    }
    std::int64_t GetNumActiveApprentices() const override { return state_.GetNumActiveApprentices(); }
    std::int64_t GetUpkeep() const override { return state_.upkeepForAll; }
    std::int64_t GetCurrentUpkeep() const override { return state_.upkeep; }
    void UpdateBudget(std::int64_t budget) override;

    void LoadFromHDD() override;
    void SaveToHDD();
    void LockSavingToHDD(int lock) override { lock_ = lock; }
    void _Debug_Reset() override;

    const std::vector<ApprenticeRecord>& _GetList() const override { return state_.apprentices; }
    std::string isNewApprentice(const ApprenticeRecord& rec) const override;
    bool isSpaceToAddApprentice(const ApprenticeRecord& rec, std::int64_t max) const override;
    bool isWorthToAddApprentice(const ApprenticeRecord& rec, std::int64_t max) const override;
    int RemoveApprentice(const ApprenticeRecord& rec, bool keepStronger = false) override;
    int AddApprentice(const ApprenticeRecord& rec, std::int64_t max) override;
    bool isApprentice(const nlohmann::json& uid) const override;
    bool isApprenticeActive(const nlohmann::json& uid) const override;
    ApprenticeList TestApprentice(const ApprenticeRecord& rec, std::int64_t max) const override;

    // The per-frame save pass.
    void onFrame();
    std::optional<std::int64_t> budget() const { return state_.budget; }
    int changeCount() const { return changes_; }
    int saveLock() const { return lock_; }

private:
    std::vector<ApprenticeRecord>::const_iterator find(const std::string& uid) const;
    std::int64_t strength(const ApprenticeRecord& rec) const { return GetFPI(rec, env_.gameValues); }
    // Whether the entry of rec's uid, if any, is as strong as rec or stronger.
    bool heldAsStrong(const ApprenticeRecord& rec) const;
    void changed();

    const ModelEnv& env_;
    ApprenticeList state_;
    int lock_ = 1;
    int changes_ = 0;
};

} // namespace game
