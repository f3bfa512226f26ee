#include "gameserver/postoffice.h"

#include "platform/json.h"

#include <algorithm>

namespace gameserver {

using nlohmann::json;

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return s;
}

const json* field(const json& data, const char* key) {
    if (!data.is_object()) return nullptr;
    auto it = data.find(key);
    return it == data.end() ? nullptr : &*it;
}

std::optional<std::string> textField(const json& data, const char* key) {
    const json* v = field(data, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

CommandReply clientError() {
    return CommandReply{.result = "CLIENT_ERROR"};
}

bool tooLarge(const json& value) {
    return platform::writeJson(value).size() > PostOfficeBoard::kValueBytes;
}

// Every amount of an award in [0, kMaxAwardAmount], so that the sums of the waiting ones stay exact.
bool saneAmounts(const json& info) {
    return std::all_of(info.items().begin(), info.items().end(), [](const auto& item) {
        const json& v = item.value();
        return item.key() == "skey" || !v.is_number() ||
               (v.template get<double>() >= 0 &&
                v.template get<double>() <= static_cast<double>(PostOfficeBoard::kMaxAwardAmount));
    });
}

template <class List>
void keepNewest(List& list, std::size_t kept) {
    if (list.size() > kept) list.erase(list.begin(), list.begin() + static_cast<long>(list.size() - kept));
}

// Several waiting awards come out as one block: amounts add up, the newest key stands for them all.
json mergeAwards(const std::vector<json>& awards) {
    json block = json::object();
    for (const auto& award : awards)
        for (const auto& [key, value] : award.items()) {
            const bool add =
                key != "skey" && block.contains(key) && block[key].is_number() && value.is_number();
            if (add && block[key].is_number_integer() && value.is_number_integer())
                block[key] = block[key].get<std::int64_t>() + value.get<std::int64_t>();
            else if (add)
                block[key] = block[key].get<double>() + value.get<double>();
            else
                block[key] = value;
        }
    return block;
}

} // namespace

const CommandTable<PostOfficeBoard>& PostOfficeBoard::table() {
    static const CommandTable<PostOfficeBoard> commands = {
        {"updatePlayerInfo", &PostOfficeBoard::updatePlayerInfo},
        {"mbPostMessage", &PostOfficeBoard::postMessage},
        {"mbGetMessages", &PostOfficeBoard::getMessages},
        {"getFriendCode", &PostOfficeBoard::getFriendCode},
        {"getFriendRequests", &PostOfficeBoard::getFriendRequests},
        {"requestFriendWithCode", &PostOfficeBoard::requestFriend},
        {"updateFriendRequest", &PostOfficeBoard::updateFriendRequest},
        {"fbUpdateInfo", &PostOfficeBoard::updateSocialLink},
        {"fbGetActiveFriendList", &PostOfficeBoard::activeSocialFriends},
        {"awAddAwards", &PostOfficeBoard::addAwards},
        {"awRedeemAwards", &PostOfficeBoard::redeemAwards},
        {"stCheckTickets", &PostOfficeBoard::checkTickets},
        {"stRedeemTicket", &PostOfficeBoard::redeemTicket},
    };
    return commands;
}

const std::vector<std::string>& PostOfficeBoard::commands() {
    return table().names();
}

CommandReply PostOfficeBoard::run(const CommandRequest& request) {
    std::lock_guard lock(mutex_);
    return table().run(*this, request);
}

std::int64_t PostOfficeBoard::addServiceTicket(const std::string& userId, const json& info, int status) {
    std::lock_guard lock(mutex_);
    const std::int64_t id = nextTicketId_++;
    auto& tickets = player(lower(userId)).tickets;
    tickets.push_back({id, status, info});
    keepNewest(tickets, kListKept);
    return id;
}

std::optional<int> PostOfficeBoard::ticketStatus(const std::string& userId, std::int64_t ticketId) const {
    std::lock_guard lock(mutex_);
    auto p = players_.find(lower(userId));
    if (p == players_.end()) return std::nullopt;
    for (const auto& t : p->second.tickets)
        if (t.id == ticketId) return t.status;
    return std::nullopt;
}

std::optional<json> PostOfficeBoard::playerInfo(const std::string& userId) const {
    std::lock_guard lock(mutex_);
    auto p = players_.find(lower(userId));
    if (p == players_.end() || p->second.info.is_null()) return std::nullopt;
    return p->second.info;
}

std::vector<json> PostOfficeBoard::news(const std::string& userId) const {
    std::lock_guard lock(mutex_);
    auto p = players_.find(lower(userId));
    return p == players_.end() ? std::vector<json>{} : p->second.news;
}

std::optional<std::string> PostOfficeBoard::friendCode(const std::string& userId) const {
    std::lock_guard lock(mutex_);
    auto p = players_.find(lower(userId));
    if (p == players_.end() || p->second.friendCode.empty()) return std::nullopt;
    return p->second.friendCode;
}

std::optional<std::string> PostOfficeBoard::ownerOfCode(const std::string& code) const {
    std::lock_guard lock(mutex_);
    auto owner = codeOwners_.find(lower(code));
    if (owner == codeOwners_.end()) return std::nullopt;
    return owner->second;
}

PostOfficeBoard::Player& PostOfficeBoard::player(const std::string& userId) {
    auto [it, made] = players_.try_emplace(userId);
    if (!made) return it->second;
    playersByAge_.push_back(userId);
    if (playersByAge_.size() > kPlayersKept) {
        const auto oldest = players_.find(playersByAge_.front());
        codeOwners_.erase(oldest->second.friendCode);
        players_.erase(oldest);
        playersByAge_.pop_front();
    }
    return it->second;
}

// Letters and digits that cannot be read as one another.
const std::string& PostOfficeBoard::codeOf(const std::string& userId) {
    static constexpr std::string_view kAlphabet = "abcdefghjkmnpqrstuvwxyz23456789";
    Player& me = player(userId);
    while (me.friendCode.empty()) {
        std::string code;
        std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
        for (std::size_t i = 0; i < kFriendCodeLength; ++i)
            code += kAlphabet[pick(codes_)];
        if (codeOwners_.emplace(code, userId).second) me.friendCode = code;
    }
    return me.friendCode;
}

std::string PostOfficeBoard::senderName(const std::string& userId) const {
    auto p = players_.find(userId);
    if (p == players_.end()) return "";
    const auto name = textField(p->second.info, "name");
    return name.value_or("");
}

void PostOfficeBoard::deliver(const std::string& to, const std::string& from, std::int64_t timeMs,
                              json data) {
    auto& news = player(to).news;
    news.insert(
        news.begin(),
        json{{"time", timeMs}, {"from", from}, {"from_name", senderName(from)}, {"data", std::move(data)}});
    if (news.size() > kNewsKept) news.resize(kNewsKept);
}

CommandReply PostOfficeBoard::updatePlayerInfo(const CommandRequest& r) {
    const json* info = field(r.data, "info");
    if (!info || !info->is_object() || tooLarge(*info)) return clientError();
    player(r.userId).info = *info;
    return {};
}

CommandReply PostOfficeBoard::postMessage(const CommandRequest& r) {
    const json* to = field(r.data, "destAddrs");
    const json* data = field(r.data, "data");
    if (!to || !to->is_array() || !data || !data->is_object() || tooLarge(*data)) return clientError();
    for (const auto& address : *to)
        if (address.is_string()) deliver(lower(address.get<std::string>()), r.userId, r.receivedMs, *data);
    return {};
}

CommandReply PostOfficeBoard::getMessages(const CommandRequest& r) {
    json news = player(r.userId).news;
    for (const auto& message : publicMessages_)
        news.push_back(message);
    return {.messages = {{"NEWS", std::move(news)}}};
}

void PostOfficeBoard::setPublicMessages(const json& messages) {
    std::lock_guard lock(mutex_);
    publicMessages_.clear();
    if (!messages.is_array()) return;
    for (const auto& m : messages) {
        const auto header = textField(m, "header");
        if (!header) continue;
        json data = {{"type", "PublicMsg"}, {"header", *header}};
        if (const auto link = textField(m, "link")) data["link"] = *link;
        const json* time = field(m, "time");
        publicMessages_.push_back({{"time", time && time->is_number() ? *time : json(0)},
                                   {"from", ""},
                                   {"from_name", textField(m, "from_name").value_or("")},
                                   {"data", std::move(data)}});
        if (publicMessages_.size() >= kPublicMessagesKept) break;
    }
}

CommandReply PostOfficeBoard::getFriendCode(const CommandRequest& r) {
    return {.messages = {{"FCODE", codeOf(r.userId)}}};
}

CommandReply PostOfficeBoard::getFriendRequests(const CommandRequest& r) {
    return {.messages = {{"FRIENDREQUESTS", player(r.userId).friendRequests}}};
}

CommandReply PostOfficeBoard::requestFriend(const CommandRequest& r) {
    const auto code = textField(r.data, "fcode");
    if (!code) return clientError();
    auto owner = codeOwners_.find(lower(*code));
    if (owner == codeOwners_.end() || owner->second == r.userId) return {.result = "fcode_not_found"};
    const std::string target = owner->second;
    auto& requests = player(target).friendRequests;
    std::erase_if(requests, [&](const json& q) { return q.value("id", "") == r.userId; });
    requests.push_back({{"id", r.userId}, {"name", senderName(r.userId)}, {"time", r.receivedMs}});
    keepNewest(requests, kListKept);
    deliver(target, r.userId, r.receivedMs, {{"type", "FriendRequest"}, {"stats", "requested"}});
    return {.messages = {{"FRIENDID", target}}};
}

CommandReply PostOfficeBoard::updateFriendRequest(const CommandRequest& r) {
    const auto friendId = textField(r.data, "friendID");
    const json* stats = field(r.data, "stats");
    if (!friendId || !stats) return clientError();
    const std::string from = lower(*friendId);
    auto& requests = player(r.userId).friendRequests;
    if (std::erase_if(requests, [&](const json& q) { return q.value("id", "") == from; }) == 0)
        return {.result = "request_not_found"};
    deliver(from, r.userId, r.receivedMs, {{"type", "FriendRequest"}, {"stats", *stats}});
    return {};
}

CommandReply PostOfficeBoard::updateSocialLink(const CommandRequest& r) {
    const auto fbid = textField(r.data, "fbid");
    if (!fbid || fbid->empty()) return clientError();
    // One social account belongs to one player.
    for (auto& [uid, other] : players_)
        if (other.fbid == *fbid) other.fbid.clear();
    player(r.userId).fbid = *fbid;
    return {};
}

CommandReply PostOfficeBoard::activeSocialFriends(const CommandRequest& r) {
    const json* fbids = field(r.data, "fbids");
    if (!fbids || !fbids->is_array()) return clientError();
    json list = json::array();
    for (const auto& fbid : *fbids) {
        if (!fbid.is_string()) continue;
        for (const auto& [uid, other] : players_)
            if (uid != r.userId && other.fbid == fbid.get<std::string>())
                list.push_back(
                    {{"id", uid},
                     {"fbid", other.fbid},
                     {"_fpi", other.info.is_object() ? other.info.value("_FPI", json(0)) : json(0)}});
    }
    return {.messages = {{"FBFRIENDLIST", std::move(list)}}};
}

CommandReply PostOfficeBoard::addAwards(const CommandRequest& r) {
    const auto uid = textField(r.data, "uid");
    const json* skey = field(r.data, "skey");
    const json* info = field(r.data, "info");
    if (!uid || !skey || !info || !info->is_object() || tooLarge(*info) || !saneAmounts(*info))
        return clientError();
    json award = *info;
    award["skey"] = *skey;
    auto& awards = player(lower(*uid)).awards;
    awards.push_back(std::move(award));
    keepNewest(awards, kListKept);
    return {};
}

CommandReply PostOfficeBoard::redeemAwards(const CommandRequest& r) {
    auto& awards = player(r.userId).awards;
    if (awards.empty()) return {};
    CommandReply reply{.messages = {{"AWARDREDEMPTION", mergeAwards(awards)}}};
    awards.clear();
    return reply;
}

CommandReply PostOfficeBoard::checkTickets(const CommandRequest& r) {
    const json* redeemedToo = field(r.data, "bGetRedeemed");
    const bool all = redeemedToo && redeemedToo->is_boolean() && redeemedToo->get<bool>();
    json list = json::array();
    for (const auto& t : player(r.userId).tickets)
        if (all || t.status == 0)
            list.push_back(
                {{"sticket_id", t.id}, {"status", t.status}, {"info", platform::writeJson(t.info)}});
    return {.messages = {{"SERVICETICKETS", std::move(list)}}};
}

CommandReply PostOfficeBoard::redeemTicket(const CommandRequest& r) {
    const json* id = field(r.data, "ticketID");
    if (!id || !id->is_number_integer()) return clientError();
    for (auto& t : player(r.userId).tickets)
        if (t.id == id->get<std::int64_t>() && t.status == 0) {
            t.status = 1;
            return {};
        }
    return {.result = "ticket_not_open"};
}

std::shared_ptr<PostOfficeBoard> registerPostOffice(GameServer& server) {
    auto board = std::make_shared<PostOfficeBoard>();
    registerBoard(server, board);
    return board;
}

} // namespace gameserver
