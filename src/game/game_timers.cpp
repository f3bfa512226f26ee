// The model's 15-second tick, the login bonus it grants and the pop-up hold.

#include "game/game.h"
#include "game/jsonfields.h"

namespace game {

using nlohmann::json;
namespace jf = jsonfields;

// Checks the player's login at start and again on a timer. LoginTick asks for the current time,
// hands it to UpdateLogin and lets ApplyLoginBonus pay and announce any reward. While
// suppressPopUp_ is set, a tick skips both the bonus and the championship check.
void Game::suppressPopUp(bool flag) {
    suppressPopUp_ = flag;
}

void Game::startTimers() {
    LoginTick();
    loginTick_ = gg_.engine.timers().performWithDelay(
        kLoginTickMs, [this] { LoginTick(); }, 0);
}

void Game::LoginTick() {
    // Allows one time request at once, so a slow answer cannot pile up ticks.
    if (loginTickWaiting_) return;
    loginTickWaiting_ = true;
    gg_.gtimer.GetCurrentTime_Safe(lifetime_.guard([this](std::int64_t now) {
        // Cleared before the hold is tested; otherwise one held tick would block all later ones.
        loginTickWaiting_ = false;
        if (suppressPopUp_) return;
        ApplyLoginBonus(player().UpdateLogin(now));
        CheckFinishedChampionships();
    }));
}

void Game::ApplyLoginBonus(const std::optional<json>& reward) {
    if (!reward || !reward->is_object()) return;
    json bundle = *reward;
    if (auto glove = bundle.find("glove"); glove != bundle.end()) {
        const json character = player().GetCharacterID();
        if (character.is_string())
            if (auto accessory = GenerateRareItem(character.get<std::string>(), *glove))
                bundle["accessory"] = std::move(*accessory);
        // The "glove" entry only feeds the draw, so it is removed before the bundle is paid, even
        // if no accessory came out.
        bundle.erase("glove");
    }
    // If the reward is not applied, there is no event, sparring reset or log.
    if (!ApplyReward(bundle, "login")) return;
    const json& info = jf::member(bundle, "_info");
    gg_.engine.events().dispatch("game_login_bonus", {{"bonusInfo", jf::member(info, "bonusInfo")},
                                                      {"reward", bundle},
                                                      {"nDaysInRow", jf::member(info, "nDaysInRow")},
                                                      {"nDaysPlay", jf::member(info, "nDaysPlay")}});
    player().ResetSparringCount();
    log("daily_bonus", {{"int:straight_days", jf::member(info, "nDaysInRow")},
                        {"int:total_days", jf::member(info, "nDaysPlay")}});
    log("info", lib::_GetSystemInfoForLogging(gg_.engine.device(), gg_.Localizer));
}

} // namespace game
