#pragma once

#include "gameserver/storage.h"
#include "httpserver/server.h"
#include "platform/settings.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gameserver {

// The HMAC-SHA256 keys of requests and replies, shared with the game.
struct Keys {
    std::string request;
    std::string response;
};
// "gameServerRequestKey" and "gameServerResponseKey"; none when either is missing.
std::optional<Keys> keysFrom(const platform::Settings& settings);

// One verified request, as a command handler sees it.
struct CommandRequest {
    std::string command;
    std::string clientVersion;
    std::string userId;
    nlohmann::json data;         // the request's data; an empty record when the client sent none
    std::int64_t receivedMs = 0; // the server's clock when it arrived
};

struct Message {
    std::string name;
    nlohmann::json value;
};

// The messages go out in order, followed by the line of the result.
struct CommandReply {
    nlohmann::json result = "ok";
    std::vector<Message> messages;
};

using CommandHandler = std::function<CommandReply(const CommandRequest&)>;

// The reply of `command` run in one transaction of the storage; "SERVER_ERROR" when its changes could not be
// kept, since then none of them were.
CommandReply inTransaction(Storage& storage, const std::function<CommandReply()>& command);

// The commands a board answers, each by one of its member functions.
template <class Board>
class CommandTable {
public:
    using Command = CommandReply (Board::*)(const CommandRequest&);

    CommandTable(std::initializer_list<std::pair<const std::string, Command>> commands)
        : commands_(commands) {
        for (const auto& entry : commands_)
            names_.push_back(entry.first);
    }
    const std::vector<std::string>& names() const { return names_; }
    // "system_invalid_request" for a command the board does not answer.
    CommandReply run(Board& board, const CommandRequest& request) const {
        auto it = commands_.find(request.command);
        if (it == commands_.end()) return CommandReply{.result = "system_invalid_request"};
        return (board.*(it->second))(request);
    }

private:
    std::map<std::string, Command> commands_;
    std::vector<std::string> names_;
};

// What a test can make the next replies do.
enum class Fault {
    DropReply,    // close the connection without an answer
    EmptyBody,    // answer 200 with nothing in it
    BadSignature, // sign the reply with the wrong text
    ServerError,  // result "SERVER_ERROR", the handler's messages after it
    Maintenance,  // a maintenance "_sysmsg" line before the handler's messages
    Slow,         // answer after the delay
};

struct FaultRule {
    Fault fault;
    int times = 1;
    std::string command;                   // any command when empty
    std::chrono::milliseconds delay{1000}; // of Slow
};

// A request that carried the request key's signature, as the server kept it.
struct JournalEntry {
    std::string body;    // as it arrived
    std::string command; // the rest only for a request that parsed
    std::string clientVersion;
    std::string userId;
    nlohmann::json data;
    std::optional<Fault> fault; // applied to its reply
};

struct Options {
    std::uint16_t port = 0; // 0: an ephemeral port
    Keys keys;
    // The server's clock in Unix ms, read when a request arrives and when its reply leaves.
    std::function<std::int64_t()> clockMs;
    // Where the boards keep what they are told; in memory when none is given.
    std::shared_ptr<Storage> storage;
};

// A game server on 127.0.0.1 that speaks the game's protocol: it undoes the percent-encoding of the body,
// tests the request's signature, hands the command to the handler registered for it and signs the reply.
// "requestNTP" and "anPushLog" are built in; other commands are registered by whoever needs them. A request
// that fails its signature, does not parse or names no known command gets "system_invalid_request".
// Each command runs in one transaction of the storage, kept before its reply is sent; a command whose changes
// could not be kept answers "SERVER_ERROR". Everything here may be called from any thread while the server
// runs.
class GameServer {
public:
    // None when the port cannot be had.
    static std::unique_ptr<GameServer> start(Options options);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    std::uint16_t port() const { return http_->port(); }
    std::string host() const { return "127.0.0.1"; }
    const std::shared_ptr<Storage>& storage() const { return options_.storage; }

    // Replaces any handler of that command.
    void registerCommand(const std::string& name, CommandHandler handler);
    // Rules apply in the order given, each to the requests it matches, as many times as it says.
    void addFault(FaultRule rule);
    void clearFaults();
    // Sent with the next reply, before the command's own messages.
    void queueMessage(std::string name, nlohmann::json value);

    // Only requests that carry the request key's signature are kept, and only the newest kJournalKept of
    // them (fewer when their bodies add up to more than kJournalBytes), oldest first: whoever cannot sign
    // fills no memory, and a long session holds its own.
    static constexpr std::size_t kJournalKept = 1000;
    static constexpr std::size_t kJournalBytes = 16 << 20;
    static constexpr std::size_t kPushedLogsKept = 10000;
    std::vector<JournalEntry> journal() const;
    // Every request that arrived, signed or not.
    std::size_t requestCount() const;
    // The records of the newest "anPushLog"s, at most kPushedLogsKept, in arrival order.
    std::vector<nlohmann::json> pushedLogs() const;

private:
    explicit GameServer(Options options);
    httpserver::Response handle(const httpserver::Request& request);
    CommandReply run(const std::optional<CommandRequest>& request);
    std::optional<Fault> takeFault(const std::string& command, std::chrono::milliseconds& delay);
    void keep(JournalEntry entry, bool verified);
    std::string signedBody(const std::vector<Message>& lines, bool badSignature) const;
    std::int64_t nowMs() const;

    Options options_;
    mutable std::mutex mutex_;
    std::map<std::string, CommandHandler> commands_;
    std::deque<FaultRule> faults_;
    std::vector<Message> queued_;
    std::deque<JournalEntry> journal_;
    std::size_t journalBytes_ = 0;
    std::size_t requests_ = 0;
    std::deque<nlohmann::json> pushedLogs_;
    std::unique_ptr<httpserver::Server> http_; // last: it stops before the rest goes
};

// Registers every command of the board with the server, which keeps the board alive with them.
template <class Board>
void registerBoard(GameServer& server, const std::shared_ptr<Board>& board) {
    for (const auto& name : Board::commands())
        server.registerCommand(name, [board](const CommandRequest& r) { return board->run(r); });
}

// The request text and signature of a body as the wire carries it, with "%XX" decoded; none without a key.
struct SignedText {
    std::string text;
    std::string signature;
};
std::optional<SignedText> splitBody(std::string_view body);
// The fields of a request text, none unless it is "cmd=NAME@VERSION&userid=ID&data=JSON".
std::optional<CommandRequest> parseRequestText(std::string_view text);

} // namespace gameserver
