/*
 * Owns the player's record and changes, derives, saves and uploads it. MarkDirty asks for a save;
 * onFrame then writes the item files first, the record next and newly allocated fighting skills
 * last. UpdatePlayerEverySec drives the meters, money, trophies and fighting power. Three counters
 * tell old from new: summaryRevision_ for the cached skill summaries, recordEpoch_ for the record
 * in use and allocationRevision_ for spent skill points. LoadPlayerFromHDD must have run for the
 * current user before WriteRecordNow writes, and it replaces the record, so references into the
 * old one do not outlast it.
 */
#include "game/player.h"

#include "game/fighterrecord.h"
#include "game/jsonfields.h"
#include "game/money.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace game {

namespace jf = jsonfields;
using nlohmann::json;

namespace {

// A table that is not an object gives no ids.
std::set<std::string> rowIds(const json& table) {
    std::set<std::string> ids;
    if (table.is_object())
        for (const auto& [id, row] : table.items())
            ids.insert(id);
    return ids;
}

// The whole-number members of a stat map; nothing for anything else.
StatValues statValues(const json* values) {
    StatValues out;
    if (!values || !values->is_object()) return out;
    for (const auto& [name, value] : values->items())
        if (auto v = jf::toInteger(value)) out[name] = *v;
    return out;
}

// A fighter record can come from another player: any part of it may be missing or of the wrong kind.
StatValues statsOf(const json& fighter, const char* group) {
    // Looked up one level at a time, so that a missing group or a missing "self" ends in empty
    // stats.
    const json* values = jf::find(fighter, group);
    return statValues(values ? jf::find(*values, "self") : nullptr);
}

json meterSummary(const EnergyMeter& meter) {
    // All four values come from one copy, so they belong to the same moment. The base shown
    // includes the bonus.
    const MeterReadCopy copy = meter.CloneForRead();
    return {{"base", jf::numberJson(copy.base + copy.bonus)},
            {"val", jf::numberJson(copy.val)},
            {"secToFull", jf::numberJson(copy.secToFull)},
            {"secToRegen", jf::numberJson(copy.secToRegen)}};
}

// The owned rare accessories that are not worn, dearest first.
std::vector<json> spareGlovesOf(const std::vector<json>& inventory, const std::vector<json>& worn) {
    std::vector<json> spare;
    for (const auto& a : inventory)
        if (hasRarity(a) && !holdsInstance(worn, a)) spare.push_back(a);
    // The order counts: summarise hands out gloves from the front, one to each holder. Equal
    // gloves keep their inventory order.
    std::stable_sort(spare.begin(), spare.end(), gloveOrder);
    return spare;
}

} // namespace

// Turns businesses into trophy rows, so that a TrophySet can unlock them like an achievement. A
// business that needs 3 apprentices gets the condition "apprentice" >= 3, and its word
// "queueBusiness" makes QueueUnlocked put the business id on the queue of unlocked businesses.
json businessUnlockRows(const json& businessTable) {
    json rows = json::object();
    if (!businessTable.is_object()) return rows;
    for (const auto& [id, row] : businessTable.items()) {
        const auto needed = jf::number(row, "unlock apprentice");
        // A need of 1 or less, or none at all, makes no row.
        if (!needed || *needed <= 1) continue;
        rows[id] = {{"condition",
                     json::array({json::array(
                         {{{"operator", ">="}, {"operand", {"apprentice", jf::numberJson(*needed)}}}})})},
                    {"WhenAchieved", "receive"},
                    {"WhenReceived", "queueBusiness"},
                    {"silent", "x"}};
    }
    return rows;
}

std::int64_t Player::TrophyView::friendsWithStats(std::int64_t stats) const {
    const json friends = p_.nb_.friends.GetFriendStats();
    // Only an exact match counts, not a higher value. Anything but an object means no friends.
    if (!friends.is_object()) return 0;
    return std::count_if(friends.begin(), friends.end(),
                         [&](const json& f) { return jf::integer(f, "stats") == stats; });
}

// ---- making the player code ----

Player::Player(const ModelEnv& env, const PlayerTables& tables, PlayerNeighbours neighbours,
               std::int64_t buildNumber)
    : env_(env), tables_(tables), nb_(std::move(neighbours)), buildNumber_(buildNumber) {
    // The game value is multiplied into seconds: 10 gives 600, and UpdatePlayerEverySec takes one
    // off at a time.
    rankRefreshCountdown_ = 60 * jf::integerOr(env_.gameValues, "playerRankUpdatePeriod", 0);
    const std::set<std::string> moves = rowIds(tables_.moveServer);
    // The prototype has to be complete before freshRecord is called, since new records, those for
    // a load or a reset included, are built from it.
    prototype_.defaults = RecordDefaults::from(env_.gameValues);
    prototype_.achievements =
        TrophySet::New({tables_.trophyServer, tables_.achievementServer, tables_.moveServer,
                        tables_.trainingCatalogue.getTrainingUnlockConditions(),
                        businessUnlockRows(tables_.businessServer), tables_.modeServer},
                       moves, &env_.services);
    prototype_.reviewTiming = TrophySet::New({tables_.reviewServer}, moves, &env_.services);
    prototype_.rankItemTable = &tables_.rankItems;
    prototype_.newBusinessSet = nb_.newBusinessSet;
    prototype_.newChampionshipHistory = nb_.newChampionshipHistory;
    record_ = freshRecord();

    // A money event marks the record by itself, so whoever dispatches one need not call MarkDirty
    // for it.
    events_.push_back(env_.events.subscribe("MoneyFlowChanged", [this](const json&) { MarkDirty(); }));
    events_.push_back(
        env_.events.subscribe("onHomeSceneEntered", [this](const json&) { onHomeSceneEntered(); }));
    events_.push_back(env_.events.subscribe("applicationResumed", [this](const json&) {
        // The money report starts again from 0 on resuming. A sum that is absent stays absent, and
        // so stays out of the upload.
        auto& r = *record_;
        if (r.AccumulatedIncomeForThisPeriod) r.AccumulatedIncomeForThisPeriod = 0;
        if (r.AccumulatedExpenditureForThisPeriod) r.AccumulatedExpenditureForThisPeriod = 0;
        r.physicalData.resetReport();
    }));
}

std::unique_ptr<PlayerRecord> Player::freshRecord() const {
    return std::make_unique<PlayerRecord>(env_, prototype_);
}

// The revision makes the cached skill summaries stale, and the epoch keeps the callbacks of writes
// begun for the old record from touching the state of the new one. The old record is destroyed
// here, so a reference taken before this call must not be used after it.
void Player::replaceRecord(std::unique_ptr<PlayerRecord> record) {
    record_ = std::move(record);
    ++summaryRevision_;
    ++recordEpoch_;
}

// ---- the record and its derived values ----

json Player::GetPlayerStats(const std::optional<std::string>& key) const {
    if (!key) return record_->toJson();
    // Income is worked out by the businesses at the time of asking, not read from a field.
    if (*key == "income") return record_->business->income();
    return record_->field(*key).value_or(json());
}

json Player::GetPlayerMainStats() const {
    const auto& r = *record_;
    // In "money", delta is income less expenditure and can be negative; secToExpense is 0 until
    // the money loop has started.
    json j = {
        {"name", r.name},
        {"_level", r._level},
        {"_expToNextRatio", jf::numberJson(r._expToNextRatio)},
        {"bonusPoints", r.bonusPoints},
        {"gold", r.gold + r.gold_real}, // each within the cap: the sum is exact
        {"FPI", r._FPI},
        {"MaxFPI", r._MaxFPI},
        {"money",
         {{"dollar", r.dollar},
          {"delta", r.business->income() - r.expenditure},
          {"secToExpense", r.moneyLoopActivated ? jf::numberJson(r.business->GetTimeToGetPaid()) : json(0)}}},
        {"stamina", meterSummary(r.stamina)},
        {"battlePoint", meterSummary(r.battlePoint)},
        {"sparringPoint", meterSummary(r.sparringPoint)}};
    if (!r.nationality.is_null()) j["nationality"] = r.nationality;
    return j;
}

// Each mode has its own cache: Maximum counts all apprentices as glove holders, Current the active
// ones. A summary lasts for one frame at most, and less if the revision, the number of holders or
// the apprentices' totals change. The reference is into the cache, so a later call for the same
// mode can rewrite what it shows; copy what has to last.
const FightingSkillSummary& Player::GetFightingSkills(SkillMode mode) {
    SummaryCache& cache = mode == SkillMode::Maximum ? maximum_ : current_;
    const auto& apprentices = nb_.apprentices;
    const std::int64_t holders =
        mode == SkillMode::Maximum ? apprentices.GetNumApprentices() : apprentices.GetNumActiveApprentices();
    auto totals = apprentices._GetFightingSkills();
    const bool valid = cache.summary && cache.frame == frame_ && cache.revision == summaryRevision_ &&
                       cache.holders == holders && cache.apprentices == totals;
    if (!valid) {
        cache = {frame_, summaryRevision_, std::move(totals), holders, buildSummary(mode)};
    }
    return *cache.summary;
}

FightingSkillSummary Player::buildSummary(SkillMode mode) const {
    const auto& r = *record_;
    const std::int64_t holders = mode == SkillMode::Maximum ? nb_.apprentices.GetNumApprentices()
                                                            : nb_.apprentices.GetNumActiveApprentices();
    return summarise({r.fightingSkills.GetCurrentValues(), r.fightingSkills.GetBonusValues(),
                      nb_.apprentices._GetFightingSkills(), holders, r.accessories.GetInventory(),
                      r.team.front().data().equippedAccessories});
}

// The apprentices' totals, and for each glove holder one spare glove's share of its boosters.
FightingSkillSummary Player::summarise(const SummaryInputs& in) const {
    FightingSkillSummary s{in.self, in.bonus, {}};
    // All known skills start at 0; an apprentice total under any other name is ignored.
    for (auto name : FightingSkills)
        s.apprentice[std::string(name)] = 0;
    if (in.apprentices)
        for (const auto& [name, v] : *in.apprentices)
            if (s.apprentice.contains(name)) s.apprentice[name] += v;
    // This has to come before the cast below, where a negative count would become a huge number
    // and bring in all the gloves.
    if (in.holders <= 0) return s;
    const double rate = jf::numberOr(env_.gameValues, "ApprenticeAccumlationRate", 0);
    const std::vector<json> gloves = spareGlovesOf(in.inventory, in.worn);
    // Five holders with two spare gloves use two; two holders with five gloves use the two
    // dearest.
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(in.holders), gloves.size());
    for (std::size_t i = 0; i < n; ++i) {
        const json booster = gloves[i].value("booster", json::object());
        // Rounded down per glove and skill: at a rate of 0.1, two gloves with a booster of 15 add
        // 1 each, so 2 and not 3.
        for (auto& [name, v] : s.apprentice)
            v += jf::floorToInt(jf::numberOr(booster, name, 0) * rate);
    }
    return s;
}

std::vector<json> Player::getSpareGloves() const {
    return spareGlovesOf(record_->accessories.GetInventory(),
                         record_->team.front().data().equippedAccessories);
}

PhysicalSummary Player::GetCurrentPhysicalData() const {
    return {record_->physicalData.GetCurrentValues(), record_->physicalData.GetBonusValues()};
}

std::int64_t Player::fightingPowerOf(const FightingSkillSummary& s, const PhysicalSummary& p) {
    // When CalcFPI gives no result, the power is 0.
    return CalcFPI({{"fightingSkills", s.toJson()}, {"physicalData", p.toJson()}}).value_or(0);
}

std::int64_t Player::fightingPower(SkillMode mode) {
    return fightingPowerOf(GetFightingSkills(mode), GetCurrentPhysicalData());
}

void Player::updateFightingPower() {
    record_->_FPI = fightingPower(SkillMode::Current);
    record_->_MaxFPI = fightingPower(SkillMode::Maximum);
}

FightParameters Player::GetFightParameters() {
    // The parameters are returned by value. _FPI is the last stored power, not worked out anew,
    // and a move goes in only once its row is marked as received.
    const auto& r = *record_;
    FightParameters f;
    f.uid = r.uid;
    f._level = r._level;
    for (const auto& member : r.team)
        f.team.push_back(member.data());
    f.fightingSkills = GetFightingSkills(SkillMode::Current);
    f.physicalData = GetCurrentPhysicalData();
    f.ai = r.ai;
    f._FPI = r._FPI;
    for (const auto& id : r.achievements.moveIds())
        if (const auto* row = r.achievements.getInfo(id); row && row->received) f.receivedMoves.insert(id);
    return f;
}

json Player::GetCharacterID() const {
    return record_->team.front().id();
}

const Appearance* Player::_GetMember(std::size_t position) const {
    // Positions count from 1, so 0 gives null. The pointer leads into the team vector; _SetMember
    // and a load make it invalid.
    if (position < 1 || position > record_->team.size()) return nullptr;
    return &record_->team[position - 1];
}

void Player::SetNationality(const json& flag) {
    record_->nationality = flag;
    env_.services.log("shop_flag", {{"text:flag_id", flag}});
    MarkDirty();
}

void Player::SetName(const std::string& name) {
    record_->name = name;
    MarkDirty();
}

void Player::_SetMember(const json& fighter) {
    auto& r = *record_;
    const json* members = jf::find(fighter, "team");
    // The first team member gives the look; without one, AppearanceData reads an empty object.
    const json first = members && members->is_array() && !members->empty() ? (*members)[0] : json::object();
    const AppearanceData look = AppearanceData::fromJson(first);
    r.team.clear();
    r.team.emplace_back(look.id, &env_);
    r.team.front().EquipAccessories(look.equippedAccessories, true);
    const json* nationality = jf::find(fighter, "nationality");
    r.nationality = nationality ? *nationality : json();
    r.physicalData = StatTraining(kPhysicalDataPrefix, statNameList(PhysicalData), false, env_);
    r.fightingSkills = StatTraining(kFightingSkillsPrefix, statNameList(FightingSkills), false, env_);
    // Totals of points spent on the old skills must go with them, or the next load would set them
    // on the new fighter.
    r.skillAllocation = nullptr;
    r.physicalData.SetBase(statsOf(fighter, "physicalData"), kPhysicalBaseRatio);
    r.fightingSkills.SetBase(statsOf(fighter, "fightingSkills"), 1);
    // The level follows from the player's own experience, not from the fighter's record.
    r._level = tables_.growth.GetLevelFromExp(r.exp);
    // This comes before the power update: the raised revision keeps it from using a summary cached
    // earlier in the same frame.
    MarkDirty();
    updateFightingPower();
}

void Player::UpdateFull() {
    auto& r = *record_;
    const ExpProgress progress = tables_.growth.GetExpProgress(r.exp);
    r._level = progress.level;
    r._expToNext = progress.expToNext;
    r._expToNextRatio = progress.expToNextRatio;
    // A rank the table does not know leaves the limits as they were.
    if (auto info = tables_.rankTitle.getRankInfo(GetCurrentRank())) {
        r._nMaxFriends = info->friends;
        r._nMaxApprentices = info->apprentice;
    }
    MarkDirty();
}

std::int64_t Player::GetCurrentRank() {
    auto& r = *record_;
    // Worked out once and then kept. Clearing rank, as a load does, makes the next call compute it
    // from the rank items again.
    if (!r.rank) r.rank = tables_.rankTitle.getRankFromPoint(GetTotalRankItemPoint());
    return *r.rank;
}

std::int64_t Player::GetTotalRankItemPoint() {
    record_->rankItemPoint = record_->rankitem.getTotal();
    return record_->rankItemPoint;
}

// ---- persistence ----

void Player::MarkDirty() {
    // A waiting retry is dropped, since this change brings a save of its own. The revision goes up
    // because the change may touch what the skill summaries are built from.
    ++dirty_;
    retry_.cancel();
    ++summaryRevision_;
}

void Player::LockSavingToHDD(int lock) {
    // Any value but 0 holds back the record in onFrame. The item files are still written there,
    // and WriteRecordNow does not look at the lock.
    saveLock_ = lock;
    nb_.friends.LockSavingToHDD(lock);
    nb_.apprentices.LockSavingToHDD(lock);
}

// The record is written only once the files of the items it paid for are on the disk: a payment never
// outlives the item at a restart.
void Player::onFrame() {
    // The new frame number makes both summaries stale, so a change that did not go through
    // MarkDirty shows at the next frame.
    ++frame_;
    auto& r = *record_;
    if (recordReachedDisk_) recordOnDisk();
    r.accessories.saveIfDue();
    r.team.front().saveIfDue();
    r.rankitem.saveIfDue();
    // While an item file is pending the record waits with its dirty count intact, and later frames
    // try again. Upload changes are looked for only after the save was accepted.
    if (dirty_ > 0 && saveLock_ == 0 && !writesPending() && SavePlayerSession()) DetectUploadChanges();
    r.physicalData.save();
    finishSkillAllocation();
}

bool Player::writesPending() const {
    const auto& r = *record_;
    return r.accessories.writePending() || r.team.front().writePending() || r.rankitem.writePending();
}

bool Player::SavePlayerSession() {
    if (!writeSession(false)) return false; // the changes wait for the user id
    // Cleared when the write is queued, not when it is done: changes made in between count anew,
    // and a failed write raises the count again through its retry.
    dirty_ = 0;
    return true;
}

// What follows a write of the record that reached the disk (held writes never do: what the journal and the
// marks keep is not in the file).
void Player::recordOnDisk() {
    recordReachedDisk_ = false;
    if (probe_) probe_("record_written");
    nb_.requests.RecordWritten();
    settleChampionshipCredits();
}

// None means that there is no user file name, false that a write made at once failed, and true
// that the record was written or, for a later write, queued. The outcome of a queued write is
// known in its callback.
std::optional<bool> Player::writeSession(bool now) {
    auto& r = *record_;
    // Set before fileFields is read, so that the copy is taken with the mark in place.
    if (!r.bSavedOnce) {
        r.bSavedOnce = true;
        env_.services.log("info", env_.services.systemInfoForLogging());
    }
    json copy = r.fileFields();
    copy["bld_ver"] = buildNumber_;
    copy["encodedAchievements"] = r.achievements.CloneForSave();
    copy["encodedReviewTiming"] = r.reviewTiming.CloneForSave();
    const auto name = userFileName(env_, kSessionPrefix);
    if (!name) return std::nullopt;
    // Held writes write nothing: what the journal keeps is not in the file.
    const bool held = env_.storage.writesHeld();
    if (now) {
        if (!env_.storage.save(*name, copy)) return false;
        recordWritten(recordEpoch_, allocationRevision_, held);
        return true;
    }
    // The epoch, the allocation count and the held state are taken now, since they can change
    // before the write is done. The number of writes under way lets only the last one to finish
    // ask for a retry.
    ++recordWriting_;
    env_.storage.saveLater(
        *name, copy,
        lifetime_.guard([this, epoch = recordEpoch_, allocation = allocationRevision_, held](bool written) {
            // After a failure the save is asked for again in 1000 ms, unless another write is
            // still under way or the record was replaced. The timer raises dirty_ directly,
            // because the data has not changed and the summaries can stay.
            --recordWriting_;
            if (written)
                recordWritten(epoch, allocation, held);
            else if (recordWriting_ == 0 && epoch == recordEpoch_)
                retry_ = env_.timers.performWithDelay(1000, [this] { ++dirty_; });
        }));
    return true;
}

// The journal learns of the write at the next frame, not in the middle of the flush that told it.
void Player::recordWritten(std::uint64_t epoch, std::uint64_t allocation, bool held) {
    if (epoch != recordEpoch_) return; // the record of another load
    // Points allocated after this write was queued are not in the file, so the skills go on
    // waiting: a write with allocation 4 does not end the wait while the count is 5.
    if (allocation == allocationRevision_) skillsWaitForRecord_ = false;
    if (!held) recordReachedDisk_ = true;
}

// The files of the items go first, as in the save pass; a failed one leaves the record unwritten.
bool Player::WriteRecordNow() {
    // Refused before the first load and after the user changed: the file name follows the user, so
    // the record of one would land in the file of another.
    if (!loadedFor_ || loadedFor_ != env_.services.GetUID()) return false;
    auto& r = *record_;
    r.accessories.saveIfDue();
    r.team.front().saveIfDue();
    r.rankitem.saveIfDue();
    env_.storage.flush();
    // Compared with true because none and false both mean that the record was not written. The
    // flush comes first, so that writesPending sees how the item writes ended.
    if (writesPending() || writeSession(true) != true) return false;
    dirty_ = 0;
    // The follow-up runs at once here and does not wait for the next frame.
    if (recordReachedDisk_) recordOnDisk();
    return true;
}

void Player::takeSnapshot() {
    const auto& r = *record_;
    snapshot_ = UploadSnapshot{r.name, r.fightingSkills.data(), r.physicalData.data(),
                               nb_.apprentices._GetFightingSkills(), r.team.front().data()};
}

void Player::DetectUploadChanges() {
    // The first pass after a load has nothing to compare with and only sets the base; the load has
    // already marked the fighter for upload.
    if (!snapshot_) {
        takeSnapshot();
        return;
    }
    const auto& r = *record_;
    const auto totals = nb_.apprentices._GetFightingSkills();
    const auto totalDiffers = [&] {
        // Missing totals are no difference here; their first appearance is outcome 3.
        if (!snapshot_->apprentices || !totals) return false;
        return std::any_of(FightingSkills.begin(), FightingSkills.end(), [&](std::string_view skill) {
            const std::string name(skill);
            // A skill missing on one side counts as 0, so a new entry of 0 is no change.
            const auto before = snapshot_->apprentices->find(name);
            const auto now = totals->find(name);
            return (before == snapshot_->apprentices->end() ? 0 : before->second) !=
                   (now == totals->end() ? 0 : now->second);
        });
    };
    // The last test that holds decides.
    int outcome = 0;
    // A change of the fighting skills alone uploads at once, any other waits for the home screen.
    // If both the skills and the name changed, the outcome ends at 6, so that too only sets the
    // mark.
    if (r.fightingSkills.HasChangedFrom(snapshot_->skills)) outcome = 1;
    if (r.physicalData.HasChangedFrom(snapshot_->physical)) outcome = 2;
    if (!snapshot_->apprentices && totals) outcome = 3;
    if (totalDiffers()) outcome = 4;
    if (r.team.front().HasEquippedChangedFrom(snapshot_->member)) outcome = 5;
    if (r.name != snapshot_->name) outcome = 6;
    if (outcome == 1)
        UploadToServer();
    else if (outcome > 1)
        record_->_bToBeUploadedToServer = true;
    // Taken whatever the outcome, so that a change is acted on once.
    takeSnapshot();
}

json Player::uploadPayload() {
    auto& r = *record_;
    // The power goes with the skills it is computed from: a change uploads before the next second's update.
    updateFightingPower();
    json team = json::array();
    for (const auto& member : r.team)
        team.push_back(member.data().toJson());
    json info = {{"name", r.name},
                 {"uid", r.uid},
                 {"playSec", r.playSec},
                 {"dollar", r.dollar},
                 {"gold", r.gold},
                 {"gold_real", r.gold_real},
                 {"physicalData", GetCurrentPhysicalData().toJson()},
                 {"fightingSkills", GetFightingSkills(SkillMode::Current).toJson()},
                 {"team", std::move(team)},
                 {"_level", r._level},
                 {"_FPI", r._FPI},
                 {"_MaxFPI", r._MaxFPI},
                 {"rank", GetCurrentRank()}};
    // From here on, fields without a value are left out rather than sent as null.
    if (r.fcode) info["fcode"] = *r.fcode;
    if (!r.nationality.is_null()) info["nationality"] = r.nationality;
    if (!r.fb_id.is_null()) info["fb_id"] = r.fb_id;
    if (r.fb_me) info["fb_me"] = *r.fb_me;
    if (!r.reviewStatus.is_null()) info["reviewStatus"] = r.reviewStatus;
    if (r.LastUpdatedMoneyForThisPeriod)
        info["LastUpdatedMoneyForThisPeriod"] = *r.LastUpdatedMoneyForThisPeriod;
    if (r.AccumulatedIncomeForThisPeriod)
        info["AccumulatedIncomeForThisPeriod"] = *r.AccumulatedIncomeForThisPeriod;
    if (r.AccumulatedExpenditureForThisPeriod)
        info["AccumulatedExpenditureForThisPeriod"] = *r.AccumulatedExpenditureForThisPeriod;
    return info;
}

// The pending mark stays until the server took the fighter, so a refused or failed upload goes again at the
// next visit of the home screen.
void Player::UploadToServer(std::function<void(bool)> callback) {
    const json payload = uploadPayload();
    // Cleared before the request and not in its answer: a change marked while the request is under
    // way then survives a success and gets an upload of its own. A failure sets the mark again.
    record_->_bToBeUploadedToServer = false;
    nb_.requests.PostCurrentStats(payload, lifetime_.guard([this, callback = std::move(callback)](bool ok) {
        if (!ok) record_->_bToBeUploadedToServer = true;
        if (callback) callback(ok);
    }));
}

void Player::onHomeSceneEntered() {
    if (record_->_bToBeUploadedToServer) UploadToServer();
}

void Player::ReloadFriendCode(std::function<void(const std::optional<std::string>&)> callback) {
    nb_.requests.GetFrinedCode(
        lifetime_.guard([this, callback = std::move(callback)](const std::optional<std::string>& code) {
            // An unchanged code causes no save; the callback runs either way.
            if (record_->fcode != code) {
                record_->fcode = code;
                MarkDirty();
            }
            if (callback) callback(code);
        }));
}

// None stands for a missing user file name, a missing file and one that did not read; the caller
// goes on with a fresh record in all three cases.
std::optional<json> Player::loadSession() {
    const auto name = userFileName(env_, kSessionPrefix);
    if (!name) return std::nullopt;
    auto stored = env_.storage.load(*name);
    if (stored && stored->is_object()) return stored;
    // A file that is there but does not read, even from its backup, goes aside, so that the fresh record's
    // first write does not destroy what may still be recovered.
    if (env_.storage.exists(*name)) {
        if (auto aside = env_.storage.setAside(*name))
            env_.services.print("the player's file did not read and was moved to " + *aside);
    }
    return std::nullopt;
}

void Player::LoadPlayerFromHDD() {
    // The player's own record again: whatever the demo held back is gone with its record.
    env_.storage.holdWrites(false);
    replaceRecord(freshRecord());
    skillsWaitForRecord_ = false;
    // Bound after the swap, since replaceRecord destroys the record that was there before.
    auto& r = *record_;
    // Without a stored session the fresh record keeps its defaults, and the item files below are
    // not read either.
    if (auto stored = loadSession()) {
        r.applyStored(*stored);
        r.team.front().load();
        r.fightingSkills.load();
        // Totals still in the record mean that the skills file may lack the last allocation, so
        // they are set over what was just loaded. As totals, not additions, they give the same
        // result when the file already has them.
        if (r.skillAllocation.is_object()) r.fightingSkills.SetAllocated(statValues(&r.skillAllocation));
        r.business->load();
        r.physicalData.load();
        r.accessories.load();
        r.rankitem.load();
        r.championships->load();
    }
    // The one-second update keeps it so; from the load on, so that the first write already carries it.
    r.uid = nb_.requests.getUserID();
    reconcileGoldLedger();
    // The money report begins with this load: sums of 0, counted from the time up to which money
    // was last worked off.
    r.LastUpdatedMoneyForThisPeriod = r.lastUpdatedTime;
    r.AccumulatedIncomeForThisPeriod = 0;
    r.AccumulatedExpenditureForThisPeriod = 0;
    // The apprentices have to be loaded before the steps below: the fighting power counts their
    // skills, and UpdateDollar reads their upkeep.
    nb_.friends.LoadFromHDD();
    nb_.apprentices.LoadFromHDD();
    r.ai = drawNumberedTapTiming(tables_.touch, env_.services.randomFraction());
    // Cleared so that UpdateFull works the rank out from the rank items just loaded and takes the
    // limits that belong to it.
    r.rank.reset();
    UpdateFull();
    updateFightingPower();
    // Books nothing, but brings the apprentices' budget, the upkeep and the trophies up to date
    // and marks the record for its first save.
    UpdateDollar(0, 0);
    // A snapshot from before the load would make the next save see changes the player did not
    // make.
    snapshot_.reset();
    env_.services.setNotifications();
    r._bToBeUploadedToServer = true;
    loadedFor_ = env_.services.GetUID();
    // The marks of a file that was read are on the disk: what a stop kept from the history follows now.
    settleChampionshipCredits();
    // The friend list needs a confirmed link, so it is asked for only once the login succeeded.
    if (isFBConnected())
        FB_Login(lifetime_.guard([this](bool ok) {
            if (ok) FB_GetFriendList({});
        }));
}

// The ledger writes its line at once and the record follows at the next save pass: lines past the record's
// count belong to a record that was never saved (a crash in between), and go with it.
void Player::reconcileGoldLedger() {
    auto& r = *record_;
    // A record that counts 40 lines against a ledger of 42 takes the ledger back to 40. A record
    // without a count, or with a higher one, takes over the ledger's count.
    const auto kept = jf::wholeNumber(r.goldLedgerLines);
    if (kept && *kept < nb_.goldLedger.lineCount()) nb_.goldLedger.rollBackTo(*kept);
    r.goldLedgerLines = nb_.goldLedger.lineCount();
}

// ---- the one-second update ----

void Player::UpdatePlayerEverySec(std::int64_t now) {
    // Meters and money come first, then the trophies and the power, and "playerUpdated" goes out
    // after them, so that its listeners see the values of this second.
    auto& r = *record_;
    const json& values = env_.gameValues;
    ++r.playSec;
    r.stamina.Update(0, now, values);
    r.battlePoint.Update(0, now, values);
    r.sparringPoint.Update(0, now, values);
    r.physicalData.Update(now);
    r.rageMeter.Update();
    if (r.winHistory.Update(now, values)) MarkDirty();
    UpdateMoneyLoop(now);
    record_->business->save();
    record_->uid = nb_.requests.getUserID();
    checkAchievements();
    updateFightingPower();
    env_.events.dispatch("playerUpdated");
    checkTrainingIntegrity();
    if (rankRefreshCountdown_ > 0) --rankRefreshCountdown_;
}

void Player::checkTrainingIntegrity() {
    auto& r = *record_;
    // Does nothing unless the game values turn it on. The mark in the record keeps it to one
    // report; if neither set is valid, the report names physicalData.
    if (!jf::flag(env_.gameValues, "TrainingTamperCheck").value_or(false)) return;
    if (!r.trainingCheckReported.is_null()) return;
    const bool physical = r.physicalData.IsSignatureValid();
    if (physical && r.fightingSkills.IsSignatureValid()) return;
    r.trainingCheckReported = true;
    env_.services.log("tamper", {{"varchar:etype", physical ? "fightingSkills" : "physicalData"}});
    MarkDirty();
}

// Payments and upkeep since the last update, one business step at a time. A step that consumes nothing
// would never end the loop: the set cannot move on, so the rest of the time is dropped. A very long absence
// is worked off over several updates.
void Player::UpdateMoneyLoop(std::int64_t now) {
    auto& r = *record_;
    // Starts with the first business or the first upkeep; nothing in this method turns it off
    // again.
    if (!r.moneyLoopActivated && (r.business->nBusiness() > 0 || nb_.apprentices.GetUpkeep() > 0))
        r.moneyLoopActivated = true;
    if (!r.moneyLoopActivated) return;
    // Without a stored time the count starts now; counted from 0, the first update would pay for a
    // huge span.
    if (r.lastUpdatedTime <= 0) r.lastUpdatedTime = now;
    std::int64_t elapsed = now - r.lastUpdatedTime;
    bool efficiencyFell = false;
    // If the clock is behind the stored time, the loop does not run and the stored time survives:
    // now 900 against 1000 gives -100, and 900 less -100 is 1000 again.
    for (int steps = 0; elapsed > 0 && steps < kMaxMoneySteps; ++steps) {
        const BusinessUpdate step = record_->business->update(elapsed);
        // Both amounts are read anew for each payment, since UpdateDollar sets the expenditure
        // from the apprentices' current upkeep.
        if (step.paymentDue) UpdateDollar(record_->business->income(), record_->expenditure);
        efficiencyFell = efficiencyFell || step.efficiencyFell;
        if (step.consumed <= 0) {
            elapsed = 0;
            break;
        }
        // With 40 seconds left and a step that consumed 60, the min leaves 0 and not -20.
        elapsed -= std::min(step.consumed, elapsed);
    }
    if (efficiencyFell) env_.events.dispatch("MoneyFlowChanged");
    // Time not worked off stays for the next update: now 1000 with 250 left stores 750.
    record_->lastUpdatedTime = now - elapsed;
}

std::int64_t Player::UpdateDollar(std::int64_t income, std::int64_t expense,
                                  const std::optional<std::string>& reason) {
    // A negative answer means that nothing was booked: -1 for a negative argument, otherwise the
    // balance that would have come out. With 100 dollars, income 20 and expense 150 give -30, and
    // the 100 stay.
    auto& r = *record_;
    if (income < 0 || expense < 0) return -1;
    // A balance stops at the cap.
    const std::int64_t balance = money::add(r.dollar, money::sub(income, expense));
    // Near the cap this is less than the income booked, and it is the amount that the item log
    // gets.
    const std::int64_t change = balance - r.dollar;
    if (balance < 0) return balance;
    // The money report counts what was booked, not what was refused.
    if (r.AccumulatedIncomeForThisPeriod)
        *r.AccumulatedIncomeForThisPeriod = money::add(*r.AccumulatedIncomeForThisPeriod, income);
    if (r.AccumulatedExpenditureForThisPeriod)
        *r.AccumulatedExpenditureForThisPeriod = money::add(*r.AccumulatedExpenditureForThisPeriod, expense);
    r.dollar = balance;
    // Spending counts the net drop: income 20 with expense 50 gives a change of -30, and
    // subtracting it adds 30. The trophies are checked only when the balance did not fall.
    if (change < 0)
        r.spend["dollar"] = money::sub(jf::integerOr(r.spend, "dollar", 0), change);
    else
        checkAchievements();
    // The budget goes in before the upkeep is read back, so that the expenditure reflects the new
    // balance.
    nb_.apprentices.UpdateBudget(money::add(record_->dollar, record_->business->income()));
    record_->expenditure = nb_.apprentices.GetCurrentUpkeep();
    env_.events.dispatch("MoneyFlowChanged");
    if (reason && change > 0) logItem("accquire_item", "dollar", change, *reason);
    MarkDirty();
    return balance;
}

void Player::checkAchievements() {
    // A copy, because check calls back while it runs and the cached summary could be rewritten in
    // the meantime.
    const SkillValues skills = GetFightingSkills(SkillMode::Current).self;
    const TrophyView view(*this);
    record_->achievements.check(
        view, skills, {},
        [this](const std::optional<std::string>& word, const std::string& id) { QueueUnlocked(word, id); });
}

void Player::QueueUnlocked(const std::optional<std::string>& word, const std::string& id) {
    if (!word) return;
    auto& r = *record_;
    // The words are those the trophy rows carry, such as "queueBusiness" from businessUnlockRows.
    // A word not listed here queues nothing.
    const std::pair<const char*, std::vector<std::string>*> queues[] = {
        {"queueMove", &r.unlockedMoveQueue},         {"queueTraining", &r.unlockedTrainingQueue},
        {"queueMode", &r.unlockedModeQueue},         {"queueSubMode", &r.unlockedSubModeQueue},
        {"queueBusiness", &r.unlockedBusinessQueue}, {"queueAccessory", &r.unlockedAccessoryQueue}};
    for (const auto& [name, queue] : queues)
        if (*word == name) queue->push_back(id);
}

// The spent points are in the record and the skills in their own file: the record carries the new totals
// until the skills file has them, so that a restart finds both changes or neither.
void Player::UpdateBaseFightingSkills(const StatValues& points) {
    // The record is saved with the totals first, recordWritten then ends the wait, and
    // finishSkillAllocation writes the skills file and takes the totals out of the record.
    auto& r = *record_;
    r.fightingSkills.AllocatePoints(points);
    json totals = json::object();
    for (const auto& [name, stat] : r.fightingSkills.data().stats)
        totals[name] = stat.allocated;
    r.skillAllocation = std::move(totals);
    skillsWaitForRecord_ = true;
    // Raised with each allocation, so that a write already under way with older totals cannot end
    // the wait.
    ++allocationRevision_;
    MarkDirty();
    checkAchievements();
}

void Player::finishSkillAllocation() {
    auto& r = *record_;
    if (skillsWaitForRecord_) return;
    r.fightingSkills.save();
    // The totals stay in the record until the skills file is on the disk; dropping them needs one
    // more save of the record.
    if (r.skillAllocation.is_null() || !r.fightingSkills.onDisk()) return;
    r.skillAllocation = nullptr;
    MarkDirty();
}

std::optional<std::string> Player::dequeue(std::vector<std::string>& queue) {
    // Hands out the oldest id first. The record is marked so that an unlock already handed out
    // does not come back after a restart.
    if (queue.empty()) return std::nullopt;
    std::string id = std::move(queue.front());
    queue.erase(queue.begin());
    MarkDirty();
    return id;
}

std::optional<std::string> Player::DequeueUnlockedMove() {
    return dequeue(record_->unlockedMoveQueue);
}
std::optional<std::string> Player::DequeueUnlockedTraining() {
    return dequeue(record_->unlockedTrainingQueue);
}
std::optional<std::string> Player::DequeueUnlockedMode() {
    return dequeue(record_->unlockedModeQueue);
}
std::optional<std::string> Player::DequeueUnlockedSubMode() {
    return dequeue(record_->unlockedSubModeQueue);
}
std::optional<std::string> Player::DequeueUnlockedBusiness() {
    return dequeue(record_->unlockedBusinessQueue);
}
std::optional<std::string> Player::DequeueUnlockedAccessory() {
    return dequeue(record_->unlockedAccessoryQueue);
}

std::optional<json> Player::UpdateLogin(std::int64_t now) {
    // Without a reward there is no answer, and this method marks nothing for saving.
    auto reward = record_->login.Update(now, loginRules());
    if (reward) MarkDirty();
    return reward;
}

LoginBonusRules Player::loginRules() const {
    return {env_.gameValues, record_->_level, [this] { return env_.services.randomFraction(); }};
}

std::int64_t Player::randomInt(std::int64_t low, std::int64_t high) const {
    // Both ends are included: -5 to 5 is a span of 11, and a fraction of 0.5 gives 5.5, cut to 5,
    // so 0. The min covers a fraction of exactly 1, which would give one more than high.
    const auto span = static_cast<double>(high - low + 1);
    return std::min(high, low + jf::floorToInt(env_.services.randomFraction() * span));
}

std::int64_t Player::GetFirstPlayTime() const {
    // A negative time means that no first login is recorded yet, and the current time is given
    // instead.
    const std::int64_t first = record_->login.firstTime;
    return first >= 0 ? first : env_.clock.GetCurrentTime();
}

// ---- the social-network link ----

void Player::FB_Login(std::function<void(bool)> callback) {
    // A link that is already confirmed is answered inside the call, without a request.
    if (isFBConnected() && linkConfirmed_) {
        if (callback) callback(true);
        return;
    }
    std::optional<std::string> stored;
    if (record_->fb_id.is_string()) stored = record_->fb_id.get<std::string>();
    nb_.requests.UpdateFBConnectInfo(
        stored, lifetime_.guard([this, callback = std::move(callback)](PlayerRequests::FbLink link) {
            // The answer is either a new id or a bool. True confirms the link with the id as it
            // stands; false leaves the state unchanged and is passed on.
            const auto* newId = std::get_if<std::string>(&link);
            if (!newId) {
                const bool ok = std::get<bool>(link);
                if (ok) linkConfirmed_ = true;
                if (callback) callback(ok);
                return;
            }
            record_->fb_id = *newId;
            MarkDirty();
            // Confirmed before the answer: the caller goes on to the profile and the friends at once.
            linkConfirmed_ = true;
            if (callback) callback(true);
            record_->achievements.unlock("facebookConnect");
            env_.services.log("fbconnect", {{"varchar:etype", "enabled"}});
        }));
}

void Player::FB_Logout(std::function<void(bool)> callback) {
    record_->fb_id = nullptr;
    // The cached friends belong to the id just removed.
    nb_.fbFriend.debug_ClearCache();
    MarkDirty();
    if (callback) callback(true);
    env_.services.log("fbconnect", {{"varchar:etype", "disabled"}});
}

void Player::FB_GetFriendList(std::function<void(const std::optional<json>&)> callback) {
    // A stored id alone is not enough: the link has to be confirmed by FB_Login first.
    if (!record_->fb_id.is_string() || !linkConfirmed_) {
        if (callback) callback(std::nullopt);
        return;
    }
    // The fetch starts from the callback of init, not beside it, because it needs the id to be set
    // up.
    nb_.fbFriend.init(record_->fb_id.get<std::string>(), false,
                      lifetime_.guard([this, callback = std::move(callback)] {
                          nb_.fbFriend.GetFaceBookFriends([callback](const json& list) {
                              if (callback) callback(list);
                          });
                      }));
}

void Player::FB_GetMeInFB(std::function<void(const std::optional<json>&)> callback) {
    if (!isFBConnected() || !linkConfirmed_) {
        if (callback) callback(std::nullopt);
        return;
    }
    // Once fetched, the profile is answered from the record. An answer without one stores nothing,
    // so the next call asks again.
    if (record_->fb_me) {
        if (callback) callback(record_->fb_me);
        return;
    }
    nb_.requests.GetMeInFB(
        lifetime_.guard([this, callback = std::move(callback)](const std::optional<json>& me) {
            if (me) record_->fb_me = *me;
            if (callback) callback(me);
        }));
}

// ---- debug and demo ----

void Player::_Debug_ResetAll() {
    // Copied out first, since replaceRecord destroys the record that holds the name.
    std::string name = record_->name;
    replaceRecord(freshRecord());
    record_->name = std::move(name);
    nb_.friends._Debug_ResetFriendList();
    nb_.apprentices._Debug_Reset();
    nb_.opponents.ClearCache();
    MarkDirty();
}

void Player::_Debug_AddExpToPlayer(double fraction) {
    const GrowthRow* row = tables_.growth.GetParams(record_->_level);
    // A share of the level's experience: 0.5 of a dExp of 300 adds 150. A level without a row adds
    // 0.
    UpdateExp(jf::floorToInt(static_cast<double>(row ? row->dExp : 0) * fraction));
}

json Player::_Debug_AddStraightDay() {
    MarkDirty();
    return record_->login.Debug_AddStraightDay(loginRules());
}

json Player::_Debug_AddTotalDay() {
    MarkDirty();
    return record_->login.Debug_AddTotalPlayDay(loginRules());
}

void Player::_Debug_FillApprenticesList(const BotMaker& bot) {
    for (int i = 1; i <= 100; ++i) {
        const std::int64_t level = record_->_level;
        // At level 20 the draw runs from 10 to 30; the clamp holds it within 0 to 300 at any
        // level.
        const std::int64_t drawn =
            std::clamp<std::int64_t>(level + randomInt(-(level / 2), level / 2), 0, 300);
        // The ids run from "1001" to "1100"; a fighter the maker does not deliver is skipped.
        if (auto fighter = bot(drawn, std::to_string(i + 1000)))
            AddApprentice(MakeApprentice(*fighter, env_.gameValues));
    }
}

void Player::Demo_OverwriteMe(const json& fighter) {
    // Held before the first change, so that the demo fighter does not reach the player's files.
    // LoadPlayerFromHDD ends the hold and builds the record anew.
    env_.storage.holdWrites(true);
    auto& r = *record_;
    // Rounded down, so level 15 becomes 22. The experience is then set to the start of that level,
    // which keeps the two in step.
    r._level = jf::floorToInt(1.5 * jf::numberOr(fighter, "_level", 1));
    r.exp = tables_.growth.GetBaseExpFromLevel(r._level);
    r.physicalData = StatTraining(kPhysicalDataPrefix, statNameList(PhysicalData), true, env_);
    r.fightingSkills = StatTraining(kFightingSkillsPrefix, statNameList(FightingSkills), true, env_);
    r.rageMeter = RageMeter::New();
    const std::set<std::string> moves = rowIds(tables_.moveServer);
    // Smaller than the prototype's set: trainings, businesses and modes have no rows here.
    r.achievements = TrophySet::New({tables_.trophyServer, tables_.achievementServer, tables_.moveServer},
                                    moves, &env_.services);
    r.reviewTiming = TrophySet::New({tables_.reviewServer}, moves, &env_.services);
    r.rankitem = RankItemSet(tables_.rankItems, &env_);
    r.physicalData.SetBase(statsOf(fighter, "physicalData"), kPhysicalBaseRatio);
    r.fightingSkills.SetBase(statsOf(fighter, "fightingSkills"), 1);
    r.staminaDrink = 0;
    r.spiritDrink = 0;
    r.halfSpiritDrink = 0;
    r.HPDrink = 999;
    r.RageDrink = 999;
    // Only the revision goes up: the skill summaries have to be rebuilt, but no save is asked for.
    ++summaryRevision_;
}

} // namespace game
