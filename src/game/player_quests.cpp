// Quest progress, the pending battle and tournament, and the championships on the player record.

#include "game/jsonfields.h"
#include "game/player.h"

#include <algorithm>

namespace game {

namespace jf = jsonfields;
using nlohmann::json;

namespace {

// Hands back a copy of the ticket only if its id is present, not null and equal to the one asked
// for. A cleared ticket is an empty object and so matches nothing, not even a null id.
std::optional<json> ticketWithId(const json& ticket, const json& id) {
    const json* stored = jf::find(ticket, "ticket_id");
    if (!stored || stored->is_null() || *stored != id) return std::nullopt;
    return ticket;
}

// The ids of the prize rows of a championship that name a prize fighter.
void collectPrizeFighters(const json& championship, std::vector<json>& ids) {
    // A missing prize or list is skipped. The same fighter may be named by several rows, and its
    // id is then collected as often.
    const json* prize = jf::find(championship, "prize");
    for (const char* list : {"rank", "point"}) {
        const json* rows = prize ? jf::find(*prize, list) : nullptr;
        if (!rows || !rows->is_array()) continue;
        for (const auto& row : *rows)
            if (const json* id = jf::find(row, "apprenticeID"); id && !id->is_null()) ids.push_back(*id);
    }
}

// Writes the fighter's full data into the prize row under "apprentice", next to the id that named
// it. Ids are compared as the text idText makes of them, the same form Championship_GetList uses
// for the map's keys. A row whose fighter is not in the map stays as it was.
void attachPrizeFighters(json& championship, const std::map<std::string, json>& apprentices) {
    // Presence is tested before the brackets are used, because on a JSON object that can be
    // changed they would insert a null "prize".
    json* prize =
        championship.is_object() && championship.contains("prize") ? &championship["prize"] : nullptr;
    for (const char* list : {"rank", "point"}) {
        if (!prize || !prize->is_object() || !prize->contains(list) || !(*prize)[list].is_array()) continue;
        for (auto& row : (*prize)[list]) {
            const json* id = jf::find(row, "apprenticeID");
            if (!id || id->is_null()) continue;
            const auto it = apprentices.find(jf::idText(*id));
            if (it != apprentices.end()) row["apprentice"] = it->second;
        }
    }
}

} // namespace

// ---- quest progress ----

json& Player::questArea(const std::string& area) {
    // Gives a reference into the record itself, so writing through it changes the stored quests.
    // Both the quests object and the area's entry are created if missing, and replaced by an empty
    // object if they hold another kind of value. Marking the record dirty is left to the caller.
    json& quests = record_->quests;
    if (!quests.is_object()) quests = json::object();
    json& entry = quests[area];
    if (!entry.is_object()) entry = json::object();
    return entry;
}

// Nullopt stands both for an area without an entry and for a quest without a count in it.
std::optional<std::int64_t> Player::GetQuestStats(const std::string& area, const std::string& quest) const {
    const json* entry = jf::find(record_->quests, area);
    return entry ? jf::integer(*entry, quest) : std::nullopt;
}

std::optional<json> Player::GetQuestStats(const std::string& area) const {
    const json* entry = jf::find(record_->quests, area);
    return entry ? std::optional<json>(*entry) : std::nullopt;
}

std::optional<std::int64_t> Player::GetAreaStats(const std::string& area) const {
    const json* entry = jf::find(record_->quests, area);
    return entry ? jf::integer(*entry, "areaProgress") : std::nullopt;
}

// The round number lies in the same object as the area entries, under "round"; a record without
// one is in round 1.
std::int64_t Player::GetQuestRounds() const {
    return jf::integerOr(record_->quests, "round", 1);
}

// Counts one more step of a quest and returns the new count. Missing parts are created on the way,
// so the first call for a quest in a new area turns 0 into 1.
std::int64_t Player::IncrementQuestProgress(const std::string& area, const std::string& quest) {
    json& entry = questArea(area);
    // Adding a key to the quests object leaves the reference in entry valid, since the JSON
    // objects here keep their members in a map.
    if (!record_->quests.contains("round")) record_->quests["round"] = 1;
    const std::int64_t count = jf::integerOr(entry, quest, 0);
    // A count of 0 means the quest is new in this round, because IncrementQuestRound erases the
    // areas; the start is logged on that first step and not on later ones.
    if (count == 0)
        env_.services.log("quest", {{"varchar:etype", "start"},
                                    {"varchar:qst_id", quest},
                                    {"int:pl_lvl", record_->_level},
                                    {"int:qst_rnd", GetQuestRounds()}});
    entry[quest] = count + 1;
    MarkDirty();
    return count + 1;
}

// Progress only rises: with 3 stored, a call with 2 changes nothing.
void Player::UpdateAreaProgress(const std::string& area, std::int64_t progress) {
    json& entry = questArea(area);
    if (!record_->quests.contains("round")) {
        record_->quests["round"] = 1;
        MarkDirty();
    }
    // The fallback of -1 lets a progress of 0 be stored in an area that has none yet.
    if (jf::integerOr(entry, "areaProgress", -1) < progress) {
        entry["areaProgress"] = progress;
        MarkDirty();
    }
}

// Starts the next round: the number goes up, the areas named by the quest table lose their counts
// and progress, and the first of them is opened again. Other keys of the quests object, such as
// "country", are kept unless the table lists an area of that id.
void Player::IncrementQuestRound() {
    json& quests = record_->quests;
    if (!quests.is_object()) quests = json::object();
    quests["round"] = GetQuestRounds() + 1;
    const json& areas = nb_.quests.GetAreaList();
    std::optional<std::string> first;
    if (areas.is_array())
        for (const auto& area : areas)
            if (const json* id = jf::find(area, "id"); id && !id->is_null()) {
                const std::string key = jf::idText(*id);
                quests.erase(key);
                if (!first) first = key;
            }
    // This must follow the erasing: UpdateAreaProgress does not lower a value, so a higher
    // progress from the last round would otherwise stay.
    if (first) UpdateAreaProgress(*first, 0);
    MarkDirty();
}

void Player::IncrementQuestCountry() {
    json& quests = record_->quests;
    if (!quests.is_object()) quests = json::object();
    quests["country"] = jf::integerOr(quests, "country", 0) + 1;
    MarkDirty();
}

void Player::_Debug_ResetQuestRound() {
    json& quests = record_->quests;
    if (!quests.is_object()) quests = json::object();
    // From 0 the increment leads to round 1, with the areas cleared as for any new round.
    quests["round"] = 0;
    IncrementQuestRound();
}

// ---- tickets ----

void Player::SetTournamentTicket(const json& ticket) {
    // Null clears the ticket. It is stored as an empty object, which has no ticket_id, so
    // GetTournamentTicket finds nothing afterwards.
    record_->tournamentTicket = ticket.is_null() ? json::object() : ticket;
    MarkDirty();
}

void Player::SetMatchmakingTicket(const json& ticket) {
    record_->matchmakingTicket = ticket.is_null() ? json::object() : ticket;
    MarkDirty();
}

std::optional<json> Player::GetTournamentTicket(const json& ticketId) const {
    return ticketWithId(record_->tournamentTicket, ticketId);
}

std::optional<json> Player::GetMatchmakingTicket(const json& ticketId) const {
    return ticketWithId(record_->matchmakingTicket, ticketId);
}

// ---- championships ----

json Player::GetChampionshipFilter() {
    // The ids are gathered from the history entries that stand at "joined"; finished ones are left
    // out.
    json joined = json::array();
    const json history = record_->championships->GetList();
    for (const auto& [series, entry] : history.items())
        if (jf::text(entry, "stats") == "joined")
            if (auto id = jf::integer(entry, "id")) joined.push_back(*id);
    return {{"level", record_->_level},
            {"FPI", record_->_FPI},
            {"rank", tables_.rankTitle.getRankFromPoint(GetTotalRankItemPoint())},
            {"joined", std::move(joined)}};
}

// Works in two requests: first the championships that fit the filter, then the fighters their
// prize rows name. In between, the ranks of joined championships are taken over into the history.
// The callback gets the list with the fighters attached, or the first answer unchanged if no row
// names a fighter or no list came.
void Player::Championship_GetList(std::function<void(const std::optional<json>&)> callback) {
    nb_.championship.GetList(
        GetChampionshipFilter(), lifetime_.guard([this, callback](const std::optional<json>& answer) {
            std::vector<json> ids;
            if (answer && answer->is_array())
                for (const auto& championship : *answer) {
                    const auto id = jf::integer(championship, "id");
                    if (id && record_->championships->GetStats(*id) == "joined")
                        SetChampionshipRank(*id, jf::integerOr(championship, "rank", -1),
                                            jf::integer(championship, "num_people"));
                    collectPrizeFighters(championship, ids);
                }
            if (ids.empty()) {
                if (callback) callback(answer);
                return;
            }
            // The ids are filled only from an answer that holds an array, so *answer exists here.
            // The list is copied into the second callback, which is mutable because it adds to
            // that copy.
            nb_.opponents.GetOpponentsByUIDs(
                ids, lifetime_.guard([this, list = *answer,
                                      callback](const std::optional<json>& fighters) mutable {
                    // If the fighters do not come, this map stays empty and the list is still
                    // delivered, with the bare ids in its prize rows.
                    std::map<std::string, json> apprentices;
                    if (fighters && fighters->is_array())
                        for (const auto& f : *fighters)
                            if (const json* uid = jf::find(f, "uid"))
                                apprentices[jf::idText(*uid)] = MakeApprentice(f, env_.gameValues).toJson();
                    for (auto& championship : list)
                        attachPrizeFighters(championship, apprentices);
                    if (callback) callback(list);
                }));
        }));
}

void Player::JoinChampionship(std::int64_t id, const json& championship) {
    record_->championships->Join(id, championship);
    env_.services.setNotifications();
    env_.services.log("championship", {{"varchar:etype", "start"}, {"text:chp_id", id}});
}

// Changes the balances and books the entry as a credit, then writes the record once, so that
// payment and credit reach the disk together. The championship is not joined here;
// settleChampionshipCredits does that from the credit.
void Player::PayChampionshipEntry(std::int64_t id, const json& championship, std::int64_t dollars,
                                  std::int64_t gold) {
    // Dollars are passed as a positive amount in the second argument, while gold is passed as a
    // signed change.
    if (dollars > 0) UpdateDollar(0, dollars);
    if (gold > 0) UpdateGold(-gold, "championship_entry");
    record_->championshipCredits[std::to_string(id)] = {{"join", championship}};
    MarkDirty();
    WriteRecordNow();
}

void Player::BookChampionshipPrize(std::int64_t id, const json& earned, const std::vector<json>& gloves) {
    // Each glove is marked with its place among the prizes, so that it joins the inventory once.
    json marked = json::array();
    for (const auto& glove : gloves) {
        json g = glove;
        // The number is the count of gloves marked so far: for championship 12 the marks are
        // "12/0", "12/1" and so on. They must stay the same between booking and settling, since
        // ownsPrizeGlove compares them.
        g["prizeOf"] = std::to_string(id) + "/" + std::to_string(marked.size());
        marked.push_back(std::move(g));
    }
    record_->championshipCredits[std::to_string(id)] = {{"prize", {{"earned", earned}, {"gloves", marked}}}};
    MarkDirty();
    WriteRecordNow();
}

// True from the booking of an entry or a prize until settleChampionshipCredits has emptied the
// credits.
bool Player::HasChampionshipCredit(std::int64_t id) const {
    return record_->championshipCredits.contains(std::to_string(id));
}

// Looks for the mark and not for the kind of glove, so two equal gloves in one prize both get in.
// A glove without a mark counts as not owned.
bool Player::ownsPrizeGlove(const json& glove) const {
    const json& mark = jf::member(glove, "prizeOf");
    if (mark.is_null()) return false;
    const auto& owned = record_->accessories.GetInventory();
    return std::any_of(owned.begin(), owned.end(),
                       [&](const json& a) { return jf::member(a, "prizeOf") == mark; });
}

// Only once the record with the marks is on the disk: each step tests whether it was taken before a stop.
void Player::settleChampionshipCredits() {
    // Carries out what PayChampionshipEntry and BookChampionshipPrize booked. If the run ends
    // halfway, the credits are still there and the next call goes through them again, passing over
    // the steps already taken.
    json& credits = record_->championshipCredits;
    if (!credits.is_object() || credits.empty()) return;
    auto& history = *record_->championships;
    // The loop runs over the stored object itself, so nothing called inside it may remove credits.
    for (const auto& [key, credit] : credits.items()) {
        // Keys are ids written as text, so "12" is read back as 12; a key that gives no number is
        // passed over.
        const auto id = jf::integerOrText(json(key));
        if (!id) continue;
        if (const json* join = jf::find(credit, "join"); join && !history.GetInfo(*id))
            JoinChampionship(*id, *join);
        if (const json* prize = jf::find(credit, "prize")) {
            const json& gloves = jf::member(*prize, "gloves");
            if (gloves.is_array())
                for (const auto& glove : gloves)
                    if (!ownsPrizeGlove(glove)) AddAccessory(glove, false);
            // Award is reached only while the entry stands at "finished", which is the test that
            // keeps the prize from being given for an entry in another state.
            if (history.GetStats(*id) == "finished") history.Award(*id, jf::member(*prize, "earned"));
        }
    }
    if (probe_) probe_("credits_settled");
    // The credits are cleared last; clearing them earlier would lose the steps still open if the
    // run stopped in between.
    credits = json::object();
    MarkDirty();
}

void Player::SetChampionshipScore(std::int64_t id, std::int64_t score) {
    record_->championships->SetScore(id, score);
}

void Player::SetChampionshipRank(std::int64_t id, std::int64_t rank, std::optional<std::int64_t> people) {
    record_->championships->SetRank(id, rank, people);
    // The setting is multiplied by 60, so a period of 5 gives a countdown of 300. A rank of 0 or
    // less does not restart it, and UpdateChampionshipRank then keeps asking.
    if (rank > 0) rankRefreshCountdown_ = 60 * jf::integerOr(env_.gameValues, "playerRankUpdatePeriod", 0);
}

void Player::UpdateChampionshipRank(std::int64_t id) {
    if (rankRefreshCountdown_ != 0) return;
    // A failed ask (-1) leaves the rank that is known; the countdown stays at 0, so the next call asks again.
    nb_.championship.GetRank(GetChampionshipScore(id), id, lifetime_.guard([this, id](std::int64_t rank) {
        if (rank >= 0) SetChampionshipRank(id, rank);
    }));
}

void Player::SetChampionshipStats(std::int64_t id, const std::string& stats) {
    record_->championships->SetStats(id, stats);
}

void Player::AddChampionshipEarned(std::int64_t id, const json& rewards) {
    record_->championships->AddEarned(id, rewards);
}

// Asks for the final results of joined championships that have expired. The callback gets false if
// there was nothing to ask or no answer came, and true once an answer was worked through, even if
// it ranked nobody.
void Player::CheckChampionshipFinished(std::function<void(bool)> callback) {
    const std::int64_t now = env_.clock.GetCurrentTime();
    std::vector<std::int64_t> ids;
    const json history = record_->championships->GetList();
    for (const auto& [series, entry] : history.items()) {
        const auto id = jf::integer(entry, "id");
        // Ids whose request is still running are left out, so a second check in the meantime does
        // not ask for them twice.
        if (!id || pendingResults_.contains(*id) || jf::text(entry, "stats") != "joined") continue;
        const auto expire = jf::integer(entry, "expire");
        // The end must lie more than 60 in the past: with expire at 1000, a check at 1060 still
        // waits and one at 1061 asks.
        if (expire && *expire - now < -60) ids.push_back(*id);
    }
    if (ids.empty()) {
        if (callback) callback(false);
        return;
    }
    // Entered before the request, because the answer's callback takes the ids out again; entered
    // afterwards, they would stay if the answer came within the call.
    pendingResults_.insert(ids.begin(), ids.end());
    nb_.championship.GetFinalResult(
        ids, lifetime_.guard([this, ids, callback](const std::optional<json>& results) {
            // Answered or not, the ids are asked again at a later check while they stay "joined".
            for (const auto id : ids)
                pendingResults_.erase(id);
            if (!results) {
                if (callback) callback(false);
                return;
            }
            // This is the live history, to be written to; the outer variable of the same name is a
            // copy that served for the selection.
            auto& history = *record_->championships;
            if (results->is_array())
                for (const auto& result : *results) {
                    const auto id = jf::integer(result, "championshipID");
                    if (!id) continue;
                    const std::int64_t rank = jf::integerOr(result, "rank", 0);
                    // A positive rank closes the championship as finished, and anything else, a
                    // missing rank included, as "notJoined". Both take the entry out of "joined",
                    // so later checks leave it alone.
                    if (rank > 0) {
                        const std::int64_t score = jf::integerOr(result, "score", 0);
                        history.SetStats(*id, "finished");
                        history.SetRank(*id, rank, jf::integer(result, "num_people"));
                        history.SetScore(*id, score);
                        env_.services.log("championship", {{"varchar:etype", "finish"},
                                                           {"text:chp_id", *id},
                                                           {"int:chp_pts", score},
                                                           {"int:chp_rnk", rank}});
                    } else {
                        history.SetStats(*id, "notJoined");
                    }
                }
            if (callback) callback(true);
        }));
}

// Gives copies of the entries, so changing them does not touch the history.
json Player::GetChampionshipFinishedButNotRewarded() const {
    json out = json::array();
    const json history = record_->championships->GetList();
    for (const auto& [series, entry] : history.items())
        if (jf::text(entry, "stats") == "finished") out.push_back(entry);
    return out;
}

} // namespace game
