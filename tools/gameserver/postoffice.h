#pragma once

#include "gameserver/gameserver.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace gameserver {

// What the server keeps behind the message board, friend codes, social links, awards and service tickets, in
// its storage: a code, a message or a ticket made by one request is there for the next, also after a restart.
// User ids are kept in lower case, as the game sends its own. Everything kept is bounded, the oldest dropped
// first, so that a flood of players fills no disk. Only requests that change something write.
class PostOfficeBoard {
public:
    static constexpr std::size_t kFriendCodeLength = 9;
    static constexpr std::size_t kNewsKept = 100;
    // The operator's messages, which every feed carries after the player's own.
    static constexpr std::size_t kPublicMessagesKept = 1000;
    // Friend requests, waiting awards and service tickets, each per player.
    static constexpr std::size_t kListKept = 100;
    static constexpr std::size_t kPlayersKept = 1000;
    // The JSON text of a player's info, a message or an award; a larger one is a client error.
    static constexpr std::size_t kValueBytes = 64 * 1024;
    // Each amount of an award; beyond it, or below 0, the award is a client error.
    static constexpr std::int64_t kMaxAwardAmount = 1'000'000'000;

    explicit PostOfficeBoard(std::shared_ptr<Storage> storage = memoryStorage());

    // The commands the board answers.
    static const std::vector<std::string>& commands();
    CommandReply run(const CommandRequest& request);

    // A ticket for the user with those credits ({ticketInfo: [{type, amount}], note}); its id.
    std::int64_t addServiceTicket(const std::string& userId, const nlohmann::json& info, int status = 0);
    std::optional<int> ticketStatus(const std::string& userId, std::int64_t ticketId) const;
    // The info of the user's last "updatePlayerInfo".
    std::optional<nlohmann::json> playerInfo(const std::string& userId) const;
    // The user's news feed, newest first.
    std::vector<nlohmann::json> news(const std::string& userId) const;
    std::optional<std::string> friendCode(const std::string& userId) const;
    // The user id that holds the code (lower case), or none.
    std::optional<std::string> ownerOfCode(const std::string& code) const;
    // The operator's messages, shown in every player's feed: each {from_name, header, link, time (ms)}; the
    // ones without a text header are dropped. Replaces the ones set before.
    void setPublicMessages(const nlohmann::json& messages);

private:
    struct Ticket {
        std::int64_t id = 0;
        int status = 0;
        nlohmann::json info;
    };
    struct Player {
        bool kept = false;                // in the storage already
        nlohmann::json info;              // the last upload
        std::vector<nlohmann::json> news; // newest first
        std::vector<nlohmann::json> friendRequests;
        std::vector<nlohmann::json> awards; // waiting, oldest first
        std::vector<Ticket> tickets;
        std::string friendCode;
        std::string fbid;
    };
    static const CommandTable<PostOfficeBoard>& table();

    CommandReply updatePlayerInfo(const CommandRequest& r);
    CommandReply postMessage(const CommandRequest& r);
    CommandReply getMessages(const CommandRequest& r);
    CommandReply getFriendCode(const CommandRequest& r);
    CommandReply getFriendRequests(const CommandRequest& r);
    CommandReply requestFriend(const CommandRequest& r);
    CommandReply updateFriendRequest(const CommandRequest& r);
    CommandReply updateSocialLink(const CommandRequest& r);
    CommandReply activeSocialFriends(const CommandRequest& r);
    CommandReply addAwards(const CommandRequest& r);
    CommandReply redeemAwards(const CommandRequest& r);
    CommandReply checkTickets(const CommandRequest& r);
    CommandReply redeemTicket(const CommandRequest& r);

    // The player's record, an empty one when there is none.
    Player read(const std::string& userId) const;
    // Keeps the record; a new player makes the player seen first go when there are too many.
    void write(const std::string& userId, const Player& p);
    std::string codeOf(const std::string& userId);
    std::string senderName(const std::string& userId) const;
    void deliver(const std::string& to, const std::string& from, std::int64_t timeMs, nlohmann::json data);

    std::shared_ptr<Storage> storage_;
    std::mutex publicMutex_;
    std::vector<nlohmann::json> publicMessages_; // as the feed carries them
    std::mt19937 codes_{std::random_device{}()};
};

// Registers the board's commands with the server, which keeps the board alive with them.
std::shared_ptr<PostOfficeBoard> registerPostOffice(GameServer& server);

} // namespace gameserver
