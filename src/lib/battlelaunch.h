#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace lib {

// What a battle mode hands to startBattle: its answers to the battle scene, each given the fight's
// BattleResult as a record. An entry left empty is absent: its hook answers as the contract says.
struct BattleHandlers {
    using Hook = std::function<nlohmann::json(const nlohmann::json& result)>;
    Hook onCheckOutBattle; // a recruit offer {apprentice} or null
    Hook onGetRewards;     // the fight's reward bundle, or null for no result dialog
    Hook onGetTips;        // a tip id or null
    Hook onSendMessage;    // true when the message was posted
    Hook onRematch;        // "ok", or the failed check's status text
    std::function<void(const nlohmann::json& result, const std::optional<std::string>& nextScene)>
        onCloseBattle;
    // 0 when the bribe was paid, else the missing gold.
    std::function<nlohmann::json()> onBribeOpponent;
};

// A settings record that the mode and the running fight share: the battle reads the very record the mode
// passed, so a mode that writes to it afterwards is seen by a rematch.
using SharedRecord = std::shared_ptr<nlohmann::json>;

// The area tournament's two callbacks, kept with GameGlobal.tournament.
struct TournamentCallbacks {
    std::function<nlohmann::json(const nlohmann::json& ticketId, const nlohmann::json& result)>
        onTournamentFinished;
    std::function<void(const nlohmann::json& ticketId, const nlohmann::json& result,
                       const std::optional<std::string>& nextScene)>
        onCloseBattle;
};

// The launch contract's functions as GameGlobal carries them; matchmaking::SetGameGlobals attaches them.
struct BattleLaunch {
    std::function<void(nlohmann::json opponent, BattleHandlers handlers, SharedRecord setting)> startBattle;
    std::function<nlohmann::json(const nlohmann::json& result)> checkOutBattle;
    std::function<nlohmann::json(const nlohmann::json& result)> getRewards;
    std::function<std::optional<std::string>(const nlohmann::json& result)> getTips;
    std::function<bool(const nlohmann::json& result)> sendMessage;
    std::function<std::string(const nlohmann::json& result)> rematch;
    std::function<nlohmann::json()> bribeOpponent;
    std::function<void(const nlohmann::json& result, const std::optional<std::string>& nextScene)>
        closeBattle;
    std::function<void(nlohmann::json tournament, TournamentCallbacks callbacks)> startTournament;
};

} // namespace lib
