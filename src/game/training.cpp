/*
 * Runs timed training on a group of stats and keeps the result in a user file. Update consumes the
 * time since the last call and moves the set from Active through Rest and Passive to Idle,
 * splitting a long absence at the phase boundaries. While a phase runs, its gain or loss sits in
 * inWorking, and commitAll folds it into current before another phase or training begins. setDirty
 * refreshes the checksum over the stats and marks the set for writing, so it has to follow the
 * change it covers. load brings old files up to date before applying them, and save writes only a
 * set that is due.
 */
#include "game/training.h"

#include "game/jsonfields.h"
#include "game/limitbreak.h"
#include "game/trainingitems.h"
#include "platform/digest.h"

#include <algorithm>

namespace game {

namespace jf = jsonfields;

namespace {

// The shipped lengths of the rest and the decay, for a tuning table that lacks them.
constexpr std::int64_t kShippedPhaseSec = 172800;
// The floor that decay can reach is this share of the headroom; it is not a tuning value.
constexpr double kFloorFactor = 0.7;
// Every pass of the update loop ends a phase or consumes time up to a phase boundary, so a few passes
// cover any absence; the bound keeps a damaged state from spinning.
constexpr int kMaxUpdatePasses = 16;

// The order must match the pointer array in StatRecord::fromJson, which pairs names and fields by
// index; reordering one list alone would load values into the wrong fields.
constexpr const char* kStatFields[] = {"base", "allocated", "bonus",        "current",
                                       "max",  "min",       "trainingRate", "inWorking"};

// Rounds down: a headroom of 25 gives 17.5 and so a floor of 17.
std::int64_t floorShare(std::int64_t max) {
    return jf::floorToInt(kFloorFactor * static_cast<double>(max));
}

} // namespace

// Idle has no word, so the writers of JSON leave the key out for it.
std::optional<std::string> trainingStateName(TrainingState state) {
    switch (state) {
    case TrainingState::Active: return "active";
    case TrainingState::Rest: return "rest";
    case TrainingState::Passive: return "passive";
    case TrainingState::Idle: break;
    }
    return std::nullopt;
}

TrainingState trainingStateFromName(const nlohmann::json& name) {
    if (name == "active") return TrainingState::Active;
    if (name == "rest") return TrainingState::Rest;
    if (name == "passive") return TrainingState::Passive;
    return TrainingState::Idle;
}

nlohmann::json StatRecord::toJson() const {
    nlohmann::json j = {{"base", base},
                        {"allocated", allocated},
                        {"bonus", bonus},
                        {"current", current},
                        {"max", max},
                        {"min", min},
                        {"trainingRate", trainingRate},
                        {"inWorking", inWorking}};
    jf::addOtherKeys(j, other);
    return j;
}

// A missing field reads as 0. Keys outside the known eight go to other, and toJson adds them back,
// so data this code does not use survives a load and save.
StatRecord StatRecord::fromJson(const nlohmann::json& j) {
    StatRecord r;
    std::int64_t* fields[] = {&r.base, &r.allocated, &r.bonus,        &r.current,
                              &r.max,  &r.min,       &r.trainingRate, &r.inWorking};
    for (std::size_t i = 0; i < std::size(kStatFields); ++i)
        *fields[i] = jf::integerOr(j, kStatFields[i], 0);
    r.other = jf::otherKeys(
        j, {"base", "allocated", "bonus", "current", "max", "min", "trainingRate", "inWorking"});
    return r;
}

// Stats share the top level with trainingState and trainingID and are written last, so a stat with
// one of those names would replace that entry.
nlohmann::json TrainingSnapshot::toJson() const {
    nlohmann::json j = nlohmann::json::object();
    if (auto s = trainingStateName(trainingState)) j["trainingState"] = *s;
    if (trainingID) j["trainingID"] = *trainingID;
    for (const auto& [name, s] : stats)
        j[name] = {{"current", s.current}, {"trainingRate", s.trainingRate}};
    return j;
}

nlohmann::json TrainingData::toJson() const {
    nlohmann::json j = {{"current", {{"self", current}}},
                        {"limit", {{"self", limit}}},
                        {"bonus", bonus},
                        {"min", min},
                        {"trainingRate", trainingRate},
                        {"remainingRate", remainingRate},
                        {"maxedOut", maxedOut},
                        {"startingForThisPeriod", startingForThisPeriod.toJson()},
                        {"duration", duration},
                        {"remaining", remaining}};
    if (auto s = trainingStateName(trainingState)) j["trainingState"] = *s;
    if (trainingID) j["trainingID"] = *trainingID;
    return j;
}

StatRecord* StatTrainingData::find(std::string_view name) {
    for (auto& [n, r] : stats)
        if (n == name) return &r;
    return nullptr;
}

// The cast is harmless because the other overload only searches and changes nothing.
const StatRecord* StatTrainingData::find(std::string_view name) const {
    return const_cast<StatTrainingData*>(this)->find(name);
}

StatTraining::StatTraining(std::string prefix, std::vector<std::string> names, bool bNoSaveLoad,
                           const ModelEnv& env)
    : prefix_(std::move(prefix)), env_(&env) {
    for (auto& n : names)
        data_.stats.emplace_back(std::move(n), StatRecord{});
    data_.bNoSaveLoad = bNoSaveLoad;
    // The checksum is set directly here, since setDirty would mark a set to be written before
    // anything in it has changed.
    data_.checkSum = signature(data_.checkSeed);
    takeSnapshot();
}

// --- changes from outside -----------------------------------------------------------------------------

void StatTraining::SetBase(const StatValues& values, double factor) {
    // Splits a value into a fixed base and trainable headroom: 90 with factor 0.5 gives base 45,
    // max 45 and min 31. With factor 1 the headroom is 0, and nothing can be trained until
    // LimitBreak raises it. Trained and allocated points stay as they are, and unknown names are
    // skipped.
    for (const auto& [name, value] : values) {
        if (auto* r = data_.find(name)) {
            r->base = jf::floorToInt(factor * static_cast<double>(value));
            r->max = value - r->base;
            r->min = floorShare(r->max);
        }
    }
    setDirty();
}

void StatTraining::AllocatePoints(const StatValues& points) {
    for (const auto& [name, p] : points)
        if (auto* r = data_.find(name)) r->allocated += p;
    setDirty();
}

// Sets totals where AllocatePoints adds, so applying the same commit twice has no further effect.
// A repeat does not mark the set dirty either, which avoids a needless write.
void StatTraining::SetAllocated(const StatValues& totals) {
    bool changed = false;
    for (auto& [name, r] : data_.stats)
        if (auto it = totals.find(name); it != totals.end() && r.allocated != it->second) {
            r.allocated = it->second;
            changed = true;
        }
    if (changed) setDirty();
}

void StatTraining::LimitBreak(const LimitBreakStep& step) {
    for (auto& [name, r] : data_.stats) {
        auto it = step.increments.find(name);
        if (it == step.increments.end() || it->second <= 0) continue;
        r.max += it->second;
        // The floor is taken anew from the whole headroom, not raised by the increment: going from
        // 25 to 35 moves it from 17 to 24.
        r.min = floorShare(r.max);
        env_->services.log("training", {{"varchar:etype", "upgrade"}, {"text:phs_id", name}});
    }
    setDirty();
    env_->services.setNotifications();
}

// The catalogue lookup comes first so that an unknown id leaves a running training untouched. A
// known id replaces whatever phase is running, and the points gained so far are kept by commitAll.
bool StatTraining::StartTraining(const std::string& id, std::int64_t now, const TrainingItems& catalogue) {
    const TrainingRow* row = catalogue.find(id);
    if (!row) return false;
    data_.trainingID = id;
    const double multiplier = jf::numberOr(env_->gameValues, "eve_durationMin_multiplier", 1);
    // Minutes become seconds, scaled by the multiplier: 3 minutes at 0.5 last 90 seconds. The
    // lower limit of 1 keeps a tiny or zero product from giving a training without length.
    data_.trainingDuration = std::max<std::int64_t>(1, jf::floorToInt(60 * multiplier * row->durationMin));
    data_.secToFinish = data_.trainingDuration;
    data_.trainingState = TrainingState::Active;
    // Must come before the new rates are set: it banks the points of the previous training, which
    // step would otherwise overwrite in inWorking, and it clears the rates.
    commitAll();
    // trainingRate is the gain over the entire training, not per second; step scales it by
    // progress. Stats the row does not mention get 0.
    for (auto& [name, r] : data_.stats) {
        auto it = row->training.find(name);
        r.trainingRate = it == row->training.end() ? 0 : it->second;
    }
    Update(now);
    logTraining("start", "text:trn_id", id);
    setDirty();
    takeSnapshot();
    env_->services.setNotifications();
    return true;
}

// Keeps the points gained up to the last update and clears the rates. A cancelled Active phase
// keeps its clock and runs out without gain; endActive then finds no id, announces nothing and
// goes on as after a finished training. The log entry comes first because it needs the id.
void StatTraining::StopTraining() {
    if (data_.trainingID) logTraining("cancel", "text:trn_id", *data_.trainingID);
    commitAll();
    data_.trainingID.reset();
    Update(env_->clock.GetCurrentTime());
    setDirty();
}

// Adds straight to current, up to the ceiling, and returns what was added. With current 28 and max
// 30, 5 points add 2. An unknown stat gets nothing.
std::int64_t StatTraining::giveTrainingBonus(const std::string& stat, std::int64_t points) {
    StatRecord* r = data_.find(stat);
    // A bonus only ever adds: a negative one would take a value below its floor.
    if (!r || points <= 0) return 0;
    const std::int64_t before = r->current;
    // The clamp needs a lower bound no greater than its upper one, which the check for positive
    // points guarantees. A current already above max gives negative headroom and so adds 0.
    r->current += std::clamp<std::int64_t>(r->max - r->current, 0, points);
    // The bonus takes precedence over points still in training. With max 30, current 20 and
    // inWorking 6, a bonus of 8 makes current 28 and cuts inWorking to 2, so the shown value rises
    // by only 4.
    if (r->trainingRate > 0 && r->current + r->inWorking > r->max) r->inWorking = r->max - r->current;
    const std::int64_t added = r->current - before;
    if (added > 0) {
        if (r->current == r->max) notifyMaxed(stat);
        setDirty();
    }
    return added;
}

// Replaces the bonus rather than adding to it. A stat missing from the argument keeps its old
// bonus, so removing one takes an explicit 0.
void StatTraining::ChangeEquipmentBoost(const StatValues& bonus) {
    for (const auto& [name, b] : bonus)
        if (auto* r = data_.find(name)) r->bonus = b;
    setDirty();
}

// Leaves the phase and its clock alone; with rates at 0 the rest of the phase passes without
// effect on the stats.
void StatTraining::full() {
    for (auto& [name, r] : data_.stats) {
        r.current = r.max;
        r.inWorking = 0;
        r.trainingRate = 0;
    }
    setDirty();
}

// --- the state machine ----------------------------------------------------------------------------------

bool StatTraining::Update(std::int64_t now) {
    // A time of 0 marks a set that was never updated; starting from now makes the first elapsed
    // time 0 instead of the full clock value.
    if (data_.lastUpdateTime == 0) data_.lastUpdateTime = now;
    std::int64_t left = now - data_.lastUpdateTime;
    data_.lastUpdateTime = now;

    bool changed = false;
    // Take 200000 seconds away with 100 left of Active and a rest of 172800. The passes use up
    // 100, end Active, use up 172800, end Rest, and leave 27100 seconds for Passive.
    for (int pass = 0; pass < kMaxUpdatePasses; ++pass) {
        const TrainingState state = data_.trainingState;
        // A stored phase can have no time left; it ends now rather than waiting for a step that never
        // comes.
        if (state != TrainingState::Idle && data_.secToFinish <= 0) {
            // The three tests read the copy of the state taken at the top of the pass, so a phase
            // begun by one of them is not ended by the next.
            if (state == TrainingState::Active) endActive();
            if (state == TrainingState::Rest) endRest();
            if (state == TrainingState::Passive) goIdle();
            continue;
        }
        if (left <= 0 || state == TrainingState::Idle) break;
        // Cutting the time at the phase end keeps each step within one phase, which step relies on
        // when it works out progress.
        const std::int64_t s = std::min(left, data_.secToFinish);
        left -= s;
        // step stands first because || would skip the call, and its progress, once changed is
        // true.
        changed = step(s) || changed;
        // Decay that has nothing left to take ends early. The remaining time is then dropped,
        // since an idle set consumes none.
        if (state == TrainingState::Passive &&
            std::none_of(data_.stats.begin(), data_.stats.end(),
                         [](const auto& st) { return st.second.trainingRate < 0; }))
            goIdle();
    }
    if (changed) setDirty();
    return changed;
}

// Expects s to be no more than secToFinish. inWorking is computed afresh from overall progress,
// not added up per call, so rounding errors do not build up: a rate of 10 halfway through gives 5
// however many calls led there.
bool StatTraining::step(std::int64_t s) {
    const TrainingState state = data_.trainingState;
    if (state == TrainingState::Active) data_.totalWorkingSec += s;
    data_.secToFinish -= s;
    const auto duration = static_cast<double>(std::max<std::int64_t>(1, data_.trainingDuration));
    const double progress = (duration - static_cast<double>(data_.secToFinish)) / duration;

    bool changed = false;
    for (auto& [name, r] : data_.stats) {
        const std::int64_t before = r.value();
        // Remembers whether the stat was below its ceiling before this step, so that only the step
        // that reaches the ceiling sends the notice.
        const bool belowMax = r.current + r.inWorking < r.max;
        if (state == TrainingState::Active && r.trainingRate > 0) {
            r.inWorking = jf::floorToInt(static_cast<double>(r.trainingRate) * progress);
            if (r.current + r.inWorking >= r.max) {
                r.inWorking = r.max - r.current;
                if (belowMax) notifyMaxed(name);
            }
        } else if (state == TrainingState::Passive && r.trainingRate < 0) {
            // A loss rounds toward zero.
            r.inWorking = jf::ceilToInt(static_cast<double>(r.trainingRate) * progress);
            // At the floor the loss is banked as exactly min and the rate cleared, which lets
            // Update see that nothing decays any more. With max 25, min 17, current 20 and rate
            // -8, half the term gives -4, and 16 becomes 17.
            if (r.current + r.inWorking <= r.min) {
                r.current = r.min;
                r.inWorking = 0;
                r.trainingRate = 0;
            }
        }
        changed = changed || r.value() != before;
    }
    return changed;
}

// Banks the gain and then announces the end, but only while an id is set, which a cancelled
// training no longer has. The event goes out before the id is cleared and before the state moves
// on.
void StatTraining::endActive() {
    commitAll();
    if (data_.trainingID) {
        env_->events.dispatch("TrainingFinished", {{"id", *data_.trainingID}});
        notify({{"icon", "Training"}, {"message", "TrainingFinished"}});
    }
    data_.trainingID.reset();
    setDirty();
    // When this tutorial check holds, the set goes straight to Idle, so neither rest nor decay
    // follows.
    if (env_->services.isTutorialPositive("1stUpgradedTraining")) {
        goIdle();
        return;
    }
    data_.trainingState = TrainingState::Rest;
    // Duration and remaining time start out equal, so the progress of the new phase begins at 0.
    data_.trainingDuration = data_.secToFinish = tuningSeconds("TrainingReduceStart", kShippedPhaseSec);
}

void StatTraining::endRest() {
    data_.trainingState = TrainingState::Passive;
    data_.trainingDuration = data_.secToFinish = tuningSeconds("TrainingMinimumTerm", kShippedPhaseSec);
    // A stat at its ceiling or at its floor does not decay.
    for (auto& [name, r] : data_.stats) {
        const std::int64_t trained = r.current + r.inWorking;
        // The rate is the full drop from ceiling to floor over the term, whatever the stat has
        // now. With max 25 and min 17 it is -8, so a stat at 20 reaches its floor after 3/8 of the
        // term.
        r.trainingRate = r.min < trained && trained < r.max ? r.min - r.max : 0;
        r.inWorking = 0;
    }
}

// Moves points from inWorking to current, so the shown value stays the same. A negative inWorking
// banks a loss in the same way.
void StatTraining::commitAll() {
    for (auto& [name, r] : data_.stats) {
        r.current += r.inWorking;
        r.inWorking = 0;
        r.trainingRate = 0;
    }
}

void StatTraining::goIdle() {
    commitAll();
    data_.trainingState = TrainingState::Idle;
    data_.trainingDuration = 0;
    data_.secToFinish = 0;
}

// A missing key takes the fallback, while a present value is used even when small: 0.5 rounds down
// to 0 and is raised to 1.
std::int64_t StatTraining::tuningSeconds(const char* key, std::int64_t fallback) const {
    auto v = jf::number(env_->gameValues, key);
    // The server can send a length of 0 or less; a phase lasts at least a second.
    return std::max<std::int64_t>(1, v ? jf::floorToInt(*v) : fallback);
}

// --- reads ----------------------------------------------------------------------------------------------

StatValues StatTraining::GetCurrentValues() const {
    // The equipment bonus is not part of these values; GetBonusValues gives it separately.
    StatValues out;
    for (const auto& [name, r] : data_.stats)
        out[name] = r.value();
    return out;
}

StatValues StatTraining::GetBonusValues() const {
    StatValues out;
    for (const auto& [name, r] : data_.stats)
        out[name] = r.bonus;
    return out;
}

// Includes the equipment bonus, unlike the limit in GetTrainingData, so the two must not be
// swapped.
StatValues StatTraining::GetLimitValues() const {
    StatValues out;
    for (const auto& [name, r] : data_.stats)
        out[name] = r.base + r.allocated + r.bonus + r.max;
    return out;
}

// The remaining rate is the smaller of what the phase still brings and the free headroom: rate 10,
// inWorking 4, current 20 and max 25 give min(6, 1) = 1. During decay it is negative.
TrainingData StatTraining::GetTrainingData() const {
    TrainingData d;
    for (const auto& [name, r] : data_.stats) {
        d.current[name] = r.value();
        d.limit[name] = r.base + r.allocated + r.max;
        d.bonus[name] = r.bonus;
        d.min[name] = r.base + r.allocated + r.bonus + r.min;
        d.trainingRate[name] = r.trainingRate;
        // What is still to come, no more than the headroom that is left.
        d.remainingRate[name] = std::min(r.trainingRate - r.inWorking, r.max - r.current - r.inWorking);
        d.maxedOut[name] = r.current + r.inWorking >= r.max;
    }
    d.startingForThisPeriod = startingForThisPeriod_;
    d.trainingState = data_.trainingState;
    d.duration = data_.trainingDuration;
    d.remaining = data_.secToFinish;
    d.trainingID = data_.trainingID;
    return d;
}

// Foretells the test that endRest will make. All stats share one clock, so the first one due to
// decay settles the answer. Idle and Passive report no coming loss, even when decay is already
// running.
LosingInfo StatTraining::startLosingParameterIn() const {
    for (const auto& [name, r] : data_.stats) {
        if (data_.trainingState == TrainingState::Active) {
            // A stat that the training takes to its ceiling is safe.
            const std::int64_t after = r.current + r.trainingRate;
            // trainingRate already contains inWorking, so adding that too would count it twice.
            // With 600 seconds left and the default rest, the answer is 173400.
            if (r.min < after && after < r.max)
                return {true, data_.secToFinish + tuningSeconds("TrainingReduceStart", kShippedPhaseSec)};
        } else if (data_.trainingState == TrainingState::Rest) {
            if (r.min < r.current && r.current < r.max) return {true, data_.secToFinish};
        }
    }
    return {};
}

// Compares the parts and not their sum, so points that merely move from inWorking to current also
// count as a change. A stat the earlier copy lacks counts as changed too.
bool StatTraining::HasChangedFrom(const StatTrainingData& earlier) const {
    for (const auto& [name, r] : data_.stats) {
        const StatRecord* e = earlier.find(name);
        // Allocated points count too: they are how a skill is raised, and other players must see it.
        if (!e || e->current != r.current || e->base != r.base || e->allocated != r.allocated ||
            e->inWorking != r.inWorking)
            return true;
    }
    return false;
}

// --- change tracking and the file -----------------------------------------------------------------------

void StatTraining::takeSnapshot() {
    TrainingSnapshot s;
    s.trainingState = data_.trainingState;
    s.trainingID = data_.trainingID;
    for (const auto& [name, r] : data_.stats)
        s.stats[name] = {r.value(), r.trainingRate};
    startingForThisPeriod_ = std::move(s);
}

void StatTraining::resetReport() {
    takeSnapshot();
}

// The text hashed is the seed followed by the stats in the set's order. Whatever
// StatRecord::toJson writes is part of it, so a new or renamed field makes sums stored earlier
// stop matching.
std::string StatTraining::signature(std::int64_t seed) const {
    nlohmann::json stats = nlohmann::json::array();
    for (const auto& [name, r] : data_.stats)
        stats.push_back({name, r.toJson()});
    return platform::md5Hex(std::to_string(seed) + stats.dump());
}

void StatTraining::setDirty() {
    // The seed goes up before the sum is taken, because IsSignatureValid computes the sum again
    // with the stored seed.
    data_.checkSeed += 1;
    data_.checkSum = signature(data_.checkSeed);
    writer_.markDue();
}

bool StatTraining::IsSignatureValid() const {
    return data_.checkSum == signature(data_.checkSeed);
}

nlohmann::json StatTraining::CloneForSave() const {
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [name, r] : data_.stats)
        j[name] = r.toJson();
    if (data_.trainingID) j["trainingID"] = *data_.trainingID;
    // An idle set writes no state, and apply leaves the state alone when the key is absent, so a
    // new set that loads such a file stays Idle.
    if (auto s = trainingStateName(data_.trainingState)) j["trainingState"] = *s;
    j["trainingDuration"] = data_.trainingDuration;
    j["secToFinish"] = data_.secToFinish;
    j["lastUpdateTime"] = data_.lastUpdateTime;
    j["totalWorkingSec"] = data_.totalWorkingSec;
    j["bNoSaveLoad"] = data_.bNoSaveLoad;
    j["version"] = data_.version;
    j["checkSeed"] = data_.checkSeed;
    j["checkSum"] = data_.checkSum;
    jf::addOtherKeys(j, data_.other);
    return j;
}

namespace {

// The keys apply treats as its own. A key added to CloneForSave belongs here too, or a loaded copy
// would also land in other.
constexpr std::string_view kSetFields[] = {"trainingID",
                                           "trainingState",
                                           "trainingDuration",
                                           "secToFinish",
                                           "lastUpdateTime",
                                           "totalWorkingSec",
                                           "bNoSaveLoad",
                                           "version",
                                           "checkSeed",
                                           "checkSum",
                                           "dirty",
                                           "delayedDirty",
                                           "startingForThisPeriod"};

// Older files kept a state per stat; the set takes one state from them, and a decay in progress is
// dropped.
void migrateToVersion2(nlohmann::json& file, const StatTrainingData& set, std::int64_t restSec) {
    // One active stat is enough to make the whole set active; the id and times at the top of the
    // file are then kept.
    const bool active = std::any_of(set.stats.begin(), set.stats.end(), [&](const auto& st) {
        const auto it = file.find(st.first);
        return it != file.end() && it->is_object() &&
               it->value("trainingState", nlohmann::json()) == "active";
    });
    if (active) {
        file["trainingState"] = "active";
    } else {
        // Without an active stat the set begins a full rest, whatever phase its stats were in.
        file["trainingState"] = "rest";
        file.erase("trainingID");
        file["trainingDuration"] = restSec;
        file["secToFinish"] = restSec;
    }
    // Missing times become 0. For an active set the next Update then ends the phase at once.
    for (const char* key : {"secToFinish", "trainingDuration"})
        if (!jf::integer(file, key)) file[key] = 0;
    for (const auto& [name, unused] : set.stats) {
        auto it = file.find(name);
        if (it == file.end() || !it->is_object()) continue;
        // Clearing inWorking together with the rate cancels a loss not yet banked: current 20 with
        // -3 in working shows 20 points again.
        if (jf::integerOr(*it, "trainingRate", 0) < 0) {
            (*it)["trainingRate"] = 0;
            (*it)["inWorking"] = 0;
        }
        // Left in place, these keys would pass into the record's other data and be written back
        // with each save.
        for (const char* key : {"trainingState", "workingSec", "secToFinish", "trainingDuration"})
            it->erase(key);
    }
    file["version"] = 2;
}

} // namespace

// Set fields missing from the file keep their present values, but a stat object replaces its
// record as a whole, with missing fields read as 0. Unknown keys are kept in other for the next
// save.
void StatTraining::apply(const nlohmann::json& file) {
    for (auto& [name, r] : data_.stats) {
        auto it = file.find(name);
        if (it != file.end() && it->is_object()) r = StatRecord::fromJson(*it);
    }
    if (file.contains("trainingID")) data_.trainingID = jf::text(file, "trainingID");
    if (file.contains("trainingState")) data_.trainingState = trainingStateFromName(file["trainingState"]);
    data_.trainingDuration = jf::integerOr(file, "trainingDuration", data_.trainingDuration);
    data_.secToFinish = jf::integerOr(file, "secToFinish", data_.secToFinish);
    data_.lastUpdateTime = jf::integerOr(file, "lastUpdateTime", data_.lastUpdateTime);
    data_.totalWorkingSec = jf::integerOr(file, "totalWorkingSec", data_.totalWorkingSec);
    data_.bNoSaveLoad = jf::flag(file, "bNoSaveLoad").value_or(data_.bNoSaveLoad);
    data_.version = jf::integerOr(file, "version", data_.version);
    data_.checkSeed = jf::integerOr(file, "checkSeed", data_.checkSeed);
    data_.checkSum = jf::text(file, "checkSum").value_or(data_.checkSum);
    for (const auto& [k, v] : file.items()) {
        const bool known = std::find(std::begin(kSetFields), std::end(kSetFields), k) != std::end(kSetFields);
        if (!known && !data_.find(k)) data_.other[k] = v;
    }
    for (const char* runtime : {"dirty", "delayedDirty", "startingForThisPeriod"})
        data_.other.erase(runtime);
    // A phase lasts at least a second, so that progress never divides by zero.
    if (data_.trainingState != TrainingState::Idle)
        data_.trainingDuration = std::max<std::int64_t>(1, data_.trainingDuration);
}

void StatTraining::load() {
    if (data_.bNoSaveLoad) return;
    auto stored = loadUserFile(*env_, prefix_);
    if (!stored || !stored->is_object()) return;
    nlohmann::json file = std::move(*stored);
    // Read before the migration, which writes version 2 into the file; read afterwards, an old
    // file would be taken for a version 2 file below.
    const std::int64_t version = jf::integerOr(file, "version", 0);
    if (version < 2) migrateToVersion2(file, data_, tuningSeconds("TrainingReduceStart", kShippedPhaseSec));
    apply(file);
    // A version 2 file gets a new sum and is marked for writing, so the next save stores it as
    // version 3. A version 3 file keeps its stored sum, so IsSignatureValid can compare it with
    // the loaded stats.
    if (version == 2) {
        setDirty();
    } else if (version < 2) {
        // The migration rewrote the stats in memory; the check follows them without forcing a write.
        data_.checkSum = signature(data_.checkSeed);
    }
    // The away report starts from the loaded state, so what a later Update changes shows up
    // against it.
    takeSnapshot();
}

bool StatTraining::save() {
    if (data_.bNoSaveLoad || !writer_.due()) return false;
    if (!userFileName(*env_, prefix_)) return false; // waits for the user id
    // Set before CloneForSave so that the file carries it. The checksum does not cover the version
    // and stays valid.
    data_.version = 3;
    return writer_.write(*env_, prefix_, CloneForSave());
}

bool StatTraining::onDisk() const {
    return !writer_.pending();
}

void StatTraining::notify(const nlohmann::json& payload) const {
    env_->events.dispatch("addNotification", payload);
}

// Remembers nothing about earlier notices, so callers decide when a stat has reached its ceiling.
void StatTraining::notifyMaxed(const std::string& stat) const {
    notify({{"icon", "Training"}, {"message", "ReachedMAXStat"}, {"skill", stat}});
}

void StatTraining::logTraining(const char* etype, const char* key, const std::string& id) const {
    env_->services.log("training", {{"varchar:etype", etype}, {key, id}});
}

} // namespace game
