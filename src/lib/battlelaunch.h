#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace lib {

// What a battle mode hands to startBattle: its answers to the battle scene, each given the fight's
// BattleResult as a record. A handler left empty answers nothing (null, false or no tip).
struct BattleHandlers {
    using Hook = std::function<nlohmann::json(const nlohmann::json& result)>;
    Hook onCheckOutBattle; // a recruit offer {apprentice} or null
    Hook onGetRewards;     // the fight's reward bundle, or null for no result dialog
    Hook onGetTips;        // a tip id or null
    Hook onSendMessage;    // true when the message was posted
    Hook onRematch;        // "ok", or the failed check's status text
    std::function<void(const nlohmann::json& result, const std::optional<std::string>& nextScene)>
        onCloseBattle;
    std::function<void(const nlohmann::json& result)> onBribeOpponent;
};

} // namespace lib
