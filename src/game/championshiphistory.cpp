/*
 * Keeps the player's championships as one JSON entry per series and writes the whole map to the
 * user's file after a change. load must come first, since it discards what is in memory. Join
 * replaces a series' entry but carries its bests and totals over. Lookups by id go through
 * entryOf, which compares the full id, so a late score for an earlier edition cannot touch the one
 * joined since; AddEarned goes by series alone.
 */
#include "game/championshiphistory.h"

#include "game/championship.h"
#include "game/jsonfields.h"

namespace game {

namespace jf = jsonfields;
using nlohmann::json;

namespace {

// Editions share a key: 30000001 and 30000002 are both of series 3 and give "3".
std::string seriesKey(std::int64_t id) {
    return std::to_string(GetSeriesID(id));
}

// Older files wrote stats 0 for "joined" and kept the best rank as "maxRank"; a negative best is no best.
void bringUpToDate(json& entry) {
    if (jf::member(entry, "stats") == json(0)) entry["stats"] = "joined";
    if (entry.contains("maxRank")) {
        if (!entry.contains("highestRank")) entry["highestRank"] = entry["maxRank"];
        entry.erase("maxRank");
    }
    // A stored best of -1 would block SetRank, since no positive rank is below it; without the key
    // the next rank counts as the first.
    for (const char* key : {"highestRank", "maxScore"})
        if (jf::numberOr(entry, key, 0) < 0) entry.erase(key);
}

} // namespace

bool ChampionshipHistoryMap::load() {
    // Emptied first, so a failed read leaves an empty history rather than the old entries.
    entries_ = json::object();
    auto stored = loadUserFile(env_, kFilePrefix);
    if (!stored || !stored->is_object()) return false;
    for (auto& [key, entry] : stored->items())
        if (entry.is_object()) {
            bringUpToDate(entry);
            entries_[key] = std::move(entry);
        }
    return true;
}

void ChampionshipHistoryMap::save() {
    if (saveUserFile(env_, kFilePrefix, entries_))
        if (auto name = userFileName(env_, kFilePrefix)) env_.services.print("save " + *name);
}

json* ChampionshipHistoryMap::entryOf(std::int64_t id) {
    auto it = entries_.find(seriesKey(id));
    if (it == entries_.end() || championshipId(it->value("id", json())) != id) return nullptr;
    return &*it;
}

const json* ChampionshipHistoryMap::entryOf(std::int64_t id) const {
    return const_cast<ChampionshipHistoryMap*>(this)->entryOf(id);
}

std::int64_t ChampionshipHistoryMap::field(std::int64_t id, const char* key) const {
    const json* entry = entryOf(id);
    return entry ? jf::integerOr(*entry, key, -1) : -1;
}

void ChampionshipHistoryMap::Join(std::int64_t id, const json& record) {
    json entry = record.is_object() ? record : json::object();
    entry["id"] = id;
    entry["stats"] = "joined";
    entry["score"] = 0;
    // Bests that came with the record are dropped; only the series' previous entry may supply
    // them.
    entry.erase("highestRank");
    entry.erase("maxScore");
    entry["earned"] = json::object();
    // With maxScore 500 from edition 1, joining edition 2 gives score 0 and maxScore 500, and
    // GetScore for edition 1 then returns -1.
    if (auto previous = entries_.find(seriesKey(id)); previous != entries_.end())
        for (const char* kept : {"highestRank", "maxScore", "earned"})
            if (previous->contains(kept)) entry[kept] = (*previous)[kept];
    entries_[seriesKey(id)] = std::move(entry);
    save();
}

std::optional<json> ChampionshipHistoryMap::GetInfo(std::int64_t id) const {
    const json* entry = entryOf(id);
    if (!entry) return std::nullopt;
    return *entry;
}

void ChampionshipHistoryMap::SetScore(std::int64_t id, std::int64_t score) {
    json* entry = entryOf(id);
    if (!entry) return;
    (*entry)["score"] = score;
    // The contains test lets a first score of 0 become the best, which a comparison with the
    // default 0 would miss.
    if (!entry->contains("maxScore") || jf::numberOr(*entry, "maxScore", 0) < static_cast<double>(score))
        (*entry)["maxScore"] = score;
    save();
}

std::int64_t ChampionshipHistoryMap::GetScore(std::int64_t id) const {
    return field(id, "score");
}

void ChampionshipHistoryMap::SetRank(std::int64_t id, std::int64_t rank,
                                     std::optional<std::int64_t> numPeople) {
    json* entry = entryOf(id);
    if (!entry) return;
    (*entry)["rank"] = rank;
    if (numPeople) (*entry)["num_people"] = *numPeople;
    // A lower rank is better. A rank of 0 or -1 is stored above but never becomes the best.
    if (rank > 0 && (!entry->contains("highestRank") || jf::numberOr(*entry, "highestRank", 0) > rank))
        (*entry)["highestRank"] = rank;
    save();
}

std::int64_t ChampionshipHistoryMap::GetRank(std::int64_t id) const {
    return field(id, "rank");
}

void ChampionshipHistoryMap::SetStats(std::int64_t id, const std::string& stats) {
    json* entry = entryOf(id);
    if (!entry) return;
    (*entry)["stats"] = stats;
    save();
}

std::string ChampionshipHistoryMap::GetStats(std::int64_t id) const {
    const json* entry = entryOf(id);
    const auto stats = entry ? jf::text(*entry, "stats") : std::nullopt;
    return stats.value_or("notJoined");
}

void ChampionshipHistoryMap::AddEarned(std::int64_t id, const json& prizes) {
    if (addEarned(id, prizes)) save();
}

// entry stays valid through the loop because addEarned changes values inside the existing entry
// and adds none to entries_.
void ChampionshipHistoryMap::Award(std::int64_t id, const json& rows) {
    json* entry = entryOf(id);
    if (!entry) return;
    if (rows.is_array())
        for (const auto& row : rows)
            addEarned(id, row);
    (*entry)["stats"] = "awarded";
    save();
}

// Leaves saving to the caller, so Award can add many rows with one write. A total of {"gold": 100}
// plus prizes {"gold": 50, "glove": "red"} becomes {"gold": 150, "glove": 1}.
bool ChampionshipHistoryMap::addEarned(std::int64_t id, const json& prizes) {
    auto it = entries_.find(seriesKey(id));
    if (it == entries_.end() || !prizes.is_object()) return false;
    json& earned = (*it)["earned"];
    if (!earned.is_object()) earned = json::object();
    for (const auto& [key, value] : prizes.items())
        earned[key] =
            jf::numberJson(jf::numberOr(earned, key, 0) + (value.is_number() ? value.get<double>() : 1));
    return true;
}

} // namespace game
