/*
 * Answers the game's signed POST requests. handle decodes the body, checks its HMAC, parses the
 * command, picks a fault to play, runs the registered handler inside a storage transaction and
 * signs the lines of the reply. Handlers, fault rules, queued messages, the journal and the pushed
 * logs share one mutex; it is held for short accesses and released before a handler runs, since a
 * handler may take it itself. The server listens as soon as start returns, so commands registered
 * afterwards are unknown until then.
 */
#include "gameserver/gameserver.h"

#include "platform/digest.h"
#include "platform/json.h"

#include <algorithm>

namespace gameserver {

using nlohmann::json;

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The form decoding of a web server: every "%XX" becomes its byte.
std::string percentDecode(std::string_view s) {
    // An incomplete or non-hex escape is copied as it stands: "%41%4" becomes "A%4". A "+" is not
    // turned into a space.
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// A SHA-256 digest is 32 bytes, hence 64 hex digits. Upper case is refused, because handle
// compares the signature as plain text.
bool isSignature(std::string_view s) {
    return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

CommandReply invalidRequest() {
    return CommandReply{.result = "system_invalid_request"};
}

} // namespace

// When the transaction fails, the reply the command built is thrown away with its messages, as it
// would report changes that were not kept.
CommandReply inTransaction(Storage& storage, const std::function<CommandReply()>& command) {
    CommandReply reply;
    if (!storage.transaction([&] { reply = command(); })) return CommandReply{.result = "SERVER_ERROR"};
    return reply;
}

std::optional<Keys> keysFrom(const platform::Settings& settings) {
    auto request = settings.text("gameServerRequestKey");
    auto response = settings.text("gameServerResponseKey");
    if (!request || !response) return std::nullopt;
    return Keys{*request, *response};
}

// Decoding comes before the split, so the signature covers the decoded text. The last "&key=" is
// the separator, which lets the data itself contain "&key=".
std::optional<SignedText> splitBody(std::string_view body) {
    const std::string decoded = percentDecode(body);
    const auto at = decoded.rfind("&key=");
    if (at == std::string::npos) return std::nullopt;
    return SignedText{decoded.substr(0, at), decoded.substr(at + 5)};
}

// The markers are searched from the left, each after the one before, so the JSON at the end may
// contain "&userid=" or "&data=" without harm. The version follows the last "@" of the command
// part: "cmd=a@b@7&userid=u1&data={}" gives command "a@b", version "7" and user "u1". An empty
// command name is refused, an empty version is not.
std::optional<CommandRequest> parseRequestText(std::string_view text) {
    constexpr std::string_view kCmd = "cmd=", kUser = "&userid=", kData = "&data=";
    if (!text.starts_with(kCmd)) return std::nullopt;
    const auto user = text.find(kUser);
    if (user == std::string_view::npos) return std::nullopt;
    const auto data = text.find(kData, user + kUser.size());
    if (data == std::string_view::npos) return std::nullopt;
    const std::string_view cmd = text.substr(kCmd.size(), user - kCmd.size());
    const auto version = cmd.rfind('@');
    if (version == std::string_view::npos || version == 0) return std::nullopt;
    auto value = platform::parseJson(text.substr(data + kData.size()));
    if (!value) return std::nullopt;
    // A request without data carries the JSON string "{}".
    if (*value == json("{}")) value = json::object();
    return CommandRequest{.command = std::string(cmd.substr(0, version)),
                          .clientVersion = std::string(cmd.substr(version + 1)),
                          .userId = std::string(text.substr(user + kUser.size(), data - user - kUser.size())),
                          .data = std::move(*value)};
}

std::unique_ptr<GameServer> GameServer::start(Options options) {
    std::unique_ptr<GameServer> server(new GameServer(std::move(options)));
    // The handler holds a bare pointer to the server. It stays valid because the destructor stops
    // http_ before the other members go.
    server->http_ =
        httpserver::Server::start([s = server.get()](const httpserver::Request& r) { return s->handle(r); },
                                  {.port = server->options_.port});
    if (!server->http_) return nullptr;
    return server;
}

GameServer::GameServer(Options options) : options_(std::move(options)) {
    if (!options_.storage) options_.storage = memoryStorage();
    if (!options_.clockMs) {
        options_.clockMs = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
    }
    commands_["requestNTP"] = [this](const CommandRequest& r) {
        // t0 is the client's own value sent back, or null when it gave none. With t1 and t2,
        // arrival and answer on the server's clock, the client can work out its clock offset.
        json ntp = {{"t0", r.data.is_object() ? r.data.value("t0", json()) : json()},
                    {"t1", r.receivedMs},
                    {"t2", nowMs()}};
        return CommandReply{.messages = {{"NTP", std::move(ntp)}}};
    };
    commands_["anPushLog"] = [this](const CommandRequest& r) {
        auto logs = r.data.is_object() ? r.data.find("logs") : r.data.end();
        // Anything but an array under "logs" is refused here, before the iterator is dereferenced.
        if (!r.data.is_object() || logs == r.data.end() || !logs->is_array())
            return CommandReply{.result = "CLIENT_ERROR"};
        std::lock_guard lock(mutex_);
        pushedLogs_.insert(pushedLogs_.end(), logs->begin(), logs->end());
        // Trimming follows the insert, so a single batch larger than the limit keeps only its last
        // records.
        while (pushedLogs_.size() > kPushedLogsKept)
            pushedLogs_.pop_front();
        return CommandReply{};
    };
}

GameServer::~GameServer() {
    http_.reset(); // no handler runs after this
}

std::int64_t GameServer::nowMs() const {
    return options_.clockMs();
}

void GameServer::registerCommand(const std::string& name, CommandHandler handler) {
    std::lock_guard lock(mutex_);
    commands_[name] = std::move(handler);
}

void GameServer::addFault(FaultRule rule) {
    std::lock_guard lock(mutex_);
    faults_.push_back(std::move(rule));
}

void GameServer::clearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

void GameServer::queueMessage(std::string name, json value) {
    std::lock_guard lock(mutex_);
    queued_.push_back({std::move(name), std::move(value)});
}

std::vector<JournalEntry> GameServer::journal() const {
    std::lock_guard lock(mutex_);
    return {journal_.begin(), journal_.end()};
}

std::size_t GameServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<json> GameServer::pushedLogs() const {
    std::lock_guard lock(mutex_);
    return {pushedLogs_.begin(), pushedLogs_.end()};
}

// Unsigned requests are counted but leave no entry. The byte limit covers bodies only and spares
// the newest entry, however large: with 16 MiB allowed, a 10 MiB body after another of 10 MiB
// pushes the first one out.
void GameServer::keep(JournalEntry entry, bool verified) {
    std::lock_guard lock(mutex_);
    ++requests_;
    if (!verified) return;
    journalBytes_ += entry.body.size();
    journal_.push_back(std::move(entry));
    while (journal_.size() > kJournalKept || (journalBytes_ > kJournalBytes && journal_.size() > 1)) {
        journalBytes_ -= journal_.front().body.size();
        journal_.pop_front();
    }
}

// The first matching rule is used up by one, and later rules wait until it is gone. A rule with
// times 2 drops to 1 and stays, then reaches 0 and is erased; fault and delay are copied out first
// because erasing invalidates the iterator.
std::optional<Fault> GameServer::takeFault(const std::string& command, std::chrono::milliseconds& delay) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(faults_.begin(), faults_.end(),
                           [&](const FaultRule& f) { return f.command.empty() || f.command == command; });
    if (it == faults_.end()) return std::nullopt;
    const Fault fault = it->fault;
    delay = it->delay;
    if (--it->times <= 0) faults_.erase(it);
    return fault;
}

CommandReply GameServer::run(const std::optional<CommandRequest>& request) {
    if (!request) return invalidRequest();
    // The handler is copied under the lock and called after its release. "anPushLog" locks the
    // same non-recursive mutex, so calling it with the lock held would deadlock, and the copy
    // survives a registerCommand that replaces the entry meanwhile.
    CommandHandler handler;
    {
        std::lock_guard lock(mutex_);
        if (auto it = commands_.find(request->command); it != commands_.end()) handler = it->second;
    }
    return handler ? handler(*request) : invalidRequest();
}

// Each message becomes a JSON array of name and value, joined by newlines with none at the end.
// The signature stands directly before the text without a separator, so a reader splits them by
// the signature's length. A bad signature is a well-formed HMAC of the text plus one space, while
// the text sent is unchanged.
std::string GameServer::signedBody(const std::vector<Message>& lines, bool badSignature) const {
    std::string text;
    for (const auto& m : lines) {
        if (!text.empty()) text += '\n';
        text += platform::writeJson(json::array({m.name, m.value}));
    }
    const std::string signature =
        platform::hmacSha256Hex(options_.keys.response, badSignature ? text + " " : text);
    return signature + text;
}

httpserver::Response GameServer::handle(const httpserver::Request& http) {
    // Other methods end here, without being counted, journaled or using up a fault.
    if (http.method != "POST") return httpserver::Response{.status = 405};
    JournalEntry entry{.body = http.body};
    bool verified = false;
    std::optional<CommandRequest> request;
    if (auto signedText = splitBody(http.body); signedText && isSignature(signedText->signature)) {
        verified = platform::hmacSha256Hex(options_.keys.request, signedText->text) == signedText->signature;
        if (verified) request = parseRequestText(signedText->text);
    }
    if (request) {
        request->receivedMs = nowMs();
        entry.command = request->command;
        entry.clientVersion = request->clientVersion;
        entry.userId = request->userId;
        entry.data = request->data;
    }
    std::chrono::milliseconds delay{0};
    // A request that failed its signature or did not parse has an empty command here, so only
    // rules for any command match it.
    entry.fault = takeFault(entry.command, delay);
    keep(entry, verified);

    // mutex_ must not be held here: handlers take it inside the transaction, so the order is
    // storage first, then mutex_. The command runs whatever the fault, so after DropReply its
    // changes are kept though the client gets no answer.
    CommandReply reply = inTransaction(*options_.storage, [&] { return run(request); });
    std::vector<Message> lines;
    {
        std::lock_guard lock(mutex_);
        // The queue is taken after the command ran, so a message queued by the handler leaves with
        // this same reply. The clear is needed because a moved-from vector has no guaranteed
        // content.
        lines = std::move(queued_);
        queued_.clear();
    }
    lines.insert(lines.end(), reply.messages.begin(), reply.messages.end());
    const Message result{"result", reply.result};
    // ServerError puts its result line first and leaves out the command's own; otherwise the
    // result comes last. The maintenance line goes ahead of queued messages too, with a time one
    // hour (3600000 ms) from now.
    if (entry.fault == Fault::ServerError) {
        lines.insert(lines.begin(), Message{"result", "SERVER_ERROR"});
    } else {
        if (entry.fault == Fault::Maintenance)
            lines.insert(lines.begin(),
                         Message{"_sysmsg", {{"type", "maintenance"}, {"time", nowMs() + 3600000}}});
        lines.push_back(result);
    }

    httpserver::Response out{.headers = {{"Content-Type", "text/plain; charset=utf-8"}}};
    if (entry.fault == Fault::DropReply) {
        out.drop = true;
    } else if (entry.fault != Fault::EmptyBody) {
        out.body = signedBody(lines, entry.fault == Fault::BadSignature);
    }
    if (entry.fault == Fault::Slow) out.delay = delay;
    return out;
}

} // namespace gameserver
