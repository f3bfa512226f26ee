#pragma once

#include "game/postoffice.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace game {

// What the player record asks of the game server and the social network, through the request wrappers.
class PlayerRequests {
public:
    using FbLink = PostOffice::FbLink;

    virtual ~PlayerRequests() = default;

    // "updatePlayerInfo": true once the server took the fighter (or while the account is locked).
    virtual void PostCurrentStats(const nlohmann::json& info, std::function<void(bool)> callback) = 0;
    // "getFriendCode": the code, none on failure.
    virtual void GetFrinedCode(std::function<void(const std::optional<std::string>&)> callback) = 0;
    // false: not linked; true: the stored id still holds; a text: the new social id.
    virtual void UpdateFBConnectInfo(const std::optional<std::string>& storedId,
                                     std::function<void(FbLink)> callback) = 0;
    // {"fbData": {"fbname", "remotePic"}}, none on failure.
    virtual void GetMeInFB(std::function<void(const std::optional<nlohmann::json>&)> callback) = 0;
    // "awAddAwards": an award for another player.
    virtual void SendAwards(const std::string& userId, const nlohmann::json& info) = 0;
    // "mbPostMessage" to the news feeds of those users.
    virtual void PostNews(const std::vector<std::string>& userIds, const nlohmann::json& data) = 0;
    // The record file was written: what was credited until now is in it.
    virtual void RecordWritten() = 0;
    // The game-server client's user id.
    virtual std::string getUserID() const = 0;
};

// The app's request wrappers and game-server client.
class PostOfficePlayerRequests final : public PlayerRequests {
public:
    PostOfficePlayerRequests(PostOffice& postOffice, const lib::GameServer& server)
        : postOffice_(postOffice), server_(server) {}

    void PostCurrentStats(const nlohmann::json& info, std::function<void(bool)> callback) override {
        postOffice_.PostCurrentStats(info, std::move(callback));
    }
    void GetFrinedCode(std::function<void(const std::optional<std::string>&)> callback) override {
        postOffice_.GetFrinedCode(std::move(callback));
    }
    void UpdateFBConnectInfo(const std::optional<std::string>& storedId,
                             std::function<void(FbLink)> callback) override {
        postOffice_.UpdateFBConnectInfo(storedId, std::move(callback));
    }
    void GetMeInFB(std::function<void(const std::optional<nlohmann::json>&)> callback) override {
        postOffice_.GetMeInFB(std::move(callback));
    }
    void SendAwards(const std::string& userId, const nlohmann::json& info) override {
        postOffice_.SendAwards(userId, info);
    }
    void PostNews(const std::vector<std::string>& userIds, const nlohmann::json& data) override {
        postOffice_.PostNews(userIds, data);
    }
    void RecordWritten() override { postOffice_.ServiceTicketCreditsSaved(); }
    std::string getUserID() const override { return server_.getUserID(); }

private:
    PostOffice& postOffice_;
    const lib::GameServer& server_;
};

} // namespace game
