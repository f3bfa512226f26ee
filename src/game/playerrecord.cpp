#include "game/playerrecord.h"

#include "game/jsonfields.h"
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
    static const BusinessTable none;
    return none;
}

constexpr const char* kEncodedAchievements = "encodedAchievements";
constexpr const char* kEncodedReviewTiming = "encodedReviewTiming";

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& keys, std::string_view key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// The plain fields of the file form, by kind.
struct IntegerField {
    const char* key;
    std::int64_t PlayerRecord::*member;
};
constexpr IntegerField kIntegers[] = {
    {"playSec", &PlayerRecord::playSec},
    {"exp", &PlayerRecord::exp},
    {"dollar", &PlayerRecord::dollar},
    {"gold", &PlayerRecord::gold},
    {"gold_real", &PlayerRecord::gold_real},
    {"battleTicket", &PlayerRecord::battleTicket},
    {"gymLevel", &PlayerRecord::gymLevel},
    {"staminaDrink", &PlayerRecord::staminaDrink},
    {"spiritDrink", &PlayerRecord::spiritDrink},
    {"halfSpiritDrink", &PlayerRecord::halfSpiritDrink},
    {"HPDrink", &PlayerRecord::HPDrink},
    {"RageDrink", &PlayerRecord::RageDrink},
    {"bonusPoints", &PlayerRecord::bonusPoints},
    {"lastUpdatedTime", &PlayerRecord::lastUpdatedTime},
    {"expenditure", &PlayerRecord::expenditure},
    {"bribedApprentice", &PlayerRecord::bribedApprentice},
    {"boughtAccessories", &PlayerRecord::boughtAccessories},
    {"NoCriticalInARow", &PlayerRecord::NoCriticalInARow},
    {"NoGuardInARow", &PlayerRecord::NoGuardInARow},
    {"rankItemPoint", &PlayerRecord::rankItemPoint},
};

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
    const char* key;
    nlohmann::json PlayerRecord::*member;
    bool list = false;
};
constexpr JsonField kRecords[] = {
    {"GoldReserve", &PlayerRecord::GoldReserve}, {"spend", &PlayerRecord::spend},
    {"quests", &PlayerRecord::quests},           {"trainings", &PlayerRecord::trainings},
    {"limitbreak", &PlayerRecord::limitbreak},   {"winlose", &PlayerRecord::winlose},
    {"rivals", &PlayerRecord::rivals, true},
};

// Values written only while they are set (not null); a stored null unsets them.
constexpr JsonField kOptionalValues[] = {
    {"nationality", &PlayerRecord::nationality},
    {"fb_id", &PlayerRecord::fb_id},
    {"reviewStatus", &PlayerRecord::reviewStatus},
};

struct QueueField {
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
};

void readTextList(const json& merged, const char* key, std::vector<std::string>& out) {
    const auto it = merged.find(key);
    if (it == merged.end() || !it->is_array()) return;
    out.clear();
    for (const auto& id : *it)
        if (id.is_string()) out.push_back(id.get<std::string>());
}

} // namespace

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
    team.emplace_back(nullptr, &env);
}

json PlayerRecord::fileFields() const {
    json j = {{"name", name},
              {"uid", uid},
              {"stamina", stamina.toJson()},
              {"battlePoint", battlePoint.toJson()},
              {"sparringPoint", sparringPoint.toJson()},
              {"rageMeter", rageMeter.toJson()},
              {"moneyLoopActivated", moneyLoopActivated},
              {"winHistory", winHistory.toJson()},
              {"sparringHistory", sparringHistory.toJson()},
              {"login", login.toJson()}};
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
    if (fcode) j["fcode"] = *fcode;
    if (bSavedOnce) j["bSavedOnce"] = true;
    for (const auto& [k, v] : other.items())
        if (!j.contains(k) && !listed(kRetired, k)) j[k] = v;
    return j;
}

json PlayerRecord::toJson() const {
    json j = fileFields();
    jf::addOtherKeys(j, other); // the retired keys too: they stay until the next write
    json members = json::array();
    for (const auto& member : team)
        members.push_back(member.data().toJson());
    json items = json::object();
    for (const auto& [id, item] : rankitem.items())
        items[id] = {{"point", item.point}, {"own", item.own}};
    j["team"] = std::move(members);
    j["rankitem"] = std::move(items);
    j["physicalData"] = physicalData.CloneForSave();
    j["fightingSkills"] = fightingSkills.CloneForSave();
    j["business"] = business->toJson();
    j["accessories"] = accessories.GetInventory();
    j["championships"] = championships->GetList();
    j["achievements"] = achievements.toJson();
    j["reviewTiming"] = reviewTiming.toJson();
    j["tournamentTicket"] = tournamentTicket;
    j["matchmakingTicket"] = matchmakingTicket;
    j["maxAudience"] = maxAudience;
    j["maxRivals"] = maxRivals;
    j["maxVIPs"] = maxVIPs;
    j["_bToBeUploadedToServer"] = _bToBeUploadedToServer;
    j["_level"] = _level;
    if (rank) j["rank"] = *rank;
    j["_FPI"] = _FPI;
    j["_MaxFPI"] = _MaxFPI;
    j["_nMaxFriends"] = _nMaxFriends;
    j["_nMaxApprentices"] = _nMaxApprentices;
    j["_expToNext"] = _expToNext;
    j["_expToNextRatio"] = jf::numberJson(_expToNextRatio);
    if (fb_me) j["fb_me"] = *fb_me;
    if (!ai.is_null()) j["ai"] = ai;
    if (LastUpdatedMoneyForThisPeriod) j["LastUpdatedMoneyForThisPeriod"] = *LastUpdatedMoneyForThisPeriod;
    if (AccumulatedIncomeForThisPeriod) j["AccumulatedIncomeForThisPeriod"] = *AccumulatedIncomeForThisPeriod;
    if (AccumulatedExpenditureForThisPeriod)
        j["AccumulatedExpenditureForThisPeriod"] = *AccumulatedExpenditureForThisPeriod;
    return j;
}

void PlayerRecord::applyStored(const json& file) {
    if (!file.is_object()) return;
    json m = fileFields();
    const json known = m; // the keys of the file form
    json stored = file;
    stored.erase(kEncodedAchievements);
    stored.erase(kEncodedReviewTiming);
    // Maps key by key, lists entry by entry, any other value replaces.
    lib::TableCopyProperties(m, stored, lib::ListMerge::ByPosition);

    name = jf::text(m, "name").value_or(name);
    if (auto it = m.find("uid"); it != m.end()) uid = *it;
    if (m.contains("fcode")) fcode = jf::text(m, "fcode");
    for (const auto& f : kIntegers)
        this->*f.member = jf::integerOr(m, f.key, this->*f.member);
    for (const auto& f : kNumbers)
        this->*f.member = jf::numberOr(m, f.key, this->*f.member);
    for (const auto& f : kRecords)
        if (auto it = m.find(f.key); it != m.end() && (f.list ? it->is_array() : it->is_object()))
            this->*f.member = *it;
    for (const auto& f : kOptionalValues)
        if (auto it = m.find(f.key); it != m.end()) this->*f.member = *it;
    for (const auto& f : kQueues)
        readTextList(m, f.key, this->*f.member);
    stamina.copyFrom(m["stamina"]);
    battlePoint.copyFrom(m["battlePoint"]);
    sparringPoint.copyFrom(m["sparringPoint"]);
    rageMeter.copyFrom(m["rageMeter"]);
    winHistory.copyFrom(m["winHistory"]);
    sparringHistory.copyFrom(m["sparringHistory"]);
    login.copyFrom(m["login"]);
    moneyLoopActivated = jf::flag(m, "moneyLoopActivated").value_or(moneyLoopActivated);
    bSavedOnce = jf::flag(m, "bSavedOnce").value_or(bSavedOnce);

    for (const auto& [k, v] : stored.items())
        if (!known.contains(k) && !listed(kNotFromFile, k) && !listed(kOptional, k)) other[k] = m[k];

    achievements.decode(file.value(kEncodedAchievements, json()));
    reviewTiming.decode(file.value(kEncodedReviewTiming, json()));
}

} // namespace game
