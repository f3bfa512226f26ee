#pragma once

#include "game/modelenv.h"
#include "game/statnames.h"
#include "platform/timers.h"

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace game {

class TrainingItems;
struct LimitBreakStep;

enum class TrainingState { Idle, Active, Rest, Passive };
// "active", "rest", "passive"; none when idle.
std::optional<std::string> trainingStateName(TrainingState state);
// Idle for none or a word it does not know.
TrainingState trainingStateFromName(const nlohmann::json& name);

// One stat of a set. Its shown value is base + allocated + current + inWorking, its ceiling
// base + allocated + max.
struct StatRecord {
    std::int64_t base = 0;
    std::int64_t allocated = 0;
    std::int64_t bonus = 0;
    std::int64_t current = 0;
    std::int64_t max = 0;
    std::int64_t min = 0;
    std::int64_t trainingRate = 0;
    std::int64_t inWorking = 0;
    nlohmann::json other = nlohmann::json::object();

    std::int64_t value() const { return base + allocated + current + inWorking; }
    nlohmann::json toJson() const;
    static StatRecord fromJson(const nlohmann::json& j);
};

// What the away report compares against: the state and the stats when the period began.
struct TrainingSnapshot {
    struct Stat {
        std::int64_t current = 0; // the shown value
        std::int64_t trainingRate = 0;
    };
    TrainingState trainingState = TrainingState::Idle;
    std::optional<std::string> trainingID;
    std::map<std::string, Stat> stats;
    nlohmann::json toJson() const;
};

// The training view the training screens, the home screen and the away report read.
struct TrainingData {
    StatValues current; // current.self
    StatValues limit;   // limit.self: without the bonus
    StatValues bonus;
    StatValues min; // with the bonus
    StatValues trainingRate;
    StatValues remainingRate;
    std::map<std::string, bool> maxedOut;
    TrainingSnapshot startingForThisPeriod;
    TrainingState trainingState = TrainingState::Idle;
    std::int64_t duration = 0;
    std::int64_t remaining = 0;
    std::optional<std::string> trainingID;
    nlohmann::json toJson() const;
};

struct LosingInfo {
    bool lose = false;
    std::int64_t startLosingIn = 0;
};

// The plain data of a set: what its file holds, and the earlier copy that HasChangedFrom takes.
struct StatTrainingData {
    std::vector<std::pair<std::string, StatRecord>> stats; // in the set's order
    std::optional<std::string> trainingID;
    TrainingState trainingState = TrainingState::Idle;
    std::int64_t trainingDuration = 0;
    std::int64_t secToFinish = 0;
    std::int64_t lastUpdateTime = 0; // 0: not yet started
    std::int64_t totalWorkingSec = 0;
    bool bNoSaveLoad = false;
    std::int64_t version = 3;
    std::int64_t checkSeed = 0; // the tamper check
    std::string checkSum;
    nlohmann::json other = nlohmann::json::object();

    StatRecord* find(std::string_view name);
    const StatRecord* find(std::string_view name) const;
};

// A training set: one group of stats and the training that runs on them through "active", "rest" and
// "passive". Sets of the player record keep their own file, prefix + user id + ".json".
class StatTraining {
public:
    StatTraining(std::string prefix, std::vector<std::string> names, bool bNoSaveLoad, const ModelEnv& env);
    static StatTraining New(std::string prefix, std::vector<std::string> names, bool bNoSaveLoad,
                            const ModelEnv& env) {
        return StatTraining(std::move(prefix), std::move(names), bNoSaveLoad, env);
    }

    // base = floor(factor × value); the rest of the value is trainable headroom.
    void SetBase(const StatValues& values, double factor = 1);
    void AllocatePoints(const StatValues& points);
    // The allocated points become the given totals (a commit carried over a restart).
    void SetAllocated(const StatValues& totals);
    void LimitBreak(const LimitBreakStep& step);
    // False, and nothing changes, for an id that the catalogue lacks.
    bool StartTraining(const std::string& id, std::int64_t now, const TrainingItems& catalogue);
    void StopTraining();
    // Advances the state machine to now; true when a shown value changed.
    bool Update(std::int64_t now);
    // The points actually added; none for points that are not positive.
    std::int64_t giveTrainingBonus(const std::string& stat, std::int64_t points);
    void ChangeEquipmentBoost(const StatValues& bonus);
    void full();

    StatValues GetCurrentValues() const;
    StatValues GetBonusValues() const;
    StatValues GetLimitValues() const;
    TrainingData GetTrainingData() const;
    LosingInfo startLosingParameterIn() const;
    // Whether a shown value moved: base, allocated, trained or in training (not the equipment bonus).
    bool HasChangedFrom(const StatTrainingData& earlier) const;
    nlohmann::json CloneForSave() const;
    void resetReport();
    // Refreshes the tamper check and marks the set to be written.
    void setDirty();
    bool IsSignatureValid() const;

    void load();
    // Queues the file's write when the set changed; true when it did, unless the storage told at once that it
    // failed. A failed write is tried again a second later.
    bool save();
    // The set as it is has reached its file: unchanged since a write that succeeded.
    bool onDisk() const;

    const StatTrainingData& data() const { return data_; }
    bool isDirty() const { return writer_.due(); }
    const std::string& prefix() const { return prefix_; }

private:
    void takeSnapshot();
    void apply(const nlohmann::json& stored);
    std::string signature(std::int64_t seed) const;
    std::int64_t tuningSeconds(const char* key, std::int64_t fallback) const;
    void endActive();
    void endRest();
    void commitAll();
    void goIdle();
    bool step(std::int64_t s);
    void notify(const nlohmann::json& payload) const;
    void notifyMaxed(const std::string& stat) const;
    void logTraining(const char* etype, const char* key, const std::string& id) const;

    std::string prefix_;
    const ModelEnv* env_;
    StatTrainingData data_;
    TrainingSnapshot startingForThisPeriod_;
    RetriedWrite writer_;
};

} // namespace game
