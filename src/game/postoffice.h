#pragma once

#include "game/gtimer.h"
#include "game/uid.h"
#include "lib/console.h"
#include "lib/fbmanager.h"
#include "lib/gameserver.h"
#include "lib/jsonExtension.h"
#include "lib/lifetime.h"
#include "lib/util.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace game {

// True while the server has set "_playerAccoutStatus" above 0: the player's requests are then not sent.
bool isAccountLocked(const nlohmann::json& gameValues);

// The friend code as the server compares it: lower case; none when it cannot be one (not 9 characters, or a
// character that no code holds).
std::optional<std::string> normalisedFriendCode(std::string_view code);

// What the message board stands on; everything here outlives it.
struct PostOfficeEnv {
    lib::GameServer& server;
    const GTimer& clock;
    lib::FbManager& social;
    lib::JsonFiles& files;
    const nlohmann::json& gameValues; // read at use, for the account lock
    lib::Rng& random;
    const lib::Console& console;
    // The user id as per-user file names use it; none while it is unknown.
    std::function<std::optional<std::string>()> userId;
};

// A social-network friend who plays, as the friend list keeps it.
struct FBFriendEntry {
    nlohmann::json uid;  // the friend's user id on the game server
    nlohmann::json _FPI; // the friend's fighting power
    std::string fbid;
    std::string fbname;
    nlohmann::json remotePic; // the picture's data: url, width, height

    // {uid, _FPI, fbData: {fbid, fbname, remotePic}}
    nlohmann::json toJson() const;
    bool operator==(const FBFriendEntry&) const = default;
};

// The game-server commands of the message board, the friend code, the social-network link, awards and
// service tickets. Each wrapper sends its command, reads what the reply's messages left in the board's
// state and answers a plain value. While the account is locked most of them answer their failure value (or,
// for the stats upload, success) without sending. Answers given without a request come at once, inside the
// call.
//
//   gg.postOffice.GetCurrentNews([](const std::optional<json>& news) { if (news) show(*news); });
//   gg.postOffice.SendAwards(uid, {{"dollar", 100}}, [](bool ok) { ... });
class PostOffice {
public:
    static constexpr std::int64_t kPlayerInfoIntervalSec = 300;
    static constexpr std::int64_t kNewsCacheSec = 120;
    static constexpr std::int64_t kAwardIntervalSec = 3600;
    static constexpr std::int64_t kAwardKeyMin = 32768;
    static constexpr std::int64_t kAwardKeyMax = 2077128;
    static constexpr const char* kFriendFields = "picture.height(128),name";

    using Done = std::function<void(bool ok)>;
    using ValueCallback = std::function<void(const std::optional<nlohmann::json>& value)>;
    using CodeCallback = std::function<void(const std::optional<std::string>& code)>;
    using ListCallback = std::function<void(const nlohmann::json& list)>;
    // false: not linked; true: the stored id is still the player's; a text: the player's new social id.
    using FbLink = std::variant<bool, std::string>;
    using FriendsCallback = std::function<void(const std::optional<std::vector<FBFriendEntry>>& friends)>;
    // A redeemed service ticket: its id and its decoded info, {ticketInfo: [{type, amount}], note}.
    using TicketCallback = std::function<void(const nlohmann::json& ticketId, const nlohmann::json& info)>;
    // A redeemed award block and the id of its credit in the journal; none (and a null id) when there is
    // none.
    using AwardCallback =
        std::function<void(const std::optional<nlohmann::json>& award, const nlohmann::json& creditId)>;

    // Registers the handlers of the board's messages.
    explicit PostOffice(PostOfficeEnv env);
    PostOffice(const PostOffice&) = delete;
    PostOffice& operator=(const PostOffice&) = delete;

    // "updatePlayerInfo" with the player's upload payload; at most once per 300 s after the last answer.
    void PostCurrentStats(const nlohmann::json& info, Done callback);
    // "mbPostMessage" to the news feeds of those users; no answer.
    void PostNews(const std::vector<std::string>& userIds, const nlohmann::json& data);
    // The news list; from the store, with no request and no id, within 120 s of the last good fetch.
    std::optional<lib::GameServer::RequestId> GetCurrentNews(ValueCallback callback);
    void GetFrinedCode(CodeCallback callback);
    // The friend requests waiting for the player; an empty list on failure.
    void GetFriendRequests(ListCallback callback);
    // The user id that holds the code, or none.
    void SendFriendRequest(const std::optional<std::string>& code, ValueCallback callback);
    void UpdateFriendRequest(const std::string& friendId, const nlohmann::json& stats,
                             const nlohmann::json& direction, Done callback);

    // Asks the social network who the player is and tells the game server.
    void UpdateFBConnectInfo(const std::optional<std::string>& storedFbId,
                             std::function<void(FbLink)> callback);
    // The player's social-network friends who have the game: social id -> {priority: 0}; none on failure.
    void GetActiveFBFriendList(ValueCallback callback);
    // Those of the social ids that play, with their names and pictures; none when the server fails.
    void GetActiveFBFriendData(const std::vector<std::string>& fbIds, FriendsCallback callback);
    // {fbData: {fbname, remotePic}} of the player; none on failure.
    void GetMeInFB(ValueCallback callback);

    // "awAddAwards": an award for another user, under a fresh random key.
    void SendAwards(const std::string& userId, const nlohmann::json& info, Done callback = {});
    // The waiting award block, at most once per 3600 s, and never the same block twice. The server forgets
    // a block it hands out, so the block goes to the credit journal, under a credit id of its own, before it
    // is handed on, and stays there until ServiceTicketCreditsSaved: ReplayAwardCredits hands it again
    // after a stop.
    void RedeemAwards(AwardCallback callback);

    void RedeemServiceTicket(const nlohmann::json& ticketId, Done callback);
    // Redeems every open ticket and hands each one redeemed to the callback, once. A redeemed ticket is kept
    // in the user's credit journal until ServiceTicketCreditsSaved, so a crash before the record is written
    // loses nothing: ReplayServiceTicketCredits hands it again.
    void CheckServiceTickets(TicketCallback callback);
    // Hands every credit of the journal to the callback; the record calls it each time it has been loaded
    // from its file, with the function that credits a ticket (an award).
    void ReplayServiceTicketCredits(const TicketCallback& callback);
    void ReplayAwardCredits(const TicketCallback& callback);
    // The record calls it after each successful write of its file: the credits handed out until then are in
    // that file and leave the journal.
    void ServiceTicketCreditsSaved();
    static std::string creditJournalName(const std::string& uid) {
        return userFileName("ticketcredits_", uid);
    }

    // Empties the news list and forgets the last stats upload and award redemption.
    void ClearCache();
    // The named points of an award's way ("award_journaled"), for a crash test that stops the app there.
    void setProbe(std::function<void(std::string_view point)> probe) { probe_ = std::move(probe); }

private:
    enum class CreditKind { Ticket, Award };
    struct Credit {
        nlohmann::json ticketId; // the ticket's id, or the award's credit id
        nlohmann::json info;
        bool handed = false; // to the record in this run
        CreditKind kind = CreditKind::Ticket;
    };
    struct Journal {
        std::string file;
        std::vector<Credit> credits;
    };
    struct FriendWalk;

    bool locked() const { return isAccountLocked(env_.gameValues); }
    std::int64_t now() const { return env_.clock.GetCurrentTime(); }
    std::optional<lib::GameServer::RequestId>
    send(std::string_view command, const std::optional<nlohmann::json>& data,
         std::function<void(bool ok, const lib::GameServer::Result& result)> answer);
    void redeemTicket(const nlohmann::json& ticket, const TicketCallback& callback);
    void nextFriend(const std::shared_ptr<FriendWalk>& walk);
    Journal* journal();
    void saveJournal(const Journal& journal);
    void replay(CreditKind kind, const TicketCallback& callback);

    PostOfficeEnv env_;
    nlohmann::json news_ = nlohmann::json::array();
    std::optional<nlohmann::json> friendCode_;
    std::optional<nlohmann::json> friendFound_;
    nlohmann::json friendRequests_ = nlohmann::json::array();
    std::optional<nlohmann::json> serviceTickets_;
    std::optional<nlohmann::json> socialFriends_;
    std::optional<nlohmann::json> award_;
    std::optional<std::int64_t> lastPlayerInfoPost_;
    std::optional<std::int64_t> lastNewsFetch_;
    std::optional<std::int64_t> lastAwardRedemption_;
    nlohmann::json lastAwardKey_ = -1;
    std::optional<Journal> journal_;
    std::function<void(std::string_view)> probe_;
    std::vector<platform::Subscription> handlers_;
    // Answers of the game server and the social network may come after the board is gone.
    lib::Lifetime lifetime_;
};

} // namespace game
