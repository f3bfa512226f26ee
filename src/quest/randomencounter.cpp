/*
 * Leads from a challenger animation over a touch cover to the challenger's card and, from the
 * card's button, into the fight. New is the entry point; the cost and reward on the card come from
 * the npc record. Context and record are copied into the callbacks, since these run after New has
 * returned.
 */
#include "quest/randomencounter.h"

#include "game/jsonfields.h"
#include "lib/animationwithsound.h"
#include "lib/ui.h"
#include "profile/opponent.h"

#include <cstdint>
#include <memory>

namespace quest::randomencounter {

namespace {

using nlohmann::json;
namespace jf = game::jsonfields;

constexpr const char* kMission = "quest.scene_mission";
const platform::SceneOptions kFade2{.effect = "fade2", .time = 200};

// The fight against the challenger; repeated after a drink when the battle points were short.
void fight(const Context& ctx, const json& npc) {
    auto& gg = ctx.gg;
    auto& game = ctx.game;
    // The handlers are built before the check-in gives out a ticket, so they share this box: it
    // holds -1 until the check-in's ticket id is written, and onGetRewards reads it after the
    // battle.
    auto ticket = std::make_shared<std::int64_t>(-1);
    lib::BattleHandlers h;
    h.onGetRewards = [&game, ticket](const json& result) {
        return game.RandomEncounter_GetRewards(*ticket, result).value_or(json::object());
    };
    h.onGetTips = [&game](const json& result) {
        const auto tip = game.RandomEncounter_GetTips(result);
        return tip ? json(*tip) : json();
    };
    h.onCloseBattle = [&gg](const json&, const std::optional<std::string>& next) {
        auto o = kFade2;
        if (next) o.params = {{"backTo", kMission}};
        gg.engine.scenes().gotoScene(next.value_or(kMission), o);
    };
    gg.matchmaking["type"] = "Random Encounter";
    const auto in = game.RandomEncounter_CheckIntoBattle("Random Encounter", npc);
    *ticket = in.ticketId;
    if (in.ok()) {
        gg.playBattleBGM();
        gg.launch.startBattle(npc, std::move(h), std::make_shared<json>(questBattleSetting()));
    } else if (in.status == "not_enough_battlepoint") {
        // The retry runs fight from the start, with a new ticket box and new handlers.
        outOfSpirit(ctx, [ctx, npc] { fight(ctx, npc); });
    }
}

void openCard(const Context& ctx, const json& npc) {
    matchmaking::ButtonInfo fightButton{.name = "Fight", .callback = [ctx, npc](matchmaking::CardButton&) {
                                            fight(ctx, npc);
                                            return true;
                                        }};
    // A cost of 0 leaves the button without a price; a battlePoint of 3 puts the battle point
    // picture and 3 on it.
    if (const auto cost = jf::integerOr(jf::member(npc, "cost"), "battlePoint", 0); cost > 0)
        fightButton.graphicParams.cost =
            lib::CostList{{"data/ui/battlepoint.png", static_cast<double>(cost)}};
    ctx.cards.openOpponentDataDialog(npc, std::vector<matchmaking::ButtonInfo>{fightButton},
                                     jf::member(npc, "reward"));
}

} // namespace

void New(const Context& ctx, const json& npc) {
    auto& gg = ctx.gg;
    auto& d = gg.engine.display();
    // The challenger's entrance is not to be tapped through.
    auto stage = d.newGroup();
    stage->setName("quest.challenger");
    lib::newScreenCover(d, stage.get(), lib::kTouchBlockerColor);
    auto open = [ctx, npc, stage] {
        stage->removeSelf();
        openCard(ctx, npc);
    };
    auto made = lib::AnimationWithSound::New(gg, "anewchallenger", "", open);
    // Without an animation nothing would call open later, and the cover would stay over the
    // screen, so it is called here.
    if (!made) return open();
    stage->insert(made.value->sprite());
}

} // namespace quest::randomencounter
