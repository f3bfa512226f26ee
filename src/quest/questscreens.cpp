/*
 * Registers the three quest scenes and gives them their shared steps for shortages, fight settings
 * and level-ups. Both shortage functions go through one helper, which hands the opening of the
 * drink bar to the gift code as a callback instead of opening it itself.
 */
#include "quest/questscreens.h"

#include "pane/popups.h"
#include "profile/rankup.h"
#include "profile/rewards.h"
#include "quest/scene_mission.h"
#include "quest/scene_questarea.h"
#include "quest/scene_tournament.h"

namespace quest {

namespace {

using nlohmann::json;

void shortage(const Context& ctx, const char* step, const char* gift, std::function<void()> openBar) {
    profile::rewards::giftOnFirstShortage(
        ctx.gg.gameValues, step, gift, profile::rewards::gameGiftWays(ctx.gg, ctx.game), std::move(openBar));
}

} // namespace

void outOfStamina(const Context& ctx, std::function<void()> retry) {
    auto& gg = ctx.gg;
    // The callback holds gg and a copy of retry, not ctx, so it can run after the caller's Context
    // is gone. Without a shop it does nothing, and retry is not run.
    shortage(ctx, "1stOutOfStamina", "FirstOutOfStaminaReward", [&gg, retry] {
        if (gg.shop) gg.shop->Open_StaminaDrinkBar(retry);
    });
}

void outOfSpirit(const Context& ctx, std::function<void()> retry) {
    auto& gg = ctx.gg;
    shortage(ctx, "1stOutOfSpirit", "FirstOutOfSpiritReward", [&gg, retry] {
        if (gg.shop) gg.shop->Open_SpiritDrinkBar(retry);
    });
}

json questBattleSetting() {
    json skills = json::object();
    for (const char* k : {"Boxing", "KungFu", "Wrestling", "Jujutsu", "Karate"})
        skills[k] = true;
    return {{"allowedSkills", skills}, {"allowedPositions", {{"Standing", true}, {"Ground", true}}}};
}

bool playLevelUpThenUnlocks(const Context& ctx, std::function<void()> final) {
    // A null levelUp counts as no level-up waiting, so final is then left to the caller.
    if (!ctx.levelUp || !ctx.levelUp->isLevelUp()) return false;
    auto& gg = ctx.gg;
    auto& game = ctx.game;
    ctx.levelUp->onLevelUp([&gg, &game, final] { profile::rankup::DrainUnlockQueues(gg, game, final); });
    return true;
}

void registerQuestScreens(const Context& ctx) {
    registerSceneQuestArea(ctx);
    registerSceneMission(ctx);
    registerSceneTournament(ctx);
}

} // namespace quest
