#pragma once

#include "lib/gameserver.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace game {

// The answer of a social-network link check: refused, the same id as stored, or a new id.
struct FBConnectAnswer {
    bool ok = false;
    std::optional<std::string> newId;
};

// What the player record asks of the game server and the social network, through the request wrappers.
class PlayerRequests {
public:
    virtual ~PlayerRequests() = default;

    // "updatePlayerInfo": true once the server accepted the fighter.
    virtual void PostCurrentStats(const nlohmann::json& info, std::function<void(bool)> callback) = 0;
    // "getFriendCode": the code, none on failure.
    virtual void GetFrinedCode(std::function<void(std::optional<std::string>)> callback) = 0;
    virtual void UpdateFBConnectInfo(const std::optional<std::string>& storedId,
                                     std::function<void(FBConnectAnswer)> callback) = 0;
    // {"fbData": {"fbname", "remotePic"}}, none on failure.
    virtual void GetMeInFB(std::function<void(std::optional<nlohmann::json>)> callback) = 0;
    // The game-server client's user id.
    virtual std::string getUserID() const = 0;
};

// The two game-server commands of the record sent straight through the client, until the request wrappers
// take them over (with their throttle and the account lock); the social-network link answers false.
class GameServerPlayerRequests final : public PlayerRequests {
public:
    explicit GameServerPlayerRequests(lib::GameServer& server) : server_(server) {}

    void PostCurrentStats(const nlohmann::json& info, std::function<void(bool)> callback) override;
    void GetFrinedCode(std::function<void(std::optional<std::string>)> callback) override;
    void UpdateFBConnectInfo(const std::optional<std::string>&,
                             std::function<void(FBConnectAnswer)> callback) override {
        if (callback) callback({});
    }
    void GetMeInFB(std::function<void(std::optional<nlohmann::json>)> callback) override {
        if (callback) callback(std::nullopt);
    }
    std::string getUserID() const override { return server_.getUserID(); }

private:
    lib::GameServer& server_;
    // Shared with the answers, which may come after this is gone.
    std::shared_ptr<std::optional<std::string>> friendCode_ = std::make_shared<std::optional<std::string>>();
    platform::Subscription handler_;
};

} // namespace game
