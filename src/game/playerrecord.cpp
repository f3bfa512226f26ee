/*
 * Builds a player record from defaults, merges a stored file into it and turns it back into JSON.
 * Tables of keys and member pointers drive the plain fields, so reading, writing and single
 * lookups share one list; a table of small functions covers the rest and says which values belong
 * in the file. Loading lays the file over the present fields and then copies the merged values
 * back with a check of their kind. Keys that no list knows are kept in other and written out
 * again, so they survive a round trip.
 */
#include "game/playerrecord.h"

#include "game/jsonfields.h"
#include "game/money.h"
#include "lib/util.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace game {

namespace jf = jsonfields;
using nlohmann::json;

namespace {

// Keys a record file may carry that are not fields of the file form: they have their own files, are derived
// or belong to the run. They are not taken over from a file.
constexpr std::array<std::string_view, 29> kNotFromFile = {"team",
                                                           "rankitem",
                                                           "fightingSkills",
                                                           "physicalData",
                                                           "business",
                                                           "accessories",
                                                           "championships",
                                                           "achievements",
                                                           "reviewTiming",
                                                           "fb_me",
                                                           "ai",
                                                           "rank",
                                                           "_level",
                                                           "_expToNext",
                                                           "_expToNextRatio",
                                                           "_FPI",
                                                           "_MaxFPI",
                                                           "_nMaxFriends",
                                                           "_nMaxApprentices",
                                                           "_bToBeUploadedToServer",
                                                           "maxRivals",
                                                           "maxVIPs",
                                                           "maxAudience",
                                                           "matchmakingTicket",
                                                           "tournamentTicket",
                                                           "LastUpdatedMoneyForThisPeriod",
                                                           "AccumulatedIncomeForThisPeriod",
                                                           "AccumulatedExpenditureForThisPeriod",
                                                           "bld_ver"};

// Fields the file form holds only while they are set.
constexpr std::array<std::string_view, 5> kOptional = {"fcode", "nationality", "fb_id", "reviewStatus",
                                                       "bSavedOnce"};

// Keys older builds wrote; they stay on the record but leave the file at its next write.
constexpr std::array<std::string_view, 5> kRetired = {"income", "secToReduce", "secToPaid",
                                                      "businessMultiplier", "nBusiness"};

// A record made without a business table owns no businesses.
const BusinessTable& noBusinesses() {
    // Static, so that a reference to the empty table stays valid for as long as any business set
    // may use it.
    static const BusinessTable none;
    return none;
}

// These two keys hold encoded values. applyStored takes them out before the merge and hands them
// to their own decoders at the end.
constexpr const char* kEncodedAchievements = "encodedAchievements";
constexpr const char* kEncodedReviewTiming = "encodedReviewTiming";

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& keys, std::string_view key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// The plain fields of the file form, by kind. Amounts of money and things owned are brought into the
// range the model's sums keep them in, whatever the file says.
struct IntegerField {
    // The key in the file and the member it fills. A new plain integer needs one row in the table
    // below and is then written, loaded and found by field without further code. With amount set,
    // the loaded value goes through money::clamp.
    const char* key;
    std::int64_t PlayerRecord::*member;
    bool amount = false;
};
// Experience and drinks carry the amount flag like money does. Counters and times such as playSec
// and lastUpdatedTime are taken as they are stored.
constexpr IntegerField kIntegers[] = {
    {"playSec", &PlayerRecord::playSec},
    {"exp", &PlayerRecord::exp, true},
    {"dollar", &PlayerRecord::dollar, true},
    {"gold", &PlayerRecord::gold, true},
    {"gold_real", &PlayerRecord::gold_real, true},
    {"battleTicket", &PlayerRecord::battleTicket, true},
    {"gymLevel", &PlayerRecord::gymLevel},
    {"staminaDrink", &PlayerRecord::staminaDrink, true},
    {"spiritDrink", &PlayerRecord::spiritDrink, true},
    {"halfSpiritDrink", &PlayerRecord::halfSpiritDrink, true},
    {"HPDrink", &PlayerRecord::HPDrink, true},
    {"RageDrink", &PlayerRecord::RageDrink, true},
    {"bonusPoints", &PlayerRecord::bonusPoints, true},
    {"lastUpdatedTime", &PlayerRecord::lastUpdatedTime},
    {"expenditure", &PlayerRecord::expenditure, true},
    {"bribedApprentice", &PlayerRecord::bribedApprentice},
    {"boughtAccessories", &PlayerRecord::boughtAccessories},
    {"NoCriticalInARow", &PlayerRecord::NoCriticalInARow},
    {"NoGuardInARow", &PlayerRecord::NoGuardInARow},
    {"rankItemPoint", &PlayerRecord::rankItemPoint},
};

// Values with fractions; they go out through numberJson and are not clamped when loaded.
struct NumberField {
    const char* key;
    double PlayerRecord::*member;
};
constexpr NumberField kNumbers[] = {
    {"expMultiplier", &PlayerRecord::expMultiplier},
    {"rageMultiplier", &PlayerRecord::rageMultiplier},
};

// Records (objects) and lists kept as JSON; a stored value of another kind is ignored.
struct JsonField {
    // The list flag names the kind a stored value must have to be accepted: an array if set, an
    // object if not.
    const char* key;
    nlohmann::json PlayerRecord::*member;
    bool list = false;
};
// Of these, rivals is the one list. A file with an array under "quests", for example, leaves the
// record's quests unchanged.
constexpr JsonField kRecords[] = {
    {"GoldReserve", &PlayerRecord::GoldReserve}, {"spend", &PlayerRecord::spend},
    {"quests", &PlayerRecord::quests},           {"trainings", &PlayerRecord::trainings},
    {"limitbreak", &PlayerRecord::limitbreak},   {"winlose", &PlayerRecord::winlose},
    {"rivals", &PlayerRecord::rivals, true},     {"championshipCredits", &PlayerRecord::championshipCredits},
};

// Values written only while they are set (not null); a stored null unsets them.
// clang-format off
constexpr JsonField kOptionalValues[] = {
    {"nationality", &PlayerRecord::nationality},
    {"fb_id", &PlayerRecord::fb_id},
    {"reviewStatus", &PlayerRecord::reviewStatus},
    {"goldLedgerLines", &PlayerRecord::goldLedgerLines},
    {"skillAllocation", &PlayerRecord::skillAllocation},
    {"trainingCheckReported", &PlayerRecord::trainingCheckReported},
};
// clang-format on

struct QueueField {
    // Lists of texts. They are always written, even when empty.
    const char* key;
    std::vector<std::string> PlayerRecord::*member;
};
constexpr QueueField kQueues[] = {
    {"unlockedMoveQueue", &PlayerRecord::unlockedMoveQueue},
    {"unlockedTrainingQueue", &PlayerRecord::unlockedTrainingQueue},
    {"unlockedModeQueue", &PlayerRecord::unlockedModeQueue},
    {"unlockedSubModeQueue", &PlayerRecord::unlockedSubModeQueue},
    {"unlockedBusinessQueue", &PlayerRecord::unlockedBusinessQueue},
    {"unlockedAccessoryQueue", &PlayerRecord::unlockedAccessoryQueue},
    {"creditedReceipts", &PlayerRecord::creditedReceipts},
    {"creditedTickets", &PlayerRecord::creditedTickets},
    {"creditedAwards", &PlayerRecord::creditedAwards},
};

// A missing key or a value that is no array leaves the list as it was, while an empty array
// empties it. Entries that are not text are dropped and the others keep their order.
void readTextList(const json& merged, const char* key, std::vector<std::string>& out) {
    const auto it = merged.find(key);
    if (it == merged.end() || !it->is_array()) return;
    out.clear();
    for (const auto& id : *it)
        if (id.is_string()) out.push_back(id.get<std::string>());
}

} // namespace

// The game values must be an object, since value throws on anything else. A missing start block or
// number counts as 0. The start amounts and two of the meter sizes come from "defaultValue", but
// the sparring size and the three intervals lie at the top level.
RecordDefaults RecordDefaults::from(const json& gameValues) {
    const json start = gameValues.value("defaultValue", json::object());
    RecordDefaults d;
    d.money = jf::integerOr(start, "money", 0);
    d.gold = jf::integerOr(start, "gold", 0);
    d.drinkEnergy = jf::integerOr(start, "drinkEnergy", 0);
    d.drinkSpirit = jf::integerOr(start, "drinkSpirit", 0);
    d.drinkHalfSpirit = jf::integerOr(start, "drinkHalfSpirit", 0);
    d.drinkStamina = jf::integerOr(start, "drinkStamina", 0);
    d.drinkRage = jf::integerOr(start, "drinkRage", 0);
    d.maxEnergy = jf::numberOr(start, "maxEnergy", 0);
    d.maxBattlePoint = jf::numberOr(start, "maxBattlePoint", 0);
    d.maxSparringPoint = jf::numberOr(gameValues, "MaxSparringPoint", 0);
    d.staminaInterval = jf::numberOr(gameValues, "StaminaRegenerationSec", 0);
    d.battlePointInterval = jf::numberOr(gameValues, "BattlePointRegenerationSec", 0);
    d.sparringInterval = jf::numberOr(gameValues, "SparringRegenerationSec", 0);
    return d;
}

// The names of the drinks and their defaults do not match one to one: staminaDrink starts from
// drinkEnergy and HPDrink from drinkStamina. Parts missing from the prototype get a stand-alone
// replacement: an empty rank item table, a set over no businesses, or a new championship history.
PlayerRecord::PlayerRecord(const ModelEnv& env, const RecordPrototype& p)
    : dollar(p.defaults.money), gold(p.defaults.gold), staminaDrink(p.defaults.drinkEnergy),
      spiritDrink(p.defaults.drinkSpirit), halfSpiritDrink(p.defaults.drinkHalfSpirit),
      HPDrink(p.defaults.drinkStamina), RageDrink(p.defaults.drinkRage),
      stamina(EnergyMeter::New(p.defaults.maxEnergy, p.defaults.maxEnergy, p.defaults.staminaInterval,
                               "StaminaRegenerationSec")),
      battlePoint(EnergyMeter::New(p.defaults.maxBattlePoint, p.defaults.maxBattlePoint,
                                   p.defaults.battlePointInterval, "BattlePointRegenerationSec")),
      sparringPoint(EnergyMeter::New(p.defaults.maxSparringPoint, p.defaults.maxSparringPoint,
                                     p.defaults.sparringInterval, "SparringRegenerationSec")),
      physicalData(kPhysicalDataPrefix, statNameList(PhysicalData), false, env),
      fightingSkills(kFightingSkillsPrefix, statNameList(FightingSkills), false, env),
      rageMeter(RageMeter::New()), achievements(p.achievements), reviewTiming(p.reviewTiming),
      rankitem(p.rankItemTable ? *p.rankItemTable : json::object(), &env),
      business(p.newBusinessSet ? p.newBusinessSet() : std::make_unique<Businesses>(env, noBusinesses())),
      accessories(&env),
      championships(p.newChampionshipHistory ? p.newChampionshipHistory()
                                             : std::make_unique<ChampionshipHistoryMap>(env)),
      login(LoginRecord::New()) {
    // One member is put in at once, so a new record's team is not empty.
    team.emplace_back(nullptr, &env);
}

namespace {

// The fields that are not plain values, with where they go: the record file, or only the read copy.
struct Getter {
    // A result of nullopt leaves the key out of the JSON altogether, which differs from writing a
    // null.
    const char* key;
    std::optional<json> (*get)(const PlayerRecord&);
    bool inFile;
};
// For values that are always present; ifSet is the counterpart for optional members and passes
// their absence on.
template <class T>
std::optional<json> some(const T& v) {
    return json(v);
}
template <class T>
std::optional<json> ifSet(const std::optional<T>& v) {
    return v ? std::optional<json>(*v) : std::nullopt;
}
// Rows marked true go into the file; the others show up only in the full copy and in field. The
// keys of the latter are also named in kNotFromFile. A new row marked false needs its key there
// too, or a value found under it in a file would be kept in other and written back.
const Getter kGetters[] = {
    {"name", [](const PlayerRecord& r) { return some(r.name); }, true},
    {"uid", [](const PlayerRecord& r) { return some(r.uid); }, true},
    {"fcode", [](const PlayerRecord& r) { return ifSet(r.fcode); }, true},
    {"stamina", [](const PlayerRecord& r) { return some(r.stamina.toJson()); }, true},
    {"battlePoint", [](const PlayerRecord& r) { return some(r.battlePoint.toJson()); }, true},
    {"sparringPoint", [](const PlayerRecord& r) { return some(r.sparringPoint.toJson()); }, true},
    {"rageMeter", [](const PlayerRecord& r) { return some(r.rageMeter.toJson()); }, true},
    {"moneyLoopActivated", [](const PlayerRecord& r) { return some(r.moneyLoopActivated); }, true},
    {"winHistory", [](const PlayerRecord& r) { return some(r.winHistory.toJson()); }, true},
    {"sparringHistory", [](const PlayerRecord& r) { return some(r.sparringHistory.toJson()); }, true},
    {"login", [](const PlayerRecord& r) { return some(r.login.toJson()); }, true},
    {"bSavedOnce", [](const PlayerRecord& r) { return r.bSavedOnce ? some(true) : std::nullopt; }, true},
    {"team",
     [](const PlayerRecord& r) {
         // The members are turned into plain data one by one, so the copy holds no link to the
         // team.
         json members = json::array();
         for (const auto& member : r.team)
             members.push_back(member.data().toJson());
         return some(members);
     },
     false},
    {"rankitem",
     [](const PlayerRecord& r) {
         json items = json::object();
         for (const auto& [id, item] : r.rankitem.items())
             items[id] = {{"point", item.point}, {"own", item.own}};
         return some(items);
     },
     false},
    {"physicalData", [](const PlayerRecord& r) { return some(r.physicalData.CloneForSave()); }, false},
    {"fightingSkills", [](const PlayerRecord& r) { return some(r.fightingSkills.CloneForSave()); }, false},
    {"business", [](const PlayerRecord& r) { return some(r.business->toJson()); }, false},
    {"accessories", [](const PlayerRecord& r) { return some(r.accessories.GetInventory()); }, false},
    {"championships", [](const PlayerRecord& r) { return some(r.championships->GetList()); }, false},
    {"achievements", [](const PlayerRecord& r) { return some(r.achievements.toJson()); }, false},
    {"reviewTiming", [](const PlayerRecord& r) { return some(r.reviewTiming.toJson()); }, false},
    {"tournamentTicket", [](const PlayerRecord& r) { return some(r.tournamentTicket); }, false},
    {"matchmakingTicket", [](const PlayerRecord& r) { return some(r.matchmakingTicket); }, false},
    {"maxAudience", [](const PlayerRecord& r) { return some(r.maxAudience); }, false},
    {"maxRivals", [](const PlayerRecord& r) { return some(r.maxRivals); }, false},
    {"maxVIPs", [](const PlayerRecord& r) { return some(r.maxVIPs); }, false},
    {"_bToBeUploadedToServer", [](const PlayerRecord& r) { return some(r._bToBeUploadedToServer); }, false},
    {"_level", [](const PlayerRecord& r) { return some(r._level); }, false},
    {"rank", [](const PlayerRecord& r) { return ifSet(r.rank); }, false},
    {"_FPI", [](const PlayerRecord& r) { return some(r._FPI); }, false},
    {"_MaxFPI", [](const PlayerRecord& r) { return some(r._MaxFPI); }, false},
    {"_nMaxFriends", [](const PlayerRecord& r) { return some(r._nMaxFriends); }, false},
    {"_nMaxApprentices", [](const PlayerRecord& r) { return some(r._nMaxApprentices); }, false},
    {"_expToNext", [](const PlayerRecord& r) { return some(r._expToNext); }, false},
    {"_expToNextRatio", [](const PlayerRecord& r) { return some(jf::numberJson(r._expToNextRatio)); }, false},
    {"fb_me", [](const PlayerRecord& r) { return ifSet(r.fb_me); }, false},
    {"ai", [](const PlayerRecord& r) { return r.ai.is_null() ? std::nullopt : some(r.ai); }, false},
    {"LastUpdatedMoneyForThisPeriod",
     [](const PlayerRecord& r) { return ifSet(r.LastUpdatedMoneyForThisPeriod); }, false},
    {"AccumulatedIncomeForThisPeriod",
     [](const PlayerRecord& r) { return ifSet(r.AccumulatedIncomeForThisPeriod); }, false},
    {"AccumulatedExpenditureForThisPeriod",
     [](const PlayerRecord& r) { return ifSet(r.AccumulatedExpenditureForThisPeriod); }, false},
};

// A field of the file form, when it is one of the plain ones.
std::optional<json> plainField(const PlayerRecord& r, std::string_view key) {
    // Searches the tables one after another by key. Nullopt means either that the key is in none
    // of them or that it names an optional value that is not set.
    for (const auto& f : kIntegers)
        if (key == f.key) return r.*f.member;
    for (const auto& f : kNumbers)
        if (key == f.key) return jf::numberJson(r.*f.member);
    for (const auto& f : kRecords)
        if (key == f.key) return r.*f.member;
    for (const auto& f : kOptionalValues)
        if (key == f.key) return (r.*f.member).is_null() ? std::nullopt : std::optional<json>(r.*f.member);
    for (const auto& f : kQueues)
        if (key == f.key) return json(r.*f.member);
    return std::nullopt;
}

// Adds one of the two groups of getters. A value already under the same key is replaced.
void addGetters(const PlayerRecord& r, json& j, bool inFile) {
    for (const auto& g : kGetters)
        if (g.inFile == inFile)
            if (auto v = g.get(r)) j[g.key] = std::move(*v);
}

} // namespace

// Gives the exact content of the record file, apart from what has its own file. Optional values
// are left out while null. applyStored also starts from this form, so it decides which keys count
// as known there.
json PlayerRecord::fileFields() const {
    json j = json::object();
    for (const auto& f : kIntegers)
        j[f.key] = this->*f.member;
    for (const auto& f : kNumbers)
        j[f.key] = jf::numberJson(this->*f.member);
    for (const auto& f : kRecords)
        j[f.key] = this->*f.member;
    for (const auto& f : kOptionalValues)
        if (!(this->*f.member).is_null()) j[f.key] = this->*f.member;
    for (const auto& f : kQueues)
        j[f.key] = this->*f.member;
    addGetters(*this, j, true);
    // Kept keys come last and give way to real fields, so an old value in other cannot cover a
    // current one. Retired keys are dropped here, which is how they leave the file.
    for (const auto& [k, v] : other.items())
        if (!j.contains(k) && !listed(kRetired, k)) j[k] = v;
    return j;
}

// The read copy: the file's content plus the values that are derived, kept elsewhere or tied to
// the run.
json PlayerRecord::toJson() const {
    json j = fileFields();
    jf::addOtherKeys(j, other); // the retired keys too: they stay until the next write
    // Added after the kept keys, so that a present value wins over one of the same name in other.
    addGetters(*this, j, false);
    j.erase("skillAllocation"); // the save pass's own
    return j;
}

// Finds one value without building the whole copy. A getter that knows the key ends the search
// even if its value is not set; the kept keys are asked last, and through them retired keys can
// still be read.
std::optional<json> PlayerRecord::field(std::string_view key) const {
    if (auto v = plainField(*this, key)) return v;
    for (const auto& g : kGetters)
        if (key == g.key) return g.get(*this);
    if (auto it = other.find(key); it != other.end()) return *it;
    return std::nullopt;
}

// A key the file lacks keeps the record's present value, because the merge starts from the
// record's own fields. Anything but an object is ignored. Derived values such as _level are not
// worked out again here.
void PlayerRecord::applyStored(const json& file) {
    if (!file.is_object()) return;
    json m = fileFields();
    // Copied before the merge, which adds the file's keys to m; afterwards known and unknown keys
    // could no longer be told apart.
    const json known = m; // the keys of the file form
    json stored = file;
    // Left in, the encoded texts would count as unknown keys, end up in other and be written back
    // unchanged at the next save.
    stored.erase(kEncodedAchievements);
    stored.erase(kEncodedReviewTiming);
    // Maps key by key, lists entry by entry, any other value replaces.
    lib::TableCopyProperties(m, stored, lib::ListMerge::ByPosition);

    name = jf::text(m, "name").value_or(name);
    if (auto it = m.find("uid"); it != m.end()) uid = *it;
    // A file without the key leaves the code alone, but a value that is not text unsets it.
    if (m.contains("fcode")) fcode = jf::text(m, "fcode");
    for (const auto& f : kIntegers) {
        // A value that is no integer falls back to the present one, and an amount is clamped in
        // both cases.
        const std::int64_t v = jf::integerOr(m, f.key, this->*f.member);
        this->*f.member = f.amount ? money::clamp(v) : v;
    }
    for (const auto& f : kNumbers)
        this->*f.member = jf::numberOr(m, f.key, this->*f.member);
    for (const auto& f : kRecords)
        if (auto it = m.find(f.key); it != m.end() && (f.list ? it->is_array() : it->is_object()))
            this->*f.member = *it;
    // Null is let through on purpose, as it is how a file unsets such a value.
    for (const auto& f : kOptionalValues)
        if (auto it = m.find(f.key); it != m.end()) this->*f.member = *it;
    for (const auto& f : kQueues)
        readTextList(m, f.key, this->*f.member);
    // The file form always writes these keys, so the brackets find them in m even if the file had
    // none.
    stamina.copyFrom(m["stamina"]);
    battlePoint.copyFrom(m["battlePoint"]);
    sparringPoint.copyFrom(m["sparringPoint"]);
    rageMeter.copyFrom(m["rageMeter"]);
    winHistory.copyFrom(m["winHistory"]);
    sparringHistory.copyFrom(m["sparringHistory"]);
    login.copyFrom(m["login"]);
    // A missing flag, or one of another kind, keeps the present setting. bSavedOnce is not in the
    // file form while false, so its absence is normal.
    moneyLoopActivated = jf::flag(m, "moneyLoopActivated").value_or(moneyLoopActivated);
    bSavedOnce = jf::flag(m, "bSavedOnce").value_or(bSavedOnce);

    // A key goes to other if the file form lacked it before the merge and neither list names it.
    // The optional ones must be excluded by name, since they are missing from the file form while
    // unset and would look unknown.
    for (const auto& [k, v] : stored.items())
        if (!known.contains(k) && !listed(kNotFromFile, k) && !listed(kOptional, k)) other[k] = m[k];

    // Read from file, because the keys were erased from the working copy. A missing key passes
    // null to the decoder.
    achievements.decode(file.value(kEncodedAchievements, json()));
    reviewTiming.decode(file.value(kEncodedReviewTiming, json()));
}

} // namespace game
