/*
 * Asks the game server for other players' fighters and hands them to the caller in one cleaned
 * shape. The server's messages land in slots filled by handlers; a request empties its slot,
 * sends, and on the answer takes the slot's content through sanitise before sorting, scoring or
 * caching it. A slot belongs to one request at a time: opponentList_ serves the street-fight,
 * championship and user-id requests alike. Fighters asked for by user id go through a file cache
 * whose entries expire. GetOpponentList picks the route by battle type.
 */
#include "game/opponents.h"

#include "game/apprentice.h"
#include "game/jsonfields.h"
#include "game/postoffice.h"
#include "game/statnames.h"
#include "lib/util.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace game {

namespace jf = jsonfields;
using nlohmann::json;

namespace {

// What the uploading player keeps to themselves. Matched without regard to case, since older uploads spell
// some of them differently ("_nMaxFriends", "rageDrink").
constexpr std::array<std::string_view, 54> kPrivateKeys{
    "bSavedOnce", "income", "GoldReserve", "gold_real", "rageMeter", "fcode", "expenditure", "_expToNext",
    "gold", "sparringHistory", "gymLevel", "maxAudience", "_nMaxfriends", "limitbreak", "maxFPI",
    "spiritDrink", "bribedApprentice", "RageDrink", "secToReduce", "dollar", "boughtAccessories",
    "expMultiplier", "winlose", "stamina", "battlePoint", "_expToNextRatio", "bonusPoint", "exp", "spend",
    "NoGuardInARow", "rankItemPoint", "login", "maxVIPs", "rageMultiplier", "HPDrink", "businessMultiplier",
    "moneyLoopActivated", "_nMaxApprentices", "battleTicket", "nBusiness", "secToPaid", "lastUpdatedTime",
    "staminaDrink", "sparringPoint",
    // Fields of the player's own upload that the list above misses.
    "playSec", "_MaxFPI", "fb_id", "fb_me", "reviewStatus", "LastUpdatedMoneyForThisPeriod",
    "AccumulatedIncomeForThisPeriod", "AccumulatedExpenditureForThisPeriod", "energyDrink",
    "halfSpiritDrink"};

// Whole keys are compared: "gold" goes, while a key that merely contains it, such as "goldRank",
// stays.
bool isPrivate(const std::string& key) {
    const std::string lowered = lib::AsciiLower(key);
    return std::any_of(kPrivateKeys.begin(), kPrivateKeys.end(),
                       [&](std::string_view k) { return lib::AsciiLower(k) == lowered; });
}

constexpr std::int64_t kMaxLevel = 300;
// The touch table is keyed by "1" to "4"; sanitise draws one of these rows.
constexpr int kTapRows = 4;

// Ids that NormalizeUid does not accept are left out, so the result can be shorter than the input,
// or empty.
json uidList(const json& ids) {
    json out = json::array();
    if (!ids.is_array()) return out;
    for (const auto& id : ids)
        if (auto uid = NormalizeUid(id)) out.push_back(*uid);
    return out;
}

// The first row that applies adds its points: a "<" row when the difference is below its value, else a
// ">=" row when it is at least its value.
std::optional<double> levelBonus(const json& rows, std::int64_t difference) {
    // Take rows {"<": -5, "point": 0} and {">=": 10, "point": 2}: a difference of 12 fails the
    // first test and gets 2 from the second. Order matters, since a wide row placed first hides
    // the narrower ones behind it.
    if (!rows.is_array()) return std::nullopt;
    for (const auto& row : rows) {
        // A row with both keys counts as a "<" row; its ">=" is not looked at.
        if (const auto below = jf::number(row, "<")) {
            if (difference < *below) return jf::numberOr(row, "point", 0);
        } else if (const auto atLeast = jf::number(row, ">=")) {
            if (*atLeast <= difference) return jf::numberOr(row, "point", 0);
        }
    }
    // None, unlike a bonus of 0, leaves the record's points untouched.
    return std::nullopt;
}

// A missing point counts as 0. Bonuses come after the base points, because setting those replaces
// the whole championship object.
void addPoints(json& record, double points) {
    json& c = record["championship"];
    c["point"] = jf::numberJson(jf::numberOr(c, "point", 0) + points);
}

} // namespace

OpponentClient::OpponentClient(OpponentsEnv env) : env_(std::move(env)) {
    // The handlers hold references to this object's slots, so it must stay at one address while
    // they are subscribed. A second message of the same kind replaces the first.
    auto keep = [](std::optional<json>& slot) { return [&slot](const json& v) { slot = v; }; };
    handlers_ = env_.server.addHandlers({{"OPPONENTLIST", keep(opponentList_)},
                                         {"OPPONENTINFO", keep(opponentInfo_)},
                                         {"FRIENDLIST", keep(friendList_)}});
}

bool OpponentClient::locked() const {
    return isAccountLocked(env_.model.gameValues);
}

// The answer tells only success or failure; the records themselves arrive through the slots.
std::optional<OpponentClient::RequestId> OpponentClient::send(const char* command, const json& data,
                                                              std::function<void(bool ok)> answer) {
    return lib::sendForOk(env_.server, lifetime_, command, data, std::move(answer));
}

void OpponentClient::ClearCache() {
    opponentList_.reset();
    friendList_.reset();
}

bool OpponentClient::sanitise(json& record) {
    // Turned down before anything is changed: the cache files records under their user id, and
    // rankTops compares it with the player's.
    if (!record.is_object() || !NormalizeUid(jf::member(record, "uid"))) return false;
    for (auto it = record.begin(); it != record.end();)
        it = isPrivate(it.key()) ? record.erase(it) : std::next(it);
    if (auto title = record.find("rankTitle"); title != record.end()) {
        const std::string text = title->is_string() ? title->get<std::string>() : "";
        record["rank"] = env_.rankTitle.getRankFromTitle(text);
        print("converted " + text + "->" + std::to_string(record["rank"].get<std::int64_t>()));
        record.erase("rankTitle");
    }
    // contains is asked first because operator[] would add a null member to a record without
    // skills.
    if (json* skills = record.contains("fightingSkills") ? &record["fightingSkills"] : nullptr;
        skills && skills->is_object() && !skills->contains("bonus"))
        (*skills)["bonus"] = json::object();
    // operator[] adds a missing member as null, which then becomes an empty object. Other kinds,
    // such as text, stay as they came.
    json& physical = record["physicalData"];
    if (physical.is_null()) physical = json::object();
    // A flat {"x": 3} becomes {"self": {"x": 3}, "bonus": {}} for a name x in PhysicalData; other
    // names stay at the top level. A record that already has "self" is in the current shape and is
    // left alone.
    if (physical.is_object() && !physical.contains("self")) {
        print("need to convert physical data");
        json self = json::object();
        for (auto name : PhysicalData)
            if (auto flat = physical.find(std::string(name)); flat != physical.end()) {
                self[std::string(name)] = *flat;
                physical.erase(flat);
            }
        physical["self"] = std::move(self);
        physical["bonus"] = json::object();
    }
    // A fraction of 0.6 gives 2.4, cut to 2, so row 3. The min catches a fraction of exactly 1,
    // which would otherwise give row 5.
    const int row =
        1 + std::min(kTapRows - 1, static_cast<int>(env_.model.services.randomFraction() * kTapRows));
    // When the table lacks the row, the record's own "ai" stays, if it has one.
    if (const json* ai = jf::find(env_.touch, std::to_string(row))) record["ai"] = *ai;
    return true;
}

std::optional<json> OpponentClient::takeList(std::optional<json>& slot) {
    // The exchange leaves the slot empty, so one reply cannot be taken twice.
    auto value = std::exchange(slot, std::nullopt);
    if (!value || !value->is_array()) return std::nullopt;
    json list = json::array();
    // Records that sanitise turns down are dropped, so the list can be shorter than the reply. An
    // empty list is still an answer, not a failure.
    for (auto& record : *value)
        if (sanitise(record)) list.push_back(std::move(record));
    return list;
}

void OpponentClient::pageStep(std::size_t pageSize, const std::optional<json>& list,
                              const ListCallback& callback) {
    // A failed request leaves the cursor where it was.
    if (!list) return callback(std::nullopt);
    json page = *list;
    if (page.size() > pageSize) {
        cursor_ = 0;
        page.erase(page.end() - 1);
    } else {
        cursor_ += static_cast<std::int64_t>(pageSize);
    }
    callback(page);
}

std::optional<OpponentClient::RequestId> OpponentClient::GetOpponentList(json filter, ListCallback callback) {
    // Writing a key into text, a number or an array would throw, so such a filter is replaced by
    // an empty one.
    if (!filter.is_object()) filter = json::object();
    // A locked account gets an empty list, not none: the caller sees no opponents rather than a
    // failed request.
    if (locked()) {
        print("Account Locked:cancelled GetOpponentList");
        callback(json::array());
        return std::nullopt;
    }
    const bool onlyRivals = jf::flag(filter, "bOnlyRivals").value_or(false);
    const json rivals = uidList(jf::member(filter, "rivals"));
    // No usable rival id is left, so the answer is known without asking the server.
    if (onlyRivals && rivals.empty()) {
        callback(json::array());
        return std::nullopt;
    }
    std::size_t pageSize = onlyRivals ? rivals.size() : kPageSize;
    // Only the street-fight route can send this offset: championshipList sets its own to 0, and
    // the user-id route does not take the filter.
    filter["offset"] = cursor_;
    const std::string type = jf::text(filter, "battleType").value_or("");
    // Builds the answer for a given page size, so that the three routes share pageStep although
    // their sizes differ.
    auto step = [this, callback = std::move(callback)](std::size_t size) {
        return [this, size, callback](const std::optional<json>& list) { pageStep(size, list, callback); };
    };
    if (type == "LG") return championshipList(pageSize, std::move(filter), step(pageSize));
    if (type == "SP") {
        return GetOpponentsByUIDs(std::vector<json>(rivals.begin(), rivals.end()), step(rivals.size()));
    }
    return streetFight(pageSize, filter, step(pageSize));
}

std::optional<OpponentClient::RequestId> OpponentClient::streetFight(std::size_t pageSize, const json& filter,
                                                                     ListCallback answer) {
    // Level 12 with range 5 asks for levels 7 to 17. Near the ends the window is cut: level 2
    // gives 1 to 7, level 298 gives 293 to 300.
    const std::int64_t centre = jf::integerOr(filter, "level", 1) + jf::integerOr(filter, "levelOffset", 0);
    const std::int64_t halfWidth = jf::integerOr(filter, "range", 5);
    const std::int64_t levelMin = std::max<std::int64_t>(centre - halfWidth, 1);
    // The inner max matters when a negative levelOffset takes the centre below 0: a centre of -3
    // with range 5 gives 1 to 5, not 1 to 2.
    const std::int64_t levelMax = std::min(std::max(centre + halfWidth, halfWidth), kMaxLevel);
    json sent = {
        {"level_min", levelMin}, {"level_max", levelMax}, {"offset", jf::integerOr(filter, "offset", 0)}};
    if (const json* only = jf::find(filter, "bOnlyRivals")) sent["bOnlyRivals"] = *only;
    if (const json* rivals = jf::find(filter, "rivals")) sent["rivals"] = *rivals;
    if (jf::flag(filter, "bOnlyRivals").value_or(false)) sent["offset"] = 0;
    // Emptied before sending, so that the answer cannot pick up records left by an earlier
    // request.
    opponentList_.reset();
    return send("mmGetOpponents", {{"filter", std::move(sent)}, {"max", pageSize}},
                [this, answer = std::move(answer)](bool ok) {
                    auto list = takeList(opponentList_);
                    if (!ok || !list) return answer(std::nullopt);
                    // Lowest level first; fighters of equal level keep the server's order, and a
                    // record without a level counts as 0.
                    std::stable_sort(list->begin(), list->end(), [](const json& a, const json& b) {
                        return jf::numberOr(a, "_level", 0) < jf::numberOr(b, "_level", 0);
                    });
                    answer(list);
                });
}

// ---- championship lists ----

std::optional<OpponentClient::RequestId> OpponentClient::championshipList(std::size_t pageSize, json filter,
                                                                          ListCallback answer) {
    // The list starts at the top, whatever the paging cursor says.
    filter["offset"] = 0;
    const json id = jf::member(filter, "championshipID");
    opponentList_.reset();
    return send(
        "chGetOpponentList", {{"championshipID", id}, {"filter", filter}, {"max", pageSize}},
        [this, filter, answer = std::move(answer)](bool ok) {
            auto list = takeList(opponentList_);
            if (!ok || !list) return answer(std::nullopt);
            // Asked for when the reply arrives, so it is the championship open at that moment, not
            // at the request.
            const json open = env_.openChampionship ? env_.openChampionship() : json();
            const json& extra = jf::member(open, "extra_params");
            const double multiplier =
                jf::numberOr(env_.model.gameValues, "eve_ChampionshipPoint_multiplier", 1);
            // Tab 1 is the ranked list, scored by rankTops. Elsewhere a fighter is worth 2 points,
            // or 4 on tab 2, times the multiplier and rounded down: 2 times 1.3 is 2.6, so 2.
            const auto tab = jf::integer(filter, "filterIndex");
            if (tab == 1) {
                rankTops(*list, filter, extra);
            } else {
                const bool higher = tab == 2;
                for (auto& record : *list)
                    record["championship"] = {{"point", jf::floorToInt((higher ? 4 : 2) * multiplier)},
                                              {"higher", higher}};
                std::stable_sort(list->begin(), list->end(), [](const json& a, const json& b) {
                    return jf::numberOr(a, "_score", 0) > jf::numberOr(b, "_score", 0);
                });
            }
            // The level bonus goes on top of the points set above. The difference is the fighter's
            // level less the filter's: 25 against 20 gives 5. A fighter whose level cannot be read
            // gets none.
            if (const json* rows = jf::find(extra, "levelbonus"))
                for (auto& record : *list)
                    if (const auto level = jf::integer(record, "_level"))
                        if (const auto bonus = levelBonus(*rows, *level - jf::integerOr(filter, "level", 1)))
                            addPoints(record, *bonus);
            answer(list);
        });
}

// Competition ranks (equal scores share a rank); fighters ranked at or above the player are worth more.
void OpponentClient::rankTops(json& list, const json& filter, const json& extra) {
    const double multiplier = jf::numberOr(env_.model.gameValues, "eve_ChampionshipPoint_multiplier", 1);
    const std::string me = env_.server.getUserID();
    std::optional<std::int64_t> mine;
    for (std::size_t i = 0; i < list.size(); ++i) {
        json& r = list[i];
        // Scores 90, 80, 80, 70 rank 1, 2, 2, 4: a tie takes the rank before it, any other record
        // its place in the list. Equal scores must therefore stand next to each other.
        const bool tie = i > 0 && jf::member(r, "_score") == jf::member(list[i - 1], "_score");
        r["_rank"] = tie ? list[i - 1]["_rank"].get<std::int64_t>() : static_cast<std::int64_t>(i + 1);
        if (!mine && NormalizeUid(r["uid"]) == me) {
            r["bYourself"] = true;
            mine = r["_rank"].get<std::int64_t>();
        }
    }
    // below turns true at the first fighter after the player with a worse rank and stays so. With
    // the player at rank 2 in 1, 2, 2, 4, the first three are worth 4 and the last 2, before the
    // multiplier. If the player is not in the list, everyone counts as higher.
    bool passedMe = false, below = false;
    for (auto& r : list) {
        below = below || (passedMe && mine && r["_rank"].get<std::int64_t>() > *mine);
        passedMe = passedMe || r.contains("bYourself");
        r["championship"] = {{"point", jf::floorToInt((below ? 2 : 4) * multiplier)}, {"higher", !below}};
    }
    if (mine && env_.SetChampionshipRank)
        if (const auto id = jf::integer(filter, "championshipID")) env_.SetChampionshipRank(*id, *mine);

    const json* bonus = jf::find(extra, "rankbonus");
    if (!bonus || !bonus->is_array()) return;
    // With the player in first place the bonus table is not used: rank 2 is set to a flat 4,
    // whatever the multiplier.
    if (mine == 1) {
        for (auto& r : list)
            if (r["_rank"] == 2) r["championship"]["point"] = 4;
        return;
    }
    // Positions count from 1; outside the table, or at an entry that is not a number, there is no
    // bonus.
    auto at = [&](std::int64_t position) -> std::optional<double> {
        if (position < 1 || position > static_cast<std::int64_t>(bonus->size())) return std::nullopt;
        const json& v = (*bonus)[static_cast<std::size_t>(position - 1)];
        return v.is_number() ? std::optional(v.get<double>()) : std::nullopt;
    };
    // A fighter gains what their place is worth above the player's. With a table of 10, 6, 3 and
    // the player third, the base is 3: the first gains 7, the second 3, and at the third the
    // difference is 0 and the loop ends.
    const double base = mine ? at(*mine).value_or(0) : 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto b = at(static_cast<std::int64_t>(i + 1));
        if (!b || *b - base <= 0) break;
        addPoints(list[i], *b - base);
    }
}

// ---- the cache of fighters by user id ----

bool OpponentClient::fresh(const json& entry) const {
    // An entry 18000 seconds old still counts, one of 18001 does not. Without a readable time it
    // is stale.
    const auto time = jf::integer(entry, "time");
    return time && now() - *time <= kCacheSeconds;
}

json OpponentClient::readCache() {
    auto stored = loadUserFile(env_.model, kCachePrefix);
    return stored && stored->is_object() ? *stored : json::object();
}

json OpponentClient::storeRecords(const json& records) {
    json cache = readCache();
    // New records go in with the current time before the sweep, which therefore keeps them. An
    // earlier entry of the same user is replaced.
    for (const auto& record : records)
        if (auto uid = NormalizeUid(jf::member(record, "uid")))
            cache[*uid] = {{"time", now()}, {"data", record}};
    for (auto it = cache.begin(); it != cache.end();)
        it = fresh(*it) ? std::next(it) : cache.erase(it);
    saveUserFile(env_.model, kCachePrefix, cache);
    return cache;
}

std::optional<OpponentClient::RequestId> OpponentClient::GetOpponentsByUIDs(const std::vector<json>& asked,
                                                                            ListCallback callback) {
    std::vector<std::string> uids;
    for (const auto& id : asked)
        if (auto uid = NormalizeUid(id)) uids.push_back(*uid);
    const json cache = readCache();
    // Serves both the old cache and the updated one. An id without an entry is skipped, so the
    // list can be shorter than what was asked for.
    auto answer = [uids, callback](const json& from) {
        if (!callback) return;
        json out = json::array();
        for (const auto& uid : uids)
            if (const json* entry = jf::find(from, uid); entry && entry->contains("data"))
                out.push_back((*entry)["data"]);
        callback(out);
    };
    json missing = json::array();
    // Stale entries are asked for again but stay in this copy, as the fallback for a failed
    // request.
    for (const auto& uid : uids)
        if (const json* entry = jf::find(cache, uid); !entry || !fresh(*entry)) missing.push_back(uid);
    if (missing.empty()) {
        // Storing no records still sweeps the stale entries out of the file.
        storeRecords(json::array());
        answer(cache);
        return std::nullopt;
    }
    const json filter = {{"level_min", 1},
                         {"level_max", kMaxLevel},
                         {"offset", 0},
                         {"bOnlyRivals", true},
                         {"rivals", missing}};
    opponentList_.reset();
    return send("mmGetOpponents", {{"filter", filter}, {"max", missing.size()}},
                [this, cache, answer](bool ok) {
                    auto list = takeList(opponentList_);
                    // After a good reply the updated cache answers, so fighters that were still
                    // fresh and those just fetched come together. After a failure an old record
                    // serves rather than none.
                    answer(ok && list ? storeRecords(*list) : cache);
                });
}

std::optional<OpponentClient::RequestId> OpponentClient::GetOpponentByPlayerID(const std::string& playerID,
                                                                               const std::string&,
                                                                               RecordCallback callback) {
    if (locked()) {
        print("Account Locked:cancelled GetOpponentByPlayerID");
        callback(std::nullopt);
        return std::nullopt;
    }
    opponentInfo_.reset();
    return send("mmGetOpponentByPlayerID", {{"playerID", playerID}},
                [this, callback = std::move(callback)](bool ok) {
                    auto record = std::exchange(opponentInfo_, std::nullopt);
                    if (!ok || !record || !sanitise(*record)) return callback(std::nullopt);
                    const auto uid = env_.model.services.GetUID();
                    // The player's own fighter is refused. Both ids are lowered, so that letter
                    // case cannot hide the match.
                    if (uid && lib::AsciiLower(NormalizeUid((*record)["uid"]).value_or("")) ==
                                   lib::AsciiLower(*uid)) {
                        print("You cannot summon yourself here..");
                        return callback(std::nullopt);
                    }
                    // Cached, so that GetOpponentsByUIDs needs no request for this fighter while
                    // the entry is fresh.
                    storeRecords(json::array({*record}));
                    callback(record);
                });
}

void OpponentClient::GetFriendsList(const json& filter, const std::optional<json>& params,
                                    ListCallback callback) {
    if (locked()) {
        print("Account Locked:cancelled GetFriendsList");
        return callback(json::array());
    }
    const json* friends = jf::find(filter, "friends");
    if (!friends || !friends->is_array() || friends->empty()) return callback(json::array());
    json data = {{"filter", filter}};
    if (params) data["params"] = *params;
    friendList_.reset();
    send("mmGetFriends", data, [this, callback = std::move(callback)](bool ok) {
        auto list = takeList(friendList_);
        if (!ok || !list) return callback(std::nullopt);
        // Built after sanitise, so MakeApprentice gets the current record shape.
        for (auto& record : *list)
            record["asApprentice"] = MakeApprentice(record, env_.model.gameValues).toJson();
        callback(list);
    });
}

} // namespace game
