/*
 * Answers the message-board commands by checking a request's JSON fields, reading a player's whole
 * record, changing that copy and writing it back. Requests enter through run, which brackets the
 * table dispatch with inTransaction, so a handler's separate storage calls belong to one command.
 * Friend codes and social ids have their own storage kinds that point back to user ids, and they
 * must change together with the player records that name them. The operator's messages live only
 * in memory under their own mutex and are joined to a feed when it is fetched.
 */
#include "gameserver/postoffice.h"

#include "platform/json.h"

#include <algorithm>

namespace gameserver {

using nlohmann::json;

namespace {

// Folds only ASCII A to Z, whatever the locale, so the bytes of UTF-8 text pass unchanged: "Ab9"
// gives "ab9".
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return s;
}

// The pointer leads into data, so it holds only while that document lives unchanged. A key whose
// value is JSON null still gives a non-null pointer; only a missing key or a non-object gives
// nullptr.
const json* field(const json& data, const char* key) {
    if (!data.is_object()) return nullptr;
    auto it = data.find(key);
    return it == data.end() ? nullptr : &*it;
}

// An empty string counts as present, so a caller that needs some text must test for that too, as
// updateSocialLink does.
std::optional<std::string> textField(const json& data, const char* key) {
    const json* v = field(data, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

CommandReply clientError() {
    return CommandReply{.result = "CLIENT_ERROR"};
}

// Measures the value as written out again, not as it was received; a text of exactly 65536 bytes
// still passes.
bool tooLarge(const json& value) {
    return platform::writeJson(value).size() > PostOfficeBoard::kValueBytes;
}

// Every amount of an award in [0, kMaxAwardAmount], so that the sums of the waiting ones stay exact.
bool saneAmounts(const json& info) {
    // Only top-level numbers are tested, since those are what mergeAwards adds up. With at most
    // 100 awards waiting, a sum of integers stays within 100 * 1,000,000,000, far inside both
    // int64 and the exact integers of a double.
    return std::all_of(info.items().begin(), info.items().end(), [](const auto& item) {
        const json& v = item.value();
        return item.key() == "skey" || !v.is_number() ||
               (v.template get<double>() >= 0 &&
                v.template get<double>() <= static_cast<double>(PostOfficeBoard::kMaxAwardAmount));
    });
}

// Expects the oldest entry in front: 101 entries with kept at 100 lose the first one. The size
// test must come first, as the unsigned subtraction would wrap on a shorter list.
template <class List>
void keepNewest(List& list, std::size_t kept) {
    if (list.size() > kept) list.erase(list.begin(), list.begin() + static_cast<long>(list.size() - kept));
}

// Several waiting awards come out as one block: amounts add up, the newest key stands for them all.
json mergeAwards(const std::vector<json>& awards) {
    json block = json::object();
    for (const auto& award : awards)
        for (const auto& [key, value] : award.items()) {
            // Anything that cannot be added replaces what the block holds, so the later award
            // wins. {gold: 5, skey: "a"} followed by {gold: 7, skey: "b"} gives {gold: 12, skey:
            // "b"}.
            const bool add =
                key != "skey" && block.contains(key) && block[key].is_number() && value.is_number();
            // Two integers stay an integer in the reply; a single fractional operand turns the sum
            // into a double.
            if (add && block[key].is_number_integer() && value.is_number_integer())
                block[key] = block[key].get<std::int64_t>() + value.get<std::int64_t>();
            else if (add)
                block[key] = block[key].get<double>() + value.get<double>();
            else
                block[key] = value;
        }
    return block;
}

constexpr std::string_view kPlayers = "player";
constexpr std::string_view kCodes = "friendCode";       // code -> user id
constexpr std::string_view kSocialLinks = "socialLink"; // social id -> user id
constexpr std::string_view kCounters = "counter";
// The key under kCounters that holds the next ticket id to hand out, not the last one used.
constexpr std::string_view kTicketCounter = "serviceTicket";

// A missing key or a value that is no array reads as an empty list, so a record without that
// member still loads.
std::vector<json> listOf(const json& record, const char* key) {
    const json* v = field(record, key);
    return v && v->is_array() ? std::vector<json>(v->begin(), v->end()) : std::vector<json>{};
}

} // namespace

PostOfficeBoard::PostOfficeBoard(std::shared_ptr<Storage> storage) : storage_(std::move(storage)) {}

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
    return inTransaction(*storage_, [&] { return table().run(*this, request); });
}

// Comes from outside run, so it opens its own transaction around the counter and the player's
// record. All players share the counter, so an id is not handed out again to another user.
std::int64_t PostOfficeBoard::addServiceTicket(const std::string& userId, const json& info, int status) {
    std::int64_t id = 0;
    storage_->transaction([&] {
        const auto next = storage_->get(kCounters, kTicketCounter);
        id = next && next->is_number_integer() ? next->get<std::int64_t>() : 1;
        storage_->put(kCounters, kTicketCounter, id + 1);
        const std::string uid = lower(userId);
        Player p = read(uid);
        p.tickets.push_back({id, status, info});
        // Trims by age alone, so the hundred-and-first ticket pushes out the oldest even if that
        // one is still open.
        keepNewest(p.tickets, kListKept);
        write(uid, p);
    });
    return id;
}

// A ticket that belongs to another user, or that was trimmed from the list, gives nullopt just
// like an id that was not issued.
std::optional<int> PostOfficeBoard::ticketStatus(const std::string& userId, std::int64_t ticketId) const {
    for (const auto& t : read(lower(userId)).tickets)
        if (t.id == ticketId) return t.status;
    return std::nullopt;
}

std::optional<json> PostOfficeBoard::playerInfo(const std::string& userId) const {
    Player p = read(lower(userId));
    // Null means no upload yet, as updatePlayerInfo accepts only objects. A player can have a
    // record without info, for example when a message reached them first.
    if (p.info.is_null()) return std::nullopt;
    return p.info;
}

std::vector<json> PostOfficeBoard::news(const std::string& userId) const {
    return read(lower(userId)).news;
}

// Only looks the code up; codeOf is the one that makes a code when there is none.
std::optional<std::string> PostOfficeBoard::friendCode(const std::string& userId) const {
    Player p = read(lower(userId));
    if (p.friendCode.empty()) return std::nullopt;
    return p.friendCode;
}

std::optional<std::string> PostOfficeBoard::ownerOfCode(const std::string& code) const {
    // codeOf draws from lower-case letters and digits, so lowering the input lets a player type
    // the code in either case.
    const auto owner = storage_->get(kCodes, lower(code));
    if (!owner || !owner->is_string()) return std::nullopt;
    return owner->get<std::string>();
}

// Looks the id up as given, so callers holding an id from outside the request's own user must
// lower it first.
PostOfficeBoard::Player PostOfficeBoard::read(const std::string& userId) const {
    Player p;
    const auto kept = storage_->get(kPlayers, userId);
    if (!kept || !kept->is_object()) return p;
    // Tells write that this key exists, so that an update does not set off the count and the
    // eviction.
    p.kept = true;
    p.info = kept->value("info", json());
    p.news = listOf(*kept, "news");
    p.friendRequests = listOf(*kept, "friendRequests");
    p.awards = listOf(*kept, "awards");
    // Entries that are no objects are skipped, and absent members take defaults, so a ticket
    // without a status reads as open.
    for (const auto& t : listOf(*kept, "tickets"))
        if (t.is_object())
            p.tickets.push_back(
                {t.value("id", std::int64_t{0}), t.value("status", 0), t.value("info", json())});
    p.friendCode = platform::stringMember(*kept, "friendCode");
    p.fbid = platform::stringMember(*kept, "fbid");
    return p;
}

// Replaces the whole record, so p must come from read; a Player built by hand would wipe the
// fields it leaves empty.
void PostOfficeBoard::write(const std::string& userId, const Player& p) {
    json tickets = json::array();
    for (const auto& t : p.tickets)
        tickets.push_back({{"id", t.id}, {"status", t.status}, {"info", t.info}});
    storage_->put(kPlayers, userId,
                  {{"info", p.info},
                   {"news", p.news},
                   {"friendRequests", p.friendRequests},
                   {"awards", p.awards},
                   {"tickets", std::move(tickets)},
                   {"friendCode", p.friendCode},
                   {"fbid", p.fbid}});
    // The count is taken after the put and includes the new player: with 1000 kept, the next new
    // one makes 1001 and one has to go.
    if (p.kept || storage_->count(kPlayers) <= kPlayersKept) return;
    // The player seen first goes, with the code and the social link that name them.
    const auto oldest = storage_->oldestKey(kPlayers);
    if (!oldest) return;
    // Read before the erase, because the record is what tells which code and link to remove.
    const Player gone = read(*oldest);
    // A code left behind would still lead to this user, and a friend request made with it would
    // bring the record back.
    if (!gone.friendCode.empty()) storage_->erase(kCodes, gone.friendCode);
    if (!gone.fbid.empty()) storage_->erase(kSocialLinks, gone.fbid);
    storage_->erase(kPlayers, *oldest);
}

// Letters and digits that cannot be read as one another.
std::string PostOfficeBoard::codeOf(const std::string& userId) {
    // Without i, l, o, 0 and 1 there are 31 characters, which gives about 26 trillion codes of
    // nine.
    static constexpr std::string_view kAlphabet = "abcdefghjkmnpqrstuvwxyz23456789";
    Player me = read(userId);
    // A player who has a code gets it back without any write; otherwise the loop draws until a
    // free one is found.
    while (me.friendCode.empty()) {
        std::string code;
        std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
        for (std::size_t i = 0; i < kFriendCodeLength; ++i)
            code += kAlphabet[pick(codes_)];
        // Taking a code already in use would overwrite its entry and leave the other player's code
        // pointing here.
        if (storage_->get(kCodes, code)) continue;
        storage_->put(kCodes, code, userId);
        me.friendCode = code;
        write(userId, me);
    }
    return me.friendCode;
}

// The name is copied into messages and requests as they are made, so a later upload does not
// rename the older ones. Without a text name it is empty.
std::string PostOfficeBoard::senderName(const std::string& userId) const {
    const auto name = textField(read(userId).info, "name");
    return name.value_or("");
}

// Makes a record for a recipient that has none. It reads and writes the record itself, so a caller
// holding a changed copy of the same player must write that before calling.
void PostOfficeBoard::deliver(const std::string& to, const std::string& from, std::int64_t timeMs,
                              json data) {
    Player p = read(to);
    p.news.insert(
        p.news.begin(),
        json{{"time", timeMs}, {"from", from}, {"from_name", senderName(from)}, {"data", std::move(data)}});
    // The feed has the newest in front, so the cut is at the end, the reverse of what keepNewest
    // does.
    if (p.news.size() > kNewsKept) p.news.resize(kNewsKept);
    write(to, p);
}

CommandReply PostOfficeBoard::updatePlayerInfo(const CommandRequest& r) {
    const json* info = field(r.data, "info");
    if (!info || !info->is_object() || tooLarge(*info)) return clientError();
    Player p = read(r.userId);
    // The upload replaces the earlier info completely; members missing from the new one are gone.
    p.info = *info;
    write(r.userId, p);
    return {};
}

CommandReply PostOfficeBoard::postMessage(const CommandRequest& r) {
    const json* to = field(r.data, "destAddrs");
    const json* data = field(r.data, "data");
    if (!to || !to->is_array() || !data || !data->is_object() || tooLarge(*data)) return clientError();
    // Addresses that are not text are passed over and the rest still get the message. An address
    // listed twice gets it twice, and an empty list succeeds.
    for (const auto& address : *to)
        if (address.is_string()) deliver(lower(address.get<std::string>()), r.userId, r.receivedMs, *data);
    return {};
}

CommandReply PostOfficeBoard::getMessages(const CommandRequest& r) {
    // Fetching removes nothing, so the same messages come again with the next request until newer
    // ones push them out.
    json news = read(r.userId).news;
    std::lock_guard lock(publicMutex_);
    for (const auto& message : publicMessages_)
        news.push_back(message);
    return {.messages = {{"NEWS", std::move(news)}}};
}

void PostOfficeBoard::setPublicMessages(const json& messages) {
    std::lock_guard lock(publicMutex_);
    // Cleared before the type check, so passing null or any other non-array removes all the
    // operator's messages.
    publicMessages_.clear();
    if (!messages.is_array()) return;
    for (const auto& m : messages) {
        const auto header = textField(m, "header");
        if (!header) continue;
        // Takes the shape that deliver gives a message, so that one feed can carry both kinds; the
        // empty "from" names no user.
        json data = {{"type", "PublicMsg"}, {"header", *header}};
        if (const auto link = textField(m, "link")) data["link"] = *link;
        const json* time = field(m, "time");
        publicMessages_.push_back({{"time", time && time->is_number() ? *time : json(0)},
                                   {"from", ""},
                                   {"from_name", textField(m, "from_name").value_or("")},
                                   {"data", std::move(data)}});
        // Stops at the limit, so here the first 1000 in the operator's order are kept, not the
        // last.
        if (publicMessages_.size() >= kPublicMessagesKept) break;
    }
}

CommandReply PostOfficeBoard::getFriendCode(const CommandRequest& r) {
    return {.messages = {{"FCODE", codeOf(r.userId)}}};
}

CommandReply PostOfficeBoard::getFriendRequests(const CommandRequest& r) {
    return {.messages = {{"FRIENDREQUESTS", read(r.userId).friendRequests}}};
}

CommandReply PostOfficeBoard::requestFriend(const CommandRequest& r) {
    const auto code = textField(r.data, "fcode");
    if (!code) return clientError();
    const auto target = ownerOfCode(*code);
    // A player's own code gets the same answer as an unknown one, so nobody can send a request to
    // themselves.
    if (!target || *target == r.userId) return {.result = "fcode_not_found"};
    Player p = read(*target);
    // Asking again moves the request to the end with a new name and time rather than adding a
    // second one, so each sender has at most one waiting.
    std::erase_if(p.friendRequests, [&](const json& q) { return q.value("id", "") == r.userId; });
    p.friendRequests.push_back({{"id", r.userId}, {"name", senderName(r.userId)}, {"time", r.receivedMs}});
    keepNewest(p.friendRequests, kListKept);
    // Must come before deliver, which reads the record afresh; written afterwards, p would wipe
    // out the news entry just added.
    write(*target, p);
    deliver(*target, r.userId, r.receivedMs, {{"type", "FriendRequest"}, {"stats", "requested"}});
    return {.messages = {{"FRIENDID", *target}}};
}

CommandReply PostOfficeBoard::updateFriendRequest(const CommandRequest& r) {
    const auto friendId = textField(r.data, "friendID");
    const json* stats = field(r.data, "stats");
    if (!friendId || !stats) return clientError();
    const std::string from = lower(*friendId);
    Player p = read(r.userId);
    // An erase count of zero means nothing was waiting from that user, so no message goes out.
    // This also stops a second answer to the same request.
    if (std::erase_if(p.friendRequests, [&](const json& q) { return q.value("id", "") == from; }) == 0)
        return {.result = "request_not_found"};
    write(r.userId, p);
    // The stats value goes to the requester as it came, whatever its JSON type.
    deliver(from, r.userId, r.receivedMs, {{"type", "FriendRequest"}, {"stats", *stats}});
    return {};
}

CommandReply PostOfficeBoard::updateSocialLink(const CommandRequest& r) {
    const auto fbid = textField(r.data, "fbid");
    if (!fbid || fbid->empty()) return clientError();
    // One social account belongs to one player.
    if (const auto owner = storage_->get(kSocialLinks, *fbid);
        owner && owner->is_string() && *owner != r.userId) {
        Player other = read(owner->get<std::string>());
        other.fbid.clear();
        write(owner->get<std::string>(), other);
    }
    Player p = read(r.userId);
    // Moving from one social id to another removes the old entry, which would otherwise still find
    // this player. Linking the same id again leaves it alone.
    if (!p.fbid.empty() && p.fbid != *fbid) storage_->erase(kSocialLinks, p.fbid);
    p.fbid = *fbid;
    write(r.userId, p);
    storage_->put(kSocialLinks, *fbid, r.userId);
    return {};
}

CommandReply PostOfficeBoard::activeSocialFriends(const CommandRequest& r) {
    const json* fbids = field(r.data, "fbids");
    if (!fbids || !fbids->is_array()) return clientError();
    json list = json::array();
    for (const auto& fbid : *fbids) {
        if (!fbid.is_string()) continue;
        const auto owner = storage_->get(kSocialLinks, fbid.get<std::string>());
        // Unknown ids and the caller's own are left out, so the list can be shorter than the one
        // asked for; "fbid" tells the entries apart.
        if (!owner || !owner->is_string() || *owner == r.userId) continue;
        const Player other = read(owner->get<std::string>());
        // "_fpi" comes from the friend's last upload and is 0 when there is no info or no "_FPI"
        // in it.
        list.push_back({{"id", *owner},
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
    // Set after the copy, so it replaces an "skey" inside info; that is why saneAmounts passes
    // over the key.
    award["skey"] = *skey;
    const std::string to = lower(*uid);
    // The award goes to the uid in the data, not to the user who sent the request.
    Player p = read(to);
    p.awards.push_back(std::move(award));
    keepNewest(p.awards, kListKept);
    write(to, p);
    return {};
}

CommandReply PostOfficeBoard::redeemAwards(const CommandRequest& r) {
    Player p = read(r.userId);
    // With nothing waiting, the reply carries no AWARDREDEMPTION message at all, and nothing is
    // written.
    if (p.awards.empty()) return {};
    // Merged before the list is cleared; the clearing is what makes each award come out once.
    CommandReply reply{.messages = {{"AWARDREDEMPTION", mergeAwards(p.awards)}}};
    p.awards.clear();
    write(r.userId, p);
    return reply;
}

CommandReply PostOfficeBoard::checkTickets(const CommandRequest& r) {
    const json* redeemedToo = field(r.data, "bGetRedeemed");
    // Only a JSON true asks for redeemed tickets too; a 1 or the text "true" counts as false.
    const bool all = redeemedToo && redeemedToo->is_boolean() && redeemedToo->get<bool>();
    json list = json::array();
    for (const auto& t : read(r.userId).tickets)
        if (all || t.status == 0)
            list.push_back(
                {{"sticket_id", t.id}, {"status", t.status}, {"info", platform::writeJson(t.info)}});
    return {.messages = {{"SERVICETICKETS", std::move(list)}}};
}

CommandReply PostOfficeBoard::redeemTicket(const CommandRequest& r) {
    const json* id = field(r.data, "ticketID");
    if (!id || !id->is_number_integer()) return clientError();
    Player p = read(r.userId);
    for (auto& t : p.tickets)
        if (t.id == id->get<std::int64_t>() && t.status == 0) {
            t.status = 1;
            write(r.userId, p);
            return {};
        }
    return {.result = "ticket_not_open"};
}

// The board shares the server's storage, so its records lie beside those of other boards and are
// told apart by kind.
std::shared_ptr<PostOfficeBoard> registerPostOffice(GameServer& server) {
    auto board = std::make_shared<PostOfficeBoard>(server.storage());
    registerBoard(server, board);
    return board;
}

} // namespace gameserver
