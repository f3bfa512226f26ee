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

constexpr std::array<std::string_view, 12> kPublicKeys{
    "uid",  "name",           "_level",       "rank", "rankTitle",    "nationality",
    "team", "fightingSkills", "physicalData", "_FPI", "achievements", "apprentice"};
constexpr std::size_t kDefaultPage = 9;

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

std::optional<std::int64_t> whole(const json& v) {
    if (!v.is_number() || !std::isfinite(v.get<double>())) return std::nullopt;
    const double d = std::floor(v.get<double>());
    if (std::abs(d) > 1e15) return std::nullopt;
    return static_cast<std::int64_t>(d);
}

// User ids come as text or as numbers; players' are kept in lower case.
std::optional<std::string> userIdOf(const json& v) {
    if (v.is_string() && !v.get<std::string>().empty()) return lower(v.get<std::string>());
    if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
    return std::nullopt;
}

std::size_t pageSize(const json& max) {
    const auto n = whole(max);
    if (!n) return kDefaultPage;
    return static_cast<std::size_t>(std::clamp<std::int64_t>(*n, 0, FighterPool::kMaxPage));
}

CommandReply clientError() {
    return CommandReply{.result = "CLIENT_ERROR"};
}

std::int64_t levelOf(const json& fighter) {
    return whole(member(fighter, "_level")).value_or(0);
}

} // namespace

json publicFighter(const json& info) {
    json out = json::object();
    if (!info.is_object()) return out;
    for (auto key : kPublicKeys)
        if (auto it = info.find(std::string(key)); it != info.end()) out[std::string(key)] = *it;
    return out;
}

FighterPool::FighterPool(std::shared_ptr<const BotSource> bots,
                         std::function<std::optional<std::string>(const std::string&)> codeOwner)
    : bots_(std::move(bots)), codeOwner_(std::move(codeOwner)) {}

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
    return table().run(*this, request);
}

void FighterPool::upload(const std::string& userId, const json& info) {
    json record = publicFighter(info);
    record["uid"] = userId;
    std::lock_guard lock(mutex_);
    players_.insert(userId);
    put(userId, std::move(record));
}

std::optional<json> FighterPool::fighter(const std::string& userId) {
    std::lock_guard lock(mutex_);
    const json* f = find(lower(userId));
    if (!f) return std::nullopt;
    return *f;
}

std::vector<json> FighterPool::botsOfLevel(std::int64_t level) {
    std::lock_guard lock(mutex_);
    makeLevel(level);
    std::vector<json> out;
    for (const auto& bot : bots_->botsOfLevel(level))
        if (auto uid = userIdOf(member(bot, "uid")))
            if (const json* f = find(*uid)) out.push_back(*f);
    return out;
}

void FighterPool::put(const std::string& uid, json record) {
    auto [it, made] = uploads_.insert_or_assign(uid, std::move(record));
    if (!made) return;
    uploadsByAge_.push_back(uid);
    if (uploadsByAge_.size() > kUploadsKept) {
        players_.erase(uploadsByAge_.front());
        uploads_.erase(uploadsByAge_.front());
        uploadsByAge_.pop_front();
    }
}

void FighterPool::makeLevel(std::int64_t level) {
    if (!levelsMade_.insert(level).second) return;
    for (auto& bot : bots_->botsOfLevel(level))
        if (auto uid = userIdOf(member(bot, "uid"))) made_.emplace(*uid, publicFighter(bot));
}

const json* FighterPool::find(const std::string& uid) {
    if (auto it = uploads_.find(uid); it != uploads_.end()) return &it->second;
    if (auto level = bots_->levelOf(uid)) makeLevel(*level);
    auto it = made_.find(uid);
    return it == made_.end() ? nullptr : &it->second;
}

json FighterPool::byUserIds(const json& ids, std::size_t max) {
    json out = json::array();
    if (!ids.is_array()) return out;
    for (const auto& id : ids) {
        if (out.size() >= max) break;
        if (auto uid = userIdOf(id))
            if (const json* f = find(*uid)) out.push_back(*f);
    }
    return out;
}

// Uploads and bots of the levels, in level order and then by user id, without the asker.
std::vector<const json*> FighterPool::window(std::int64_t levelMin, std::int64_t levelMax,
                                             const std::string& asker) {
    std::vector<const json*> out;
    if (levelMin > levelMax) return out;
    for (std::int64_t level = std::max<std::int64_t>(levelMin, 1); level <= std::min(levelMax, kMaxLevel);
         ++level)
        makeLevel(level);
    auto take = [&](const std::map<std::string, json>& fighters, bool shadowed) {
        for (const auto& [uid, f] : fighters) {
            const std::int64_t level = levelOf(f);
            if (uid != asker && level >= levelMin && level <= levelMax &&
                !(shadowed && uploads_.contains(uid)))
                out.push_back(&f);
        }
    };
    take(uploads_, false);
    take(made_, true); // an uploaded bot stands in for the pool's own of its id
    std::sort(out.begin(), out.end(), [](const json* a, const json* b) {
        const auto la = levelOf(*a), lb = levelOf(*b);
        if (la != lb) return la < lb;
        return member(*a, "uid").dump() < member(*b, "uid").dump();
    });
    return out;
}

CommandReply FighterPool::getOpponents(const CommandRequest& r) {
    const json& filter = member(r.data, "filter");
    const std::size_t max = pageSize(member(r.data, "max"));
    std::lock_guard lock(mutex_);
    if (member(filter, "bOnlyRivals") == json(true))
        return {.messages = {{"OPPONENTLIST", byUserIds(member(filter, "rivals"), max)}}};

    const auto levelMin = whole(member(filter, "level_min")).value_or(1);
    const auto levelMax = whole(member(filter, "level_max")).value_or(levelMin);
    const auto fighters = window(levelMin, levelMax, r.userId);
    json page = json::array();
    const std::size_t n = fighters.size();
    if (n <= max) {
        for (const json* f : fighters)
            page.push_back(*f);
    } else {
        const auto offset =
            static_cast<std::size_t>(std::max<std::int64_t>(whole(member(filter, "offset")).value_or(0), 0)) %
            n;
        for (std::size_t k = 0; k < max; ++k)
            page.push_back(*fighters[(offset + k) % n]);
        // The end of the window: one more tells the game to start again from the first page.
        if (offset + max >= n) page.push_back(*fighters[(offset + max) % n]);
    }
    return {.messages = {{"OPPONENTLIST", std::move(page)}}};
}

CommandReply FighterPool::getByPlayerId(const CommandRequest& r) {
    const json& code = member(r.data, "playerID");
    if (!code.is_string()) return clientError();
    const auto owner = codeOwner_(lower(code.get<std::string>()));
    std::lock_guard lock(mutex_);
    const json* f = owner ? find(*owner) : nullptr;
    if (!f) return {.result = "player_not_found"};
    return {.messages = {{"OPPONENTINFO", *f}}};
}

CommandReply FighterPool::getFriends(const CommandRequest& r) {
    std::lock_guard lock(mutex_);
    return {.messages = {{"FRIENDLIST", byUserIds(member(member(r.data, "filter"), "friends"), kMaxPage)}}};
}

// Bots for the pool; a player's own fighter is theirs alone to upload.
CommandReply FighterPool::debugUpdatePlayerInfos(const CommandRequest& r) {
    const json& ids = member(r.data, "userIDs");
    const json& infos = member(r.data, "infos");
    if (!ids.is_array() || !infos.is_array() || ids.size() != infos.size() || ids.size() > kMaxDebugBatch)
        return clientError();
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto uid = userIdOf(ids[i]);
        if (!uid || !infos[i].is_object() || players_.contains(*uid) ||
            platform::writeJson(infos[i]).size() > PostOfficeBoard::kValueBytes)
            continue;
        json record = publicFighter(infos[i]);
        record["uid"] = *uid;
        put(*uid, std::move(record));
    }
    return {};
}

std::shared_ptr<FighterPool> registerFighterPool(GameServer& server, std::shared_ptr<PostOfficeBoard> board,
                                                 std::shared_ptr<const BotSource> bots) {
    auto pool = std::make_shared<FighterPool>(
        std::move(bots), [board](const std::string& code) { return board->ownerOfCode(code); });
    registerBoard(server, pool);
    server.registerCommand("updatePlayerInfo", [board, pool](const CommandRequest& r) {
        CommandReply reply = board->run(r);
        if (reply.result == json("ok")) pool->upload(r.userId, member(r.data, "info"));
        return reply;
    });
    return pool;
}

} // namespace gameserver
