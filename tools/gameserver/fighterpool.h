#pragma once

#include "gameserver/bots.h"
#include "gameserver/gameserver.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace gameserver {

class PostOfficeBoard;

// What another player may see of a fighter: the look, the values and the standing, never money, meters,
// codes or social links.
nlohmann::json publicFighter(const nlohmann::json& info);

// The fighters that players meet: every player's last upload, kept in the server's storage, and the bots, by
// user id (lower case for players, as the game sends its own). Street-fight pages walk the fighters of a
// level window in a fixed order that mixes its levels; a page that reaches the end of the window carries one
// fighter more than asked, which tells the game to start again at offset 0.
class FighterPool {
public:
    static constexpr std::size_t kUploadsKept = 20000;
    static constexpr std::size_t kMaxPage = 100;
    static constexpr std::size_t kMaxDebugBatch = 100;
    // The highest level a player reaches.
    static constexpr std::int64_t kMaxLevel = 300;

    // Players' friend codes are the message board's.
    FighterPool(std::shared_ptr<const BotSource> bots,
                std::function<std::optional<std::string>(const std::string& code)> codeOwner,
                std::shared_ptr<Storage> storage = memoryStorage());

    // The commands the pool answers.
    static const std::vector<std::string>& commands();
    CommandReply run(const CommandRequest& request);

    // The player's own upload ("updatePlayerInfo" {info}), once the board has taken it.
    void upload(const std::string& userId, const nlohmann::json& info);
    // The public record of that user id: a player's upload, an uploaded bot or a bot of the pool's own.
    std::optional<nlohmann::json> fighter(const std::string& userId);
    // The pool's own bots of a level.
    std::vector<nlohmann::json> botsOfLevel(std::int64_t level);
    // "_debug_updatePlayerInfos" {userIDs, infos}: bots for the pool, in batches; a player's own fighter is
    // not replaced. Only a server in its debug mode answers it.
    CommandReply debugUpdatePlayerInfos(const CommandRequest& r);

private:
    static const CommandTable<FighterPool>& table();

    CommandReply getOpponents(const CommandRequest& r);
    CommandReply getByPlayerId(const CommandRequest& r);
    CommandReply getFriends(const CommandRequest& r);

    // Everything below runs inside a transaction of the storage, which also guards the members.
    // `own`: a player's upload of their own fighter, which no debug upload replaces.
    void put(const std::string& uid, nlohmann::json record, bool own);
    bool ownFighter(const std::string& uid);
    void makeLevel(std::int64_t level);
    std::optional<nlohmann::json> find(const std::string& uid);
    nlohmann::json byUserIds(const nlohmann::json& ids, std::size_t max);
    std::vector<std::string> window(std::int64_t levelMin, std::int64_t levelMax, const std::string& asker);

    std::shared_ptr<const BotSource> bots_;
    std::function<std::optional<std::string>(const std::string&)> codeOwner_;
    std::shared_ptr<Storage> storage_;
    std::map<std::string, std::int64_t> levels_; // of the uploads kept
    std::map<std::string, nlohmann::json> made_;
    std::set<std::int64_t> levelsMade_;
};

// Registers the pool's commands, and takes every upload that the board accepts into the pool. Call after
// registerPostOffice.
std::shared_ptr<FighterPool>
registerFighterPool(GameServer& server, std::shared_ptr<PostOfficeBoard> board,
                    std::shared_ptr<const BotSource> bots = std::make_shared<StandInBots>());

} // namespace gameserver
