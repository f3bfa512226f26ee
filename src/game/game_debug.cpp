// Achievements, awards, service tickets, the debug menu and the trade-show demo. Awards are a stand-in until
// that rule is built; the plain debug forwards are in game.h.

#include "game/game.h"
#include "game/jsonfields.h"

namespace game {

using nlohmann::json;
namespace jf = jsonfields;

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
void Game::CheckAndRedeemServiceTickets() {
    gg_.postOffice.CheckServiceTickets(
        lifetime_.guard([this](const json& info) { creditServiceTicket(info); }));
}
void Game::ReplayServiceTicketCredits() {
    gg_.postOffice.ReplayServiceTicketCredits([this](const json& info) { creditServiceTicket(info); });
}
void Game::creditServiceTicket(const json& info) {
    const json* entries = jf::find(info, "ticketInfo");
    if (!entries || !entries->is_array()) return;
    for (const auto& entry : *entries) {
        if (jf::text(entry, "type") != "gold") continue;
        const json* amount = jf::find(entry, "amount");
        if (auto n = amount ? jf::integerOrText(*amount) : std::nullopt; n && *n > 0)
            player().UpdateGold(*n, jf::text(info, "note"));
    }
}
void Game::Debug_PlayerAddStraightDay() {}
void Game::Debug_PlayerAddTotalDay() {}
void Game::Debug_PlayerFillApprenticesList() {}
void Game::Debug_SendAwards(const std::string& uid, std::int64_t dollars,
                            std::function<void(bool)> callback) {
    gg_.postOffice.SendAwards(uid, {{"dollar", dollars}}, std::move(callback));
}

} // namespace game
