// The battle-launch contract of GameGlobal: what a battle mode hands to the battle scene, and the hooks
// through which the scene answers the mode.

#include "lib/gameglobal.h"

namespace lib {

// Fills the members before asking for the scene change, so the opponent, settings and handlers are
// in place whenever the scene starts.
void GameGlobal::startBattle(nlohmann::json fighter, BattleHandlers handlers, nlohmann::json settings) {
    opponent = std::move(fighter);
    // Settings that are not an object, null included, become an empty object, so code reading
    // battleSetting can look up keys.
    battleSetting = settings.is_object() ? std::move(settings) : nlohmann::json::object();
    battleHandlers = std::move(handlers);
    engine.scenes().gotoScene("battle.scene_battle4", platform::SceneOptions{.effect = "fade2", .time = 200});
}

nlohmann::json GameGlobal::checkOutBattle(const nlohmann::json& result) {
    // Calling an empty std::function throws, so each hook is tested first; an absent one gives
    // null here.
    return battleHandlers.onCheckOutBattle ? battleHandlers.onCheckOutBattle(result) : nullptr;
}

nlohmann::json GameGlobal::getRewards(const nlohmann::json& result) {
    return battleHandlers.onGetRewards ? battleHandlers.onGetRewards(result) : nullptr;
}

std::optional<std::string> GameGlobal::getTips(const nlohmann::json& result) {
    if (!battleHandlers.onGetTips) return std::nullopt;
    const auto tip = battleHandlers.onGetTips(result);
    // Null and other non-string answers count as no tip, because get would throw on them.
    if (tip.is_string()) return tip.get<std::string>();
    return std::nullopt;
}

bool GameGlobal::sendMessage(const nlohmann::json& result) {
    // Only the JSON value true counts as posted: null or the number 1 compares unequal and gives
    // false.
    return battleHandlers.onSendMessage && battleHandlers.onSendMessage(result) == true;
}

std::string GameGlobal::rematch(const nlohmann::json& result) {
    // A missing hook and a non-string answer both end as "no_rematch", so the caller gets a status
    // text either way.
    if (!battleHandlers.onRematch) return "no_rematch";
    const auto status = battleHandlers.onRematch(result);
    return status.is_string() ? status.get<std::string>() : "no_rematch";
}

void GameGlobal::closeBattle(const nlohmann::json& result, const std::optional<std::string>& nextScene) {
    if (battleHandlers.onCloseBattle) battleHandlers.onCloseBattle(result, nextScene);
}

} // namespace lib
