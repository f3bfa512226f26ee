/*
 * Posts the player's info and fetches the friend code through the game-server client, reducing
 * each answer to a success flag or an optional code. The code arrives through the FCODE handler,
 * and the answer callback then reads it from the slot both share.
 */
#include "game/playerrequests.h"

namespace game {

namespace {
bool accepted(const lib::GameServer::Result& result, const platform::HttpResponse& reply) {
    return !reply.isError && result == nlohmann::json("ok");
}
} // namespace

void GameServerPlayerRequests::PostCurrentStats(const nlohmann::json& info,
                                                std::function<void(bool)> callback) {
    server_.send("updatePlayerInfo",
                 nlohmann::json{{"info", info}, {"latestMailIhave", 0}, {"bGetMail", true}},
                 [callback = std::move(callback)](const auto& result, const auto& reply) {
                     if (callback) callback(accepted(result, reply));
                 });
}

void GameServerPlayerRequests::GetFrinedCode(std::function<void(std::optional<std::string>)> callback) {
    // Registered once, on the first call and before the request goes out, so that the code in the
    // reply has a slot to land in.
    if (!handler_)
        handler_ = server_.addHandler("FCODE", [code = friendCode_](const nlohmann::json& v) {
            if (v.is_string()) *code = v.get<std::string>();
        });
    server_.send("getFriendCode", std::nullopt,
                 [code = friendCode_, callback = std::move(callback)](const auto& result, const auto& reply) {
                     if (!accepted(result, reply)) code->reset();
                     if (callback) callback(*code);
                 });
}

} // namespace game
