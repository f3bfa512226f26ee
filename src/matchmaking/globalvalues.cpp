/*
 * Fills the context's launch hooks, through which battle and tournament code reaches the mode that
 * started the fight. Starting a battle stores the opponent, settings and handlers in the context
 * and then changes scene. The other battle hooks look up the stored handlers at each call, so they
 * follow whichever fight was started last.
 */
#include "matchmaking/globalvalues.h"

namespace matchmaking {

namespace {

using nlohmann::json;

const platform::SceneOptions kFade2{.effect = "fade2", .time = 200};

} // namespace

void SetGameGlobals(lib::GameGlobal& gg) {
    auto& l = gg.launch;
    // Everything is stored before the scene change, so the battle scene finds it in place. The
    // settings record stays shared with the mode; if it holds something other than an object, it
    // is emptied in place, which its other holders see too.
    l.startBattle = [&gg](json opponent, lib::BattleHandlers handlers, lib::SharedRecord setting) {
        gg.opponent = std::move(opponent);
        gg.battleSetting = setting ? std::move(setting) : std::make_shared<json>(json::object());
        if (!gg.battleSetting->is_object()) *gg.battleSetting = json::object();
        gg.battleHandlers = std::move(handlers);
        if (gg.SetHeaderMode) gg.SetHeaderMode(false);
        gg.engine.scenes().gotoScene("battle.scene_battle4", kFade2);
    };
    l.checkOutBattle = [&gg](const json& result) {
        const auto& h = gg.battleHandlers.onCheckOutBattle;
        return h ? h(result) : json();
    };
    l.getRewards = [&gg](const json& result) {
        const auto& h = gg.battleHandlers.onGetRewards;
        return h ? h(result) : json();
    };
    l.getTips = [&gg](const json& result) -> std::optional<std::string> {
        const auto& h = gg.battleHandlers.onGetTips;
        if (!h) return std::nullopt;
        const auto tip = h(result);
        if (tip.is_string()) return tip.get<std::string>();
        return std::nullopt;
    };
    l.sendMessage = [&gg](const json& result) {
        const auto& h = gg.battleHandlers.onSendMessage;
        // Only a JSON true counts; null or a number gives false.
        return h && h(result) == true;
    };
    // A mode whose rewards can carry a rematch supplies the handler; without it nothing restarts.
    l.rematch = [&gg](const json& result) -> std::string {
        const auto& h = gg.battleHandlers.onRematch;
        if (!h) return "no_rematch";
        // An answer that isn't a string is treated like a missing handler.
        const auto status = h(result);
        return status.is_string() ? status.get<std::string>() : "no_rematch";
    };
    l.bribeOpponent = [&gg] {
        const auto& h = gg.battleHandlers.onBribeOpponent;
        return h ? h() : json(false);
    };
    l.closeBattle = [&gg](const json& result, const std::optional<std::string>& next) {
        // The handler may start the next fight, which replaces the handlers it runs in.
        auto h = gg.battleHandlers.onCloseBattle;
        if (h) h(result, next);
    };
    l.startTournament = [&gg](json tournament, lib::TournamentCallbacks callbacks) {
        // Round and type are set before the scene change, so the tournament scene starts from
        // round 1 with type "TN".
        gg.tournament["currentRound"] = 1;
        gg.tournament["info"] = std::move(tournament);
        gg.tournamentCallbacks = std::move(callbacks);
        gg.matchmaking["type"] = "TN";
        gg.engine.scenes().gotoScene("quest.scene_tournament", kFade2);
    };
}

} // namespace matchmaking
