/*
 * Keeps the fighters that players can be matched with and finds them by user id, player code,
 * friend list or level window. Uploads are stored by user id, with levels_ as an index of their
 * levels in memory, while bots are made a level at a time into made_. Lookups end in find, which
 * prefers an upload to a bot with the same id; put is the one writer of uploads and keeps index
 * and storage in step. The private helpers rely on a storage transaction opened by the method that
 * calls them.
 */
#include "gameserver/fighterpool.h"

#include "gameserver/postoffice.h"
#include "platform/json.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace gameserver {

using nlohmann::json;

namespace {

// What is not named here is dropped from a record before it is kept. "_level" has to stay, because
// the level index is built from it.
constexpr std::array<std::string_view, 12> kPublicKeys{
    "uid",  "name",           "_level",       "rank", "rankTitle",    "nationality",
    "team", "fightingSkills", "physicalData", "_FPI", "achievements", "apprentice"};
constexpr std::size_t kDefaultPage = 9;

// Changes ASCII letters only, so ids compare the same under any locale.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return s;
}

const json& member(const json& data, const char* key) {
    static const json none;
    if (!data.is_object()) return none;
    auto it = data.find(key);
    return it == data.end() ? none : *it;
}

// Takes numbers only and floors them: 2.9 gives 2. A level sent as text gives none, which levelOf
// turns into 0.
std::optional<std::int64_t> whole(const json& v) {
    if (!v.is_number() || !std::isfinite(v.get<double>())) return std::nullopt;
    const double d = std::floor(v.get<double>());
    if (std::abs(d) > 1e15) return std::nullopt;
    return static_cast<std::int64_t>(d);
}

// User ids come as text or as numbers; players' are kept in lower case.
std::optional<std::string> userIdOf(const json& v) {
    // The number 42 and the text "42" lead to the same key; empty text is no id.
    if (v.is_string() && !v.get<std::string>().empty()) return lower(v.get<std::string>());
    if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
    return std::nullopt;
}

std::size_t pageSize(const json& max) {
    const auto n = whole(max);
    if (!n) return kDefaultPage;
    // Clamped before the cast, so a negative max gives an empty page instead of a huge one.
    return static_cast<std::size_t>(std::clamp<std::int64_t>(*n, 0, FighterPool::kMaxPage));
}

CommandReply clientError() {
    return CommandReply{.result = "CLIENT_ERROR"};
}

std::int64_t levelOf(const json& fighter) {
    return whole(member(fighter, "_level")).value_or(0);
}

constexpr std::string_view kKind = "fighter"; // user id -> {fighter, own}

// The user id hashed (FNV-1a) and scrambled (the finaliser of SplitMix64), so that ids that differ in their
// last digit land far apart: an order fixed for good that has nothing to do with the level.
std::uint64_t mixKey(std::string_view uid) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : uid)
        h = (h ^ c) * 1099511628211ull;
    h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
    h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
    return h ^ (h >> 31);
}

} // namespace

// An info that is no object gives an empty record; uploaded, it still becomes a fighter with a uid
// and level 0.
json publicFighter(const json& info) {
    json out = json::object();
    if (!info.is_object()) return out;
    for (auto key : kPublicKeys)
        if (auto it = info.find(std::string(key)); it != info.end()) out[std::string(key)] = *it;
    return out;
}

FighterPool::FighterPool(std::shared_ptr<const BotSource> bots,
                         std::function<std::optional<std::string>(const std::string&)> codeOwner,
                         std::shared_ptr<Storage> storage)
    : bots_(std::move(bots)), codeOwner_(std::move(codeOwner)), storage_(std::move(storage)) {
    storage_->transaction([&] {
        // Rebuilds the index from what storage already holds. find looks into storage only for ids
        // in levels_, so a fighter missing here could not be found.
        for (const auto& [uid, kept] : storage_->all(kKind))
            levels_[uid] = levelOf(member(kept, "fighter"));
    });
}

const CommandTable<FighterPool>& FighterPool::table() {
    static const CommandTable<FighterPool> commands = {
        {"mmGetOpponents", &FighterPool::getOpponents},
        {"mmGetOpponentByPlayerID", &FighterPool::getByPlayerId},
        {"mmGetFriends", &FighterPool::getFriends},
    };
    return commands;
}

const std::vector<std::string>& FighterPool::commands() {
    return table().names();
}

CommandReply FighterPool::run(const CommandRequest& request) {
    return inTransaction(*storage_, [&] { return table().run(*this, request); });
}

// The uid is set from userId, whatever the info claims. userId must already be in lower case,
// because fighter lowers the id it looks up.
void FighterPool::upload(const std::string& userId, const json& info) {
    json record = publicFighter(info);
    record["uid"] = userId;
    storage_->transaction([&] { put(userId, std::move(record), true); });
}

std::optional<json> FighterPool::fighter(const std::string& userId) {
    std::optional<json> out;
    storage_->transaction([&] { out = find(lower(userId)); });
    return out;
}

// The source gives the ids and their order, and find gives the records, so an uploaded bot takes
// the place of the original. The championships pick by position in this list and depend on that
// order.
std::vector<json> FighterPool::botsOfLevel(std::int64_t level) {
    std::vector<json> out;
    storage_->transaction([&] {
        makeLevel(level);
        for (const auto& bot : bots_->botsOfLevel(level))
            if (auto uid = userIdOf(member(bot, "uid")))
                if (auto f = find(*uid)) out.push_back(std::move(*f));
    });
    return out;
}

void FighterPool::put(const std::string& uid, json record, bool own) {
    // Has to be asked before the next line, which inserts the uid.
    const bool made = !levels_.contains(uid);
    // The level is read before the record is moved into storage below.
    levels_[uid] = levelOf(record);
    storage_->put(kKind, uid, {{"fighter", std::move(record)}, {"own", own}});
    // Replacing a record never pushes another out. A new one over the limit drops one old upload,
    // from storage and index alike; debug bots and players share this limit.
    if (!made || levels_.size() <= kUploadsKept) return;
    if (const auto oldest = storage_->oldestKey(kKind)) {
        storage_->erase(kKind, *oldest);
        levels_.erase(*oldest);
    }
}

// True only for a record a player uploaded; those put in by the debug command have own set to
// false.
bool FighterPool::ownFighter(const std::string& uid) {
    const auto kept = storage_->get(kKind, uid);
    return kept && member(*kept, "own") == json(true);
}

void FighterPool::makeLevel(std::int64_t level) {
    // The level is marked even if the source has no bots for it, so it is not made again.
    if (!levelsMade_.insert(level).second) return;
    for (auto& bot : bots_->botsOfLevel(level))
        if (auto uid = userIdOf(member(bot, "uid"))) made_.emplace(*uid, publicFighter(bot));
}

std::optional<json> FighterPool::find(const std::string& uid) {
    if (levels_.contains(uid))
        if (auto kept = storage_->get(kKind, uid); kept && kept->contains("fighter"))
            return std::move((*kept)["fighter"]);
    // Makes the bot's level on demand, so a bot can be found by id before any window has covered
    // its level.
    if (auto level = bots_->levelOf(uid)) makeLevel(*level);
    auto it = made_.find(uid);
    if (it == made_.end()) return std::nullopt;
    // Returns a copy, so callers can add fields such as _score without changing the pool.
    return it->second;
}

// Keeps the order of ids. Unknown ids are passed over and do not count towards max.
json FighterPool::byUserIds(const json& ids, std::size_t max) {
    json out = json::array();
    if (!ids.is_array()) return out;
    for (const auto& id : ids) {
        if (out.size() >= max) break;
        if (auto uid = userIdOf(id))
            if (auto f = find(*uid)) out.push_back(std::move(*f));
    }
    return out;
}

// The uploads and bots of the levels without the asker, in an order that mixes the levels, so that every page
// shows the whole window; the same fighters always come in the same order.
std::vector<std::string> FighterPool::window(std::int64_t levelMin, std::int64_t levelMax,
                                             const std::string& asker) {
    std::vector<std::string> out;
    if (levelMin > levelMax) return out;
    // Bots are made only for levels 1 to kMaxLevel, which keeps a huge range from looping for
    // long. The test below uses the bounds as asked, so uploads above kMaxLevel are still found.
    for (std::int64_t level = std::max<std::int64_t>(levelMin, 1); level <= std::min(levelMax, kMaxLevel);
         ++level)
        makeLevel(level);
    auto inWindow = [&](const std::string& uid, std::int64_t level) {
        return uid != asker && level >= levelMin && level <= levelMax;
    };
    for (const auto& [uid, level] : levels_)
        if (inWindow(uid, level)) out.push_back(uid);
    for (const auto& [uid, f] : made_) // an uploaded bot stands in for the pool's own of its id
        if (inWindow(uid, levelOf(f)) && !levels_.contains(uid)) out.push_back(uid);
    // The uid settles equal keys, so the order never depends on how the list was filled.
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        const auto ka = mixKey(a), kb = mixKey(b);
        return ka != kb ? ka < kb : a < b;
    });
    return out;
}

CommandReply FighterPool::getOpponents(const CommandRequest& r) {
    const json& filter = member(r.data, "filter");
    const std::size_t max = pageSize(member(r.data, "max"));
    if (member(filter, "bOnlyRivals") == json(true))
        return {.messages = {{"OPPONENTLIST", byUserIds(member(filter, "rivals"), max)}}};

    const auto levelMin = whole(member(filter, "level_min")).value_or(1);
    // Without level_max the window is the single level level_min.
    const auto levelMax = whole(member(filter, "level_max")).value_or(levelMin);
    const auto fighters = window(levelMin, levelMax, r.userId);
    std::vector<std::string> uids;
    const std::size_t n = fighters.size();
    // A window that fits is sent whole and the offset is ignored. An empty one ends here too, so
    // the modulo below never meets n = 0.
    if (n <= max) {
        uids = fighters;
    } else {
        const auto offset =
            static_cast<std::size_t>(std::max<std::int64_t>(whole(member(filter, "offset")).value_or(0), 0)) %
            n;
        // With n = 20 and max = 9, offset 9 gives places 9 to 17. Offset 18 gives 18, 19 and 0 to
        // 6, then place 7 as the extra one, since 18 + 9 >= 20.
        for (std::size_t k = 0; k < max; ++k)
            uids.push_back(fighters[(offset + k) % n]);
        // The end of the window: one more tells the game to start again from the first page.
        if (offset + max >= n) uids.push_back(fighters[(offset + max) % n]);
    }
    json page = json::array();
    for (const auto& uid : uids)
        if (auto f = find(uid)) page.push_back(std::move(*f));
    return {.messages = {{"OPPONENTLIST", std::move(page)}}};
}

CommandReply FighterPool::getByPlayerId(const CommandRequest& r) {
    const json& code = member(r.data, "playerID");
    if (!code.is_string()) return clientError();
    const auto owner = codeOwner_(lower(code.get<std::string>()));
    auto f = owner ? find(*owner) : std::nullopt;
    // An unknown code and an owner without a fighter get the same answer.
    if (!f) return {.result = "player_not_found"};
    return {.messages = {{"OPPONENTINFO", std::move(*f)}}};
}

// The page limit is kMaxPage here; a max in the request is not read.
CommandReply FighterPool::getFriends(const CommandRequest& r) {
    return {.messages = {{"FRIENDLIST", byUserIds(member(member(r.data, "filter"), "friends"), kMaxPage)}}};
}

// Bots for the pool; a player's own fighter is theirs alone to upload.
CommandReply FighterPool::debugUpdatePlayerInfos(const CommandRequest& r) {
    const json& ids = member(r.data, "userIDs");
    const json& infos = member(r.data, "infos");
    // The two arrays are paired by position, so their lengths must match.
    if (!ids.is_array() || !infos.is_array() || ids.size() != infos.size() || ids.size() > kMaxDebugBatch)
        return clientError();
    return inTransaction(*storage_, [&] {
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const auto uid = userIdOf(ids[i]);
            // A bad item is passed over by itself: the rest are still stored and the reply does
            // not tell. The size is measured on the whole info, before publicFighter shortens it.
            if (!uid || !infos[i].is_object() || ownFighter(*uid) ||
                platform::writeJson(infos[i]).size() > PostOfficeBoard::kValueBytes)
                continue;
            json record = publicFighter(infos[i]);
            record["uid"] = *uid;
            put(*uid, std::move(record), false);
        }
        return CommandReply{};
    });
}

std::shared_ptr<FighterPool> registerFighterPool(GameServer& server, std::shared_ptr<PostOfficeBoard> board,
                                                 std::shared_ptr<const BotSource> bots) {
    auto pool = std::make_shared<FighterPool>(
        std::move(bots), [board](const std::string& code) { return board->ownerOfCode(code); },
        server.storage());
    registerBoard(server, pool);
    // The post office handles the upload first, and the pool takes the fighter only if the reply
    // is "ok". Both happen in one transaction, so they cannot drift apart; upload opens its own
    // inside it, which the storage has to allow.
    server.registerCommand("updatePlayerInfo",
                           [board, pool, storage = server.storage()](const CommandRequest& r) {
                               return inTransaction(*storage, [&] {
                                   CommandReply reply = board->run(r);
                                   if (reply.result == json("ok"))
                                       pool->upload(r.userId, member(r.data, "info"));
                                   return reply;
                               });
                           });
    return pool;
}

} // namespace gameserver
