// Battles against other players' fighters: opponent fetches with reward estimates, costs, the check-in
// with its ticket, recruit offers, convincing and bribing, booking the result, tips and the message.

#include "game/apprentice.h"
#include "game/fighterrecord.h"
#include "game/game.h"
#include "game/jsonfields.h"
#include "lib/util.h"

#include <algorithm>

namespace game {

namespace jf = jsonfields;
using nlohmann::json;

namespace {

// Carries a fight from the opponent list to the booked reward. Fetched opponents get a "reward"
// estimate, and check-in takes the cost and stores the opponent, estimate included, in a ticket on
// the player. Later calls find that ticket by id: convincing and bribing write their outcome into
// its opponentInfo, and Matchmaking_GetRewards pays from there and keeps the bundle in the ticket,
// so recruiting has to come before booking to count. The battle type string picks the rules at
// each stage. League fights also share the open championship in gg_.matchmaking.
constexpr std::int64_t kDefaultBribe = 10;
// Beat counts up to 3 still allow a rematch after a street fight; type "SC" ignores this limit.
constexpr std::int64_t kRematchBelowBeats = 4;
constexpr double kStrongFinishRecruitBonus = 1.5;
// Stands in for an own FPI of 0 or less, which would otherwise be a zero or negative divisor in
// CalcBattleExp.
constexpr double kUnknownFPI = 30;
// Characters that the news feed does not carry.
constexpr std::string_view kFilteredSymbols = "%&#^$@=~";

bool isStreetFight(std::string_view type) {
    return type == "SF" || type == "News";
}

// A fighter without a usable level counts as level 1, which keeps the money and table lookups
// going.
std::int64_t levelOf(const json& fighter) {
    return jf::integerOr(fighter, "_level", 1);
}

// A share of a level's span; a divisor that is not above 0 gives nothing.
double share(std::int64_t dExp, double divisor) {
    return divisor > 0 ? static_cast<double>(dExp) / divisor : 0;
}

// The first row, in list order, whose key is at least the level.
const json* firstRowFrom(const json& rows, const char* key, std::int64_t level) {
    // The result points into rows, so the table must outlive it. Null means no table or no
    // matching row, and the callers then use their own default.
    if (!rows.is_array()) return nullptr;
    // With keys 10, 20, 30, level 10 picks the first row and level 11 the second. Position
    // decides, so a table read this way has to be listed in rising order.
    for (const auto& row : rows)
        if (auto till = jf::number(row, key); till && *till >= static_cast<double>(level)) return &row;
    return nullptr;
}

// The row with the lowest tillLevel at or above the level: the first row of the list sorted by tillLevel.
const json* lowestRowFrom(const json& rows, std::int64_t level) {
    const json* best = nullptr;
    if (!rows.is_array()) return best;
    for (const auto& row : rows) {
        const auto till = jf::number(row, "tillLevel");
        if (!till || *till < static_cast<double>(level)) continue;
        // List order does not matter here: with tillLevel 30, 10, 20 and level 12, the row for 30
        // is held first, 10 is skipped and 20 replaces 30. The strict comparison keeps the earlier
        // of two equal rows.
        if (!best || *till < jf::numberOr(*best, "tillLevel", 0)) best = &row;
    }
    return best;
}

std::int64_t sumOfSkills(const json& damage) {
    std::int64_t sum = 0;
    for (auto skill : FightingSkills)
        sum += jf::integerOr(damage, skill, 0);
    return sum;
}

// The championship's stamina-bonus rows, once with their "hpmorethan" moved to ">=" and sorted by threshold,
// highest first; the bonus of the first row that the remaining health meets.
std::int64_t staminaBonus(json& rows, double health) {
    if (!rows.is_array()) return 0;
    // Edits the caller's rows in place. On a later call the old key is gone, so this loop then
    // changes nothing.
    for (auto& row : rows)
        if (row.is_object() && row.contains("hpmorethan")) {
            row[">="] = row["hpmorethan"];
            row.erase("hpmorethan");
        }
    auto threshold = [](const json& row) {
        // A row with neither key gets a huge negative threshold and sorts to the end, where the
        // loop below passes over it.
        return jf::number(row, ">=").value_or(jf::numberOr(row, ">", -1e300));
    };
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const json& a, const json& b) { return threshold(a) > threshold(b); });
    // Highest first matters because the loop stops at the first match: with ">=" 80 for bonus 5
    // and ">=" 50 for bonus 2, health 85 gives 5, health 50 gives 2 and health 49 gives 0.
    for (const auto& row : rows) {
        const bool holds = row.contains(">=")  ? health >= jf::numberOr(row, ">=", 0)
                           : row.contains(">") ? health > jf::numberOr(row, ">", 0)
                                               : false;
        if (holds) return jf::integerOr(row, "bonus", 0);
    }
    return 0;
}

// The training points that sparring gives to one physical value, and gives on a win: a share of the
// opponent's value, at least the minimum, never above a cap that grows with the player's limit.
std::pair<std::int64_t, std::int64_t> sparringPoints(const json& values, std::int64_t limit,
                                                     double opponentValue) {
    // With an under-cap value of 5 and a ratio of 0.25, a limit of 40 gives a cap of 10, while a
    // limit of 8 gives 2 and is lifted to 5.
    const std::int64_t cap = std::max(
        jf::integerOr(values, "sparringMaximumPointUnderCap", 0),
        jf::floorToInt(jf::numberOr(values, "sparringMaximumPointRatio", 0) * static_cast<double>(limit)));
    // The cap is applied last, so it beats the minimum too. With cap 10, minimum 2 and multiplier
    // 0.5, an opponent value of 12 gives 6 and a value of 2 gives the minimum.
    const std::int64_t base = std::min(
        cap, std::max(jf::integerOr(values, "sparringMinimumPoint", 0),
                      jf::floorToInt(jf::numberOr(values, "sparringBonusMultiplier", 0) * opponentValue)));
    // The win figure is capped again after its multiplier: a base of 6 doubled is 12, which a cap
    // of 10 brings back to 10.
    const double onWin = jf::numberOr(values, "sparringWinningMultiplier", 1) * static_cast<double>(base);
    return {base, std::min(cap, jf::floorToInt(onWin))};
}

} // namespace

// ---- the rules of the money ----

std::int64_t BattleEconomics::CalcFightMoney(std::int64_t opponentLevel, lib::Rng& random) const {
    const json show = jf::member(gameValues, "ShowMatch");
    std::int64_t low = jf::integerOr(show, "FightMoneyBaseMinModifier", 0);
    std::int64_t high = jf::integerOr(show, "FightMoneyBaseMaxModifier", 0);
    // Puts the bounds in order so that the draw gets the lower one first, however the table lists
    // them.
    if (low > high) std::swap(low, high);
    const double r = static_cast<double>(lib::RandInt(random, low, high));
    const double level = static_cast<double>(opponentLevel);
    // Both terms grow with the level: modifier 2, level 5, a draw of 3 and offset 4 give 2*5*3 +
    // 4*5 = 50.
    return jf::floorToInt(jf::numberOr(show, "FightMoneyModifier", 0) * level * r +
                          jf::numberOr(show, "FightMoneyOffset", 0) * level);
}

std::int64_t BattleEconomics::CalcBattleExp(std::int64_t ownLevel, std::int64_t opponentLevel,
                                            std::int64_t ownFPI, std::int64_t opponentFPI) const {
    // A level from the server may lie past the growth table: its last row stands for it.
    auto row = [&](std::int64_t level) {
        // The inner max keeps the upper bound at 1 or more when the growth table is empty;
        // std::clamp is undefined if its bounds cross.
        return growth.GetParams(
            std::clamp<std::int64_t>(level, 1, std::max<std::int64_t>(1, growth.highestLevel())));
    };
    const GrowthRow* own = row(ownLevel);
    const GrowthRow* opponent = row(opponentLevel);
    if (!own || !opponent) return 0;
    // A larger divisor means a smaller share: dExp 1000 with targets 50, 20 and 10 gives low 20,
    // mid 50 and high 100. The floor, least, comes from the opponent's row instead of the
    // player's.
    const double low = share(own->dExp, own->expTarget_Low);
    const double mid = share(own->dExp, own->expTarget_Mid);
    const double high = share(own->dExp, own->expTarget_High);
    const double least = share(opponent->dExp, opponent->expTarget_Min);

    const double f = ownFPI > 0 ? static_cast<double>(ownFPI) : kUnknownFPI;
    // Above 1 the opponent is the stronger one: 45 against an own FPI of 40 is 1.125.
    const double ratio = static_cast<double>(opponentFPI) / f;
    const double weak = jf::numberOr(gameValues, "EXP_FPIRatioWeak", 0.5);
    const double even = jf::numberOr(gameValues, "EXP_FPIRatioEven", 0.85);
    const double strong = jf::numberOr(gameValues, "EXP_FPIRatioStrong", 1.4);
    // Two straight lines meet at the even ratio: experience is low at weak, mid at even and high
    // at strong. The first line is set up here, and the branch below swaps in the second.
    double span = even - weak;
    double slope = mid - low;
    if (ratio > even) {
        span = strong - even;
        // If high does not exceed mid, the lower line's rise is used, so that beating a stronger
        // opponent need not level off or pay less.
        slope = high - mid > 0 ? high - mid : mid - low;
    }
    // With low 20, mid 50, high 100 and the default ratios, 1.125 gives 50 + 0.275*50/0.55 = 75.
    // The lines run on past both ends: a ratio of 0.2 comes to about -5.7, which is why least is
    // applied next. A span of 0 or less would break the division, so mid is used.
    const double exp = span > 0 ? mid + (ratio - even) * slope / span : mid;
    return jf::ceilToInt(std::max(exp, least));
}

std::int64_t BattleEconomics::CalcBribeCost(std::int64_t opponentLevel) const {
    // A level beyond the last row and a row without a price both fall back to kDefaultBribe.
    const json* row = firstRowFrom(jf::member(gameValues, "costForBribe"), "level", opponentLevel);
    return row ? jf::integerOr(*row, "price", kDefaultBribe) : kDefaultBribe;
}

json Game::EstimateBattleReward(const std::string& battleType, const json& opponent) {
    const auto e = economics();
    // Each call draws from gg_.random, so two estimates for one opponent can differ. That is why
    // booking reads the estimate kept in the ticket and does not work it out again.
    auto money = [&] { return e.CalcFightMoney(levelOf(opponent), gg_.random); };
    auto experience = [&] {
        return e.CalcBattleExp(record()._level, levelOf(opponent), record()._FPI,
                               jf::integerOr(opponent, "_FPI", 0));
    };
    if (isStreetFight(battleType)) return {{"dollar", money()}, {"expForPlayer", experience()}};
    if (battleType == "SC")
        return {{"dollar", jf::floorToInt(jf::numberOr(values(), "ScoutBattleDollarMultiplier", 1) *
                                          static_cast<double>(money()))},
                {"expForPlayer", jf::floorToInt(jf::numberOr(values(), "ScoutBattleEXPMultiplier", 1) *
                                                static_cast<double>(experience()))}};
    if (battleType == "SP") {
        const TrainingData training = player().GetCurrentTrainingData();
        // Despite its name, own holds the opponent's physical values. If they are missing, each
        // value counts as 0 and sparring pays the minimum, within the cap.
        const StatNumbers own = SelfValues(opponent, "physicalData").value_or(StatNumbers{});
        json base = json::object(), win = json::object();
        for (auto name : PhysicalData) {
            const std::string p(name);
            const auto limit = training.limit.count(p) ? training.limit.at(p) : 0;
            const auto [least, won] = sparringPoints(values(), limit, own.count(p) ? own.at(p) : 0);
            base[p] = least;
            win[p] = won;
        }
        // Both outcomes are worked out in advance: booking takes "win" after a victory and "base"
        // after a defeat.
        return {{"dollar", 0}, {"expForPlayer", 0}, {"boost", {{"base", base}, {"win", win}}}};
    }
    json reward = {{"dollar", 0}, {"expForPlayer", 0}};
    // League estimates carry no money, because bookWin derives it from the damage dealt in the
    // fight.
    if (battleType == "LG") reward["point"] = jf::member(jf::member(opponent, "championship"), "point");
    return reward;
}

// ---- opponents ----

Game::ListCallback Game::withEstimates(const std::string& battleType, ListCallback callback) {
    return lifetime_.guard(
        [this, battleType, callback = std::move(callback)](const std::optional<json>& list) {
            if (!list || !list->is_array()) {
                if (callback) callback(std::nullopt);
                return;
            }
            // The received list is const, so the estimates go into a copy. Entries that are not
            // objects stay in place without one, which keeps the list's length.
            json out = *list;
            for (auto& opponent : out)
                if (opponent.is_object()) opponent["reward"] = EstimateBattleReward(battleType, opponent);
            if (callback) callback(out);
        });
}

std::optional<Game::RequestId> Game::Matchmaking_GetOpponentList(const json& query, ListCallback callback) {
    json filter = player().GetMatchmakingFilter();
    if (auto index = jf::integer(query, "filterIndex")) {
        // Index 1 gives a level offset of 4, index 2 gives 0 and index 3 gives -4, each with range
        // 2. An index of 0 or less opens the search wide with -300 and 600.
        filter["levelOffset"] = *index > 0 ? 4 - 4 * (*index - 1) : -300;
        filter["range"] = *index > 0 ? 2 : 600;
    }
    // These query fields replace the same ones in the player's filter; other query keys are not
    // passed on.
    for (const char* key :
         {"sortType", "bOnlyRivals", "battleType", "championshipID", "myScore", "filterIndex"})
        if (const json* v = jf::find(query, key)) filter[key] = *v;
    const std::string type = jf::text(query, "battleType").value_or("");
    // This also changes what a later check-in costs and how points are booked, since both read the
    // championship opened here.
    if (type == "LG") openChampionship(jf::member(query, "championshipID"));
    return model_.opponents().GetOpponentList(std::move(filter), withEstimates(type, std::move(callback)));
}

std::optional<Game::RequestId> Game::Matchmaking_GetOpponentInfosByUIDs(const std::vector<json>& uids,
                                                                        const std::string& battleType,
                                                                        ListCallback callback) {
    // Reuses the list request for named players by putting their ids in as rivals. It opens no
    // championship, so league rules stay with the one already open.
    json filter = player().GetMatchmakingFilter();
    filter["rivals"] = uids;
    filter["bOnlyRivals"] = true;
    filter["battleType"] = battleType;
    return model_.opponents().GetOpponentList(std::move(filter),
                                              withEstimates(battleType, std::move(callback)));
}

std::optional<Game::RequestId> Game::Matchmaking_GetOpponentInfoByPlayerID(const std::string& friendCode,
                                                                           const std::string& battleType,
                                                                           RecordCallback callback) {
    const std::string code = lib::AsciiLower(friendCode);
    // Both codes are lowered first, so the player's own code is caught in any letter case. The
    // callback then runs at once and no request id is returned. An empty code is stopped too if
    // the player has none.
    if (code == lib::AsciiLower(player().GetFriendCode().value_or(""))) {
        if (callback) callback(std::nullopt);
        return std::nullopt;
    }
    auto answer =
        lifetime_.guard([this, battleType, callback = std::move(callback)](const std::optional<json>& found) {
            std::optional<json> out = found;
            // An empty answer skips the estimate and is passed on as it is.
            if (out && out->is_object()) (*out)["reward"] = EstimateBattleReward(battleType, *out);
            if (callback) callback(out);
        });
    return model_.opponents().GetOpponentByPlayerID(code, battleType, std::move(answer));
}

// The championship list's point rules read the open championship: the one the list is for.
void Game::openChampionship(const json& id) {
    const auto wanted = championshipId(id);
    // If the wanted championship is already open, its entry is kept, including the stamina rows
    // that staminaBonus has rearranged.
    if (!wanted ||
        championshipId(jf::member(jf::member(gg_.matchmaking, "championshipInfo"), "id")) == wanted)
        return;
    // An id without an entry leaves the previously open championship in place.
    if (auto entry = championshipEntry(*wanted)) {
        gg_.matchmaking["championshipInfo"] = std::move(*entry);
        gg_.matchmaking["championshipID"] = *wanted;
    }
}

// ---- costs and check-in ----

BattleCost Game::getCostForBattle(const std::string& battleType, const json& /*opponent*/) const {
    // The general price of one battle; the first field of each result is battle points and the
    // second sparring points, which only "SP" fills in.
    const double one = jf::numberOr(values(), "CostOfBPForOneBattle", 0);
    if (isStreetFight(battleType))
        return {jf::floorToInt(one * jf::numberOr(values(), "eve_StreetFightBP_multiplier", 1)),
                std::nullopt};
    if (battleType == "SC") return {jf::integerOr(values(), "ScoutingCost", 0), std::nullopt};
    if (battleType == "SP") return {0, jf::integerOr(values(), "BaseSparringCost", 0)};
    if (battleType == "LG") {
        const json info = jf::member(gg_.matchmaking, "championshipInfo");
        // The championship's own price replaces the general one if it has one, and the event
        // multiplier applies to either. With price 3 and multiplier 0.5 the cost is 1.
        const double cost = jf::number(info, "battlePoint").value_or(one);
        return {jf::floorToInt(cost * jf::numberOr(values(), "eve_ChampionshipBP_multiplier", 1)),
                std::nullopt};
    }
    return {jf::floorToInt(one), std::nullopt};
}

std::int64_t Game::getCostForBribe(const json& opponent) const {
    return economics().CalcBribeCost(levelOf(opponent));
}

CheckIn Game::Matchmaking_CheckIntoBattle(const std::string& battleType, const json& opponent) {
    const BattleCost cost = getCostForBattle(battleType, opponent);
    const std::int64_t sparring = cost.sparringPoint.value_or(0);
    // Both balances are tested before either is reduced, so a refusal takes nothing and stores no
    // ticket. A cost of 0 skips the test and the update.
    if (cost.battlePoint > 0 && !player().CheckBattlePoint(cost.battlePoint))
        return {"not_enough_battlepoint", -1};
    if (sparring > 0 && !player().CheckSparringPoint(sparring)) return {"not_enough_sparringpoint", -1};
    if (cost.battlePoint > 0) player().UpdateBattlePoint(-cost.battlePoint);
    if (sparring > 0) player().UpdateSparringPoint(-sparring);

    // The opponent is stored twice: its fields at the top level, and whole under "opponentInfo".
    // Recruiting changes the nested copy, while booking reads uid, level and FPI from the top.
    json ticket = opponent.is_object() ? opponent : json::object();
    const std::int64_t id = drawTicketId(record().matchmakingTicket);
    ticket["ticket_id"] = id;
    // Set after the copy, so the ticket's own values win over fields of the same name in the
    // opponent.
    ticket["battleType"] = battleType;
    ticket["opponentInfo"] = opponent.is_object() ? opponent : json::object();
    ticket["cost"] = cost.toJson();
    if (const json* championship = jf::find(opponent, "championshipID"))
        ticket["championshipID"] = *championship;
    player().SetMatchmakingTicket(ticket);
    return {"ok", id};
}

std::optional<json> Game::ticket(const json& ticketId) const {
    return model_.player().GetMatchmakingTicket(ticketId);
}

// ---- recruiting ----

std::optional<json> Game::Matchmaking_CheckOutBattle(const json& ticketId, const json& result) {
    const auto t = ticket(ticketId);
    // A lost fight or an unknown ticket brings no offer. Nothing is stored here either: the
    // apprentice enters the ticket through recruit().
    if (!t || jf::flag(result, "win") != true) return std::nullopt;
    const std::string type = jf::text(*t, "battleType").value_or("");
    const json info = jf::member(*t, "opponentInfo");
    const json offer = {{"apprentice", MakeApprentice(info, values(), true).toJson()}};
    if (type == "SC") return offer;
    // League fights recruit only if the open championship's extra_params enable it, so the answer
    // depends on shared state and not just on the ticket.
    const bool recruits =
        isStreetFight(type) ||
        (type == "LG" && jf::flag(jf::member(jf::member(gg_.matchmaking, "championshipInfo"), "extra_params"),
                                  "enable_recruit") == true);
    if (!recruits) return std::nullopt;

    // The tutorial's first recruit is offered for sure.
    if (gg_.Tutorial) {
        gg_.Tutorial->is("1stStreetFightFinished");
        if (gg_.Tutorial->isPositive("1stRecruitChance")) return offer;
    }
    // Comes before the roll, so an opponent not worth adding is dropped without using a random
    // number.
    if (!player().isWorthToAddApprentice(info)) return std::nullopt;
    const json* row = lowestRowFrom(jf::member(values(), "RecruitingChance"), record()._level);
    double chance = row ? jf::numberOr(*row, "chance", 0) : 0;
    // The two finishes do not stack: a chance of 0.5 becomes 0.75 with one flag or both.
    if (jf::flag(result, "overKill") == true || jf::flag(result, "finishBlow") == true)
        chance *= kStrongFinishRecruitBonus;
    if (chance > 0 && randomFraction() < chance) return offer;
    return std::nullopt;
}

double Game::getChanceToConvinceOpponent(const json& /*opponent*/) const {
    const json* row = firstRowFrom(jf::member(values(), "ChanceToConvince"), "tillLevel", record()._level);
    if (!row) return 0;
    const json perCount = jf::member(*row, "perCount");
    // The number of apprentices already held is the index: with perCount 0.9, 0.5, one apprentice
    // gives 0.5, and two run past the list and use the row's "chance".
    const auto at = static_cast<std::size_t>(model_.player().GetNumberOfApprentice());
    if (perCount.is_array() && at < perCount.size() && perCount[at].is_number())
        return perCount[at].get<double>();
    return jf::numberOr(*row, "chance", 0);
}

void Game::recruit(json t, const char* kind, bool success) {
    // A reference into t, so the changes below become part of the ticket that is saved at the end.
    json& info = t["opponentInfo"];
    if (!info.is_object()) info = json::object();
    if (success) {
        json apprentice = MakeApprentice(info, values(), true).toJson();
        apprentice["battleType"] = jf::member(t, "battleType");
        // Indexing creates a missing "reward" as null, which is then made an object. An existing
        // estimate keeps its money and experience and gains the apprentice.
        if (!info["reward"].is_object()) info["reward"] = json::object();
        info["reward"]["apprentice"] = std::move(apprentice);
    }
    // The string_view compares the text; comparing the two char pointers would test addresses.
    if (std::string_view(kind) == "convince") info["ableToConvince"] = success;
    log("recruit", {{"varchar:etype", kind},
                    {"int:r_result", success ? 1 : 0},
                    {"varchar:op_uid", jf::idText(jf::member(info, "uid"))},
                    {"int:op_fpi", jf::member(info, "_FPI")},
                    {"int:op_lvl", jf::member(info, "_level")},
                    {"varchar:btl_type", jf::member(t, "battleType")}});
    player().SetMatchmakingTicket(t);
}

bool Game::Matchmaking_ConvinceOpponent(const json& ticketId) {
    auto t = ticket(ticketId);
    if (!t) return false;
    const bool convinced = getChanceToConvinceOpponent() > randomFraction();
    // A failed attempt is recorded as well, so the ticket holds ableToConvince as false and the
    // log gets its row.
    recruit(std::move(*t), "convince", convinced);
    return convinced;
}

std::optional<std::int64_t> Game::Matchmaking_BribeOpponent(const json& ticketId) {
    auto t = ticket(ticketId);
    if (!t) return std::nullopt;
    // Gold is taken before the ticket changes. A negative answer is returned with its sign turned,
    // -3 as 3, and the ticket stays as it was; 0 means the bribe went through, and an empty result
    // means no such ticket.
    const std::int64_t total =
        player().UpdateGold(-getCostForBribe(jf::member(*t, "opponentInfo")), "apprentice_bribe");
    if (total < 0) return -total;
    recruit(std::move(*t), "bribe", true);
    return 0;
}

// ---- after the fight ----

std::optional<std::string> Game::Matchmaking_GetTips(const json& ticketId, const json& result) {
    const auto t = ticket(ticketId);
    if (!t) return std::nullopt;
    return model_.getTipsAfterFight(jf::text(*t, "battleType").value_or(""), result);
}

// What booking one result puts together.
struct Game::Booking {
    json ticket;
    json info;     // the opponent as the recruit operations left it
    json estimate; // its reward estimate
    std::string type;
    json fields = json::object(); // of the "battle" record
    // Grows step by step, is given to ApplyReward, and after some last changes becomes both the
    // return value and the ticket's "_booked".
    json bundle = json::object();
};

// The order counts: the bundle is filled from the estimate, an apprentice without a place is
// dropped, the finish bonus is taken from the plain experience, and the multipliers come last.
void Game::bookWin(Booking& b, const json& result) {
    const std::string& type = b.type;
    if (isStreetFight(type) || type == "SC" || type == "LG") {
        // League money follows the fight: damage sums of 30 and 20 with a modifier of 1.5 pay 75.
        // The other types pay the amount estimated before the fight.
        b.bundle["dollar"] =
            type == "LG"
                ? jf::floorToInt(static_cast<double>(sumOfSkills(jf::member(result, "myDamage")) +
                                                     sumOfSkills(jf::member(result, "opponentDamage"))) *
                                 jf::numberOr(jf::member(values(), "League"), "FightMoneyModifier", 1))
                : jf::integerOr(b.estimate, "dollar", 0);
        if (type == "LG") b.fields["int:chp_rnk"] = jf::member(b.info, "rank");
        if (const json* exp = jf::find(b.estimate, "expForPlayer")) b.bundle["expForPlayer"] = *exp;
        if (const json* a = jf::find(b.estimate, "apprentice"); a && !a->is_null())
            b.bundle["apprentice"] = *a;
    }
    if (type == "SP")
        if (const json* win = jf::find(jf::member(b.estimate, "boost"), "win")) b.bundle["boost"] = *win;
    // Room is checked at booking time. Once the apprentice is erased, Matchmaking_GetRewards
    // treats the win as one without a recruit and can offer a rematch.
    if (const json* a = jf::find(b.bundle, "apprentice");
        a && !player().isSpaceToAddApprentice(MakeApprentice(*a, values(), true)))
        b.bundle.erase("apprentice");
    // With 100 experience and a FinishBonusMultiplier of 0.25 this is 25, whatever bonusExp says,
    // as the multiplying has not happened yet.
    if (type != "SP" && jf::flag(result, "finishBlow") == true)
        b.bundle["rageFinishBonus"] = finishBonus(jf::numberOr(b.bundle, "expForPlayer", 0));
    multiplyByBonuses(b.bundle, result);
}

void Game::multiplyByBonuses(json& bundle, const json& result) {
    const double dollarBy = jf::numberOr(result, "bonusDollar", 1);
    const double expBy = jf::numberOr(result, "bonusExp", 1);
    bundle["dollarMultipliedBy"] = jf::numberJson(dollarBy);
    // Dollars are whole: a bonus of 1.5 on an odd amount rounds down.
    bundle["dollar"] = jf::floorToInt(jf::numberOr(bundle, "dollar", 0) * dollarBy);
    bundle["expMultipliedBy"] = jf::numberJson(expBy);
    const double exp = jf::numberOr(bundle, "expForPlayer", 0);
    // Rounded down before and after the multiplier: 10.7 with a bonus of 1.5 becomes 10*1.5 = 15,
    // where a single rounding would give 16. A bundle that had no experience gets 0 here.
    bundle["expForPlayer"] = jf::floorToInt(static_cast<double>(jf::floorToInt(exp)) * expBy);
}

std::int64_t Game::finishBonus(double exp) const {
    return jf::floorToInt(exp * jf::numberOr(values(), "FinishBonusMultiplier", 0));
}

void Game::bookChampionshipPoints(Booking& b, const json& result) {
    json championship;
    // What a defeat is worth before the event multiplier; bonusExp and the stamina bonus apply to
    // wins alone.
    double point = 1;
    if (jf::flag(result, "win") == true) {
        const json own = jf::member(b.info, "championship");
        point = jf::numberOr(own, "point", 0);
        // Has to be a reference, because staminaBonus converts and sorts the stored rows. Missing
        // levels are created on the way and end in null, which the array test skips.
        json& rows = gg_.matchmaking["championshipInfo"]["extra_params"]["staminabonus"];
        if (rows.is_array()) {
            const std::int64_t bonus = staminaBonus(rows, jf::numberOr(result, "healthPercent", 0));
            if (bonus > 0) point += static_cast<double>(bonus);
        }
        const double by = jf::numberOr(result, "bonusExp", 1);
        // A point value of 10 with a stamina bonus of 3 and bonusExp 1.5 gives 19.5, cut to 19; an
        // event multiplier of 2 then makes 38. Rounding at the end alone would give 39.
        point = static_cast<double>(jf::floorToInt(point * by));
        championship = {{"higher", jf::member(own, "higher")}, {"win", true}, {"bonus", by > 1}};
    } else {
        championship = {{"win", false}};
    }
    const std::int64_t points =
        jf::floorToInt(point * jf::numberOr(values(), "eve_ChampionshipPoint_multiplier", 1));
    championship["point"] = points;
    b.bundle["championship"] = std::move(championship);
    // Only a joined championship keeps and posts a score.
    if (auto id = jf::integer(b.ticket, "championshipID")) {
        const std::int64_t stored = player().GetChampionshipScore(*id);
        // A negative stored score marks a championship the player has not joined. The points stay
        // in the bundle, but no score is saved or posted.
        if (stored < 0) return;
        player().SetChampionshipScore(*id, stored + points);
        // Posts the new total, the same figure just saved, and not the points of this one battle.
        model_.championship().PostBattleResult(*id, stored + points);
    }
}

void Game::logBattle(const Booking& b, const json& result) {
    json fields = b.fields;
    auto put = [&](const char* name, const json& value) {
        // Null values are left out, so an absent result field adds no key to the record.
        if (!value.is_null()) fields[name] = value;
    };
    put("int:m_reward", jf::member(b.bundle, "dollar"));
    put("int:e_reward", jf::member(b.bundle, "expForPlayer"));
    put("int:criticals", jf::member(result, "critical"));
    put("int:stamina_drk", jf::member(result, "hpDrink"));
    put("int:rage_drk", jf::member(result, "rageDrink"));
    // Logging runs before ApplyReward, so level and rank are those the player had before this
    // reward.
    fields["int:pl_lvl"] = record()._level;
    fields["int:pl_rnk"] = player().GetCurrentRank();
    put("int:chp_id", jf::member(b.ticket, "championshipID"));
    put("int:match", jf::member(result, "match"));
    put("int:continue", jf::member(result, "continue"));
    fields["int:btl_skipped"] = jf::flag(result, "skipped") == true ? 1 : 0;
    log("battle", fields);
}

std::optional<json> Game::Matchmaking_GetRewards(const json& ticketId, const json& result) {
    auto t = ticket(ticketId);
    if (!t) return std::nullopt;
    // A double tap, a re-entered scene or a retry gets the bundle that was booked, and books nothing.
    if (const json* booked = jf::find(*t, "_booked")) return *booked;

    Booking b{*t, jf::member(*t, "opponentInfo"), json(), jf::text(*t, "battleType").value_or("unknown")};
    // The nested estimate comes first because recruit() adds the apprentice there; the ticket's
    // top-level copy, left from check-in, is the fallback.
    b.estimate =
        jf::member(b.info, "reward").is_object() ? jf::member(b.info, "reward") : jf::member(*t, "reward");
    const json uid = jf::member(*t, "uid");
    b.fields = {{"text:op_uid", jf::idText(uid)},
                {"int:op_lvl", jf::member(*t, "_level")},
                {"int:op_fpi", jf::member(*t, "_FPI")},
                {"varchar:btl_type", b.type}};
    const bool won = jf::flag(result, "win") == true;
    b.fields["int:btl_result"] = won ? 1 : 0;
    const json outcome = {
        {"battletype", {{b.type, 1}}}, {"opponent", uid}, {"time", model_.env().clock.GetCurrentTime()}};
    b.bundle[won ? "win" : "lose"] = outcome;
    if (won) {
        bookWin(b, result);
    } else if (b.type == "SP") {
        // A lost sparring match still pays the base share; other defeats take nothing from the
        // estimate.
        if (const json* base = jf::find(jf::member(b.estimate, "boost"), "base")) b.bundle["boost"] = *base;
    }
    // Runs after the bonus multipliers, so CalcExpReward sees the multiplied amount. The finish
    // bonus sits in its own field and does not pass through here.
    if (b.bundle.contains("expForPlayer"))
        b.bundle["expForPlayer"] = player().CalcExpReward(jf::integerOr(b.bundle, "expForPlayer", 0));
    if (b.type == "LG") bookChampionshipPoints(b, result);
    logBattle(b, result);
    // Added before ApplyReward so that the reward step sees the opponent who is not yet a rival;
    // some types lose it again below, before the bundle is returned.
    if (!player().GetRivalIndex(uid)) b.bundle["enrival"] = b.info;

    ApplyReward(b.bundle, "matchmaking");

    const bool withApprentice = b.bundle.contains("apprentice");
    // From here on the changes are for the caller and the saved copy, since the reward has already
    // been applied. The beat count is therefore read after that step.
    if ((isStreetFight(b.type) || b.type == "SC") && !withApprentice)
        b.bundle["rematch"] = b.type == "SC" || player().GetBeatCount(uid) < kRematchBelowBeats;
    if ((withApprentice && (isStreetFight(b.type) || b.type == "SC")) || b.type == "SP")
        b.bundle.erase("enrival");

    (*t)["_booked"] = b.bundle;
    // Saves the final bundle with the ticket; without this a repeated call would pay again.
    player().SetMatchmakingTicket(*t);
    return b.bundle;
}

std::optional<bool> Game::Matchmaking_SendMessage(const json& ticketId, const json& result) {
    const auto t = ticket(ticketId);
    if (!t) return std::nullopt;
    std::optional<std::string> message = jf::text(result, "message");
    if (message)
        std::replace_if(
            message->begin(), message->end(),
            [](char c) { return kFilteredSymbols.find(c) != std::string_view::npos; }, ' ');
    json news = {{"type", "Match"}, {"bWin", jf::member(result, "win")}};
    if (message) news["message"] = *message;
    // The news goes to the opponent even without a text, carrying the result alone; the return
    // value tells whether there was a message.
    gg_.postOffice.PostNews({jf::idText(jf::member(*t, "uid"))}, news);
    model_.messages().AddMessage(message);
    return message.has_value();
}

} // namespace game
