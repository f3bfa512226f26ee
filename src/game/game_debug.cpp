// Achievements, awards, service tickets, the debug menu and the trade-show demo. Awards and service tickets
// are stand-ins until those rules are built; the plain debug forwards are in game.h.

#include "game/game.h"

namespace game {

using nlohmann::json;

// Only a receivable row is received, and only once, so a repeated accept pays nothing twice.
std::optional<json> Game::Player_ReceiveAchievement(const std::string& id) {
    auto row = player().ReceiveAchievement(id);
    if (!row) return std::nullopt;
    if (auto reward = player().GetAchievementRewardInfo(id)) ApplyReward(*reward, "challenge");
    return row;
}
void Game::CheckAndRedeemAwards(std::function<void(const std::optional<json>&)> callback) {
    if (callback) callback(std::nullopt);
}
void Game::CheckAndRedeemServiceTickets() {}
void Game::Debug_PlayerAddStraightDay() {}
void Game::Debug_PlayerAddTotalDay() {}
void Game::Debug_PlayerFillApprenticesList() {}
void Game::Debug_SendAwards(const std::string& uid, std::int64_t dollars,
                            std::function<void(bool)> callback) {
    gg_.postOffice.SendAwards(uid, {{"dollar", dollars}}, std::move(callback));
}

} // namespace game
