/*
 * Turns the battle's JSON into the values the fight works with and passes the model's calls on to
 * the game facade. Missing data is no error here: a setting left out keeps its default or counts
 * as off, and a table that can't be loaded starts empty. The forwarding methods keep no state of
 * their own.
 */
#include "battle/battleinterfaces.h"

#include "game/game.h"
#include "game/jsonfields.h"

namespace battle {

namespace jf = game::jsonfields;

BattleSetting BattleSetting::fromJson(const nlohmann::json& setting) {
    BattleSetting s;
    // Anything but an object is passed over, so allowedSkills then keeps the value it was
    // constructed with.
    if (const auto* skills = jf::find(setting, "allowedSkills"); skills && skills->is_object())
        s.allowedSkills = *skills;
    if (const auto* positions = jf::find(setting, "allowedPositions"))
        s.allowedPositions = Positions::fromJson(*positions);
    auto flag = [&](std::string_view key) { return jf::flag(setting, key).value_or(false); };
    s.allowContinue = flag("allowContinue");
    s.noSkip = flag("noSkip");
    s.disableStaminaDrink = flag("disableStaminaDrink");
    s.disableRageDrink = flag("disableRageDrink");
    s.playerAttacksFirst = flag("playerAttacksFirst");
    s.location = jf::text(setting, "location");
    // Taken over as raw JSON, with no check of its type.
    if (const auto* round = jf::find(setting, "round")) s.round = *round;
    return s;
}

BattleTables loadBattleTables(lib::JsonFiles& files, const nlohmann::json& gameValues, lib::Console console) {
    auto table = [&](std::string_view name, nlohmann::json fallback) {
        auto t = files.loadDefault(name);
        // The fallback stands in just when the load yields nothing; a loaded file of another shape
        // is passed on as it is, which is why the achievements are checked again below.
        return t ? std::move(*t) : fallback;
    };
    auto achievements = table("data/achievements/moveClient.json", nlohmann::json::array());
    return {MoveTable(table("data/moves.json", nlohmann::json::object())),
            DamagePatterns(table("data/attacks.json", nlohmann::json::object()),
                           jf::numberOr(gameValues, "criticalWindow", 150), std::move(console)),
            achievements.is_array() ? std::move(achievements) : nlohmann::json::array()};
}

// ---- the facade as the battle's model ----

game::FightParameters GameBattleModel::Player_GetFightParameters() {
    return game_.Player_GetFightParameters();
}
bool GameBattleModel::Player_AddRage(double amount) {
    return game_.Player_AddRage(amount);
}
void GameBattleModel::Player_ActivateRage() {
    game_.Player_ActivateRage();
}
double GameBattleModel::Player_getRagePercent() {
    return game_.Player_getRagePercent();
}
double GameBattleModel::Player_GetRageMeter() {
    return game_.Player_GetRageMeter().rage;
}
nlohmann::json GameBattleModel::Player_GetPlayerStats(const std::string& key) {
    return game_.Player_GetPlayerStats(key);
}
void GameBattleModel::Player_TutorialGivingAway(const nlohmann::json& bundle) {
    game_.Player_TutorialGivingAway(bundle);
}
nlohmann::json GameBattleModel::Player_GetAchievementRewardInfo(const std::string& id) {
    // A missing reward comes out as a null JSON value, so callers test for null rather than for an
    // empty optional.
    return game_.Player_GetAchievementRewardInfo(id).value_or(nlohmann::json());
}
void GameBattleModel::Player_UpdateNoCriticalCount(bool hadCritical) {
    game_.Player_UpdateNoCriticalCount(hadCritical);
}

} // namespace battle
