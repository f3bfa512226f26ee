// Achievements, awards, service tickets, the debug menu and the trade-show demo; the plain debug forwards
// are in game.h.

#include "game/game.h"
#include "game/jsonfields.h"

namespace game {

using nlohmann::json;
namespace jf = jsonfields;

// Turns one-off grants into credits on the player: challenge rows pay through ApplyReward, while
// awards and service tickets are reduced to whole amounts and handed to the player object with
// their id. Fresh mail arrives in callbacks wrapped by lifetime_.guard, and journal replays use
// plain lambdas. Both routes end in creditAward or creditServiceTicket, so a grant meets the same
// amount rules whichever way it comes. The debug methods change nothing unless debugEnabled()
// holds.
std::optional<json> Game::Player_ReceiveAchievement(const std::string& id) {
    if (auto row = player().ReceiveAchievement(id)) {
        if (auto reward = player().GetAchievementRewardInfo(id)) ApplyReward(*reward, "challenge");
        return row;
    }
    // A second tap on a row received before is no error, and pays nothing again.
    auto info = player().GetAchievementInfo(id);
    if (info && jf::flag(*info, "received").value_or(false)) return info;
    return std::nullopt;
}

// The callback gets the award back if it was credited; an empty answer covers both no award and
// one that creditAward refused.
void Game::CheckAndRedeemAwards(std::function<void(const std::optional<json>&)> callback) {
    gg_.postOffice.RedeemAwards(
        lifetime_.guard([this, callback](const std::optional<json>& award, const json& creditId) {
            const bool credited = award && creditAward(creditId, *award);
            if (callback) callback(credited ? award : std::nullopt);
        }));
}

// Only a positive whole number of dollars, once per credit id.
bool Game::creditAward(const json& creditId, const json& award) {
    const json* dollar = jf::find(award, "dollar");
    const auto dollars = dollar ? jf::wholeNumber(*dollar) : std::nullopt;
    // A missing dollar field, 2.5, 0 and -5 all end here, before the player object sees the credit
    // id.
    if (!dollars || *dollars <= 0) return false;
    const bool credited = player().CreditAward(jf::idText(creditId), *dollars);
    probe("award_credited");
    return credited;
}

void Game::CheckAndRedeemServiceTickets() {
    gg_.postOffice.CheckServiceTickets(
        lifetime_.guard([this](const json& id, const json& info) { creditServiceTicket(id, info); }));
}

void Game::ReplayJournaledCredits() {
    gg_.postOffice.ReplayServiceTicketCredits(
        [this](const json& id, const json& info) { creditServiceTicket(id, info); });
    gg_.postOffice.ReplayAwardCredits([this](const json& id, const json& award) { creditAward(id, award); });
}

// Only positive whole amounts, as numbers or decimal digits: anything else would take gold or break the sum.
void Game::creditServiceTicket(const json& ticketId, const json& info) {
    std::vector<std::int64_t> gold;
    for (const auto& entry : jf::member(info, "ticketInfo")) {
        if (jf::text(entry, "type") != "gold") continue;
        const json& amount = jf::member(entry, "amount");
        // Text and number amounts take different parsers: entries of 50, "20" and -5 leave gold as
        // {50, 20}.
        const auto n = amount.is_string() ? jf::integerOrText(amount) : jf::wholeNumber(amount);
        if (n && *n > 0) gold.push_back(*n);
    }
    // Runs even when gold is empty, so a ticket that carries just a note still reaches the player
    // object with its id.
    player().CreditServiceTicket(jf::idText(ticketId), gold, jf::text(info, "note"));
}

bool Game::debugEnabled() const {
    return gg_.engine.device().isSimulator();
}

void Game::Debug_PlayerAddStraightDay() {
    if (debugEnabled()) ApplyLoginBonus(player()._Debug_AddStraightDay());
}

void Game::Debug_PlayerAddTotalDay() {
    if (debugEnabled()) ApplyLoginBonus(player()._Debug_AddTotalDay());
}

void Game::Debug_PlayerFillApprenticesList() {
    if (!debugEnabled()) return;
    player()._Debug_FillApprenticesList([this](std::int64_t level, const std::string& uid) {
        return model_.botGenerator()._Debug_CreateRandomData(level, {{"uid", uid}, {"withApprentice", false}},
                                                             lib::RandInt(gg_.random, 0, 100),
                                                             lib::RandInt(gg_.random, 0, 100));
    });
}

void Game::Debug_SendAwards(const std::string& uid, std::int64_t dollars,
                            std::function<void(bool)> callback) {
    // A refusal is reported through the callback before this method returns, so a waiting caller
    // is not left hanging.
    if (!debugEnabled()) {
        if (callback) callback(false);
        return;
    }
    gg_.postOffice.SendAwards(uid, {{"dollar", dollars}}, std::move(callback));
}

} // namespace game
