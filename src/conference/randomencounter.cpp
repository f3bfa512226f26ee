/*
 * Runs a challenge from its announcement to the start of the fight. New() covers the screen and
 * plays an animation, whose end opens the opponent's card; the card's button calls fight(). That
 * checks in for a ticket and starts the battle with handlers bound to the ticket, or goes through
 * the shop and calls itself again. The callbacks hold gg, game and cards by reference, so these
 * must outlive them, while the opponent is copied.
 */
#include "conference/randomencounter.h"

#include "game/game.h"
#include "lib/animationwithsound.h"
#include "lib/shopdialogs.h"
#include "lib/ui.h"
#include "platform/platform.h"
#include "profile/opponent.h"
#include "profile/rewards.h"

#include <memory>

namespace conference::randomencounter {

namespace {

using nlohmann::json;
constexpr const char* kType = "Random Encounter";

json allSkills() {
    json skills = json::object();
    for (const auto skill : game::FightingSkills)
        skills[std::string(skill)] = true;
    return skills;
}

lib::BattleHandlers handlersFor(lib::GameGlobal& gg, game::Game& game, std::int64_t ticket) {
    lib::BattleHandlers h;
    // The ticket from the check-in is captured by value, so the rewards are asked for under the
    // same ticket. No rewards become an empty object, whereas missing tips become a JSON null.
    h.onGetRewards = [&game, ticket](const json& result) {
        return game.RandomEncounter_GetRewards(ticket, result).value_or(json::object());
    };
    h.onGetTips = [&game](const json& result) {
        const auto tip = game.RandomEncounter_GetTips(result);
        return tip ? json(*tip) : json();
    };
    h.onCloseBattle = [&gg](const json&, const std::optional<std::string>&) {
        gg.engine.scenes().gotoScene("conference.scene_splash",
                                     platform::SceneOptions{.effect = "fade2", .time = 200});
    };
    return h;
}

void fight(lib::GameGlobal& gg, game::Game& game, const json& opponent) {
    gg.matchmaking["type"] = kType;
    const auto in = game.RandomEncounter_CheckIntoBattle(kType, opponent);
    if (in.ok()) {
        gg.playBattleBGM();
        auto setting =
            std::make_shared<json>(json{{"allowedSkills", allSkills()},
                                        {"allowedPositions", {{"Standing", true}, {"Ground", true}}},
                                        {"noSkip", true}});
        gg.launch.startBattle(opponent, handlersFor(gg, game, in.ticketId), std::move(setting));
        return;
    }
    // Failures other than a lack of battle points end here without a message, as does a shortage
    // when there is no shop.
    if (in.status != "not_enough_battlepoint" || !gg.shop) return;
    // The retry owns a copy of the opponent because it may run after this call has returned. It
    // repeats the whole check-in, so a second shortage leads here again.
    auto retry = [&gg, &game, opponent] { fight(gg, game, opponent); };
    auto bar = [&gg, retry] { gg.shop->Open_SpiritDrinkBar(retry); };
    profile::rewards::giftOnFirstShortage(gg.gameValues, "1stOutOfSpirit", "FirstOutOfSpiritReward",
                                          profile::rewards::gameGiftWays(gg, game), bar);
}

} // namespace

void New(lib::GameGlobal& gg, game::Game& game, profile::opponent::OpponentCards& cards,
         const json& opponent) {
    auto& d = gg.engine.display();
    auto blocker = d.newGroup();
    lib::newScreenCover(d, blocker.get(), lib::kTouchBlockerColor);
    // The card is opened before the blocker goes, so the screen below is never left uncovered in
    // between. Holding the blocker here keeps it alive until then.
    auto openCard = [&gg, &game, &cards, opponent, blocker] {
        std::vector<profile::opponent::ButtonInfo> buttons(1);
        buttons[0].name = "Fight";
        buttons[0].callback = [&gg, &game, opponent](matchmaking::CardButton&) {
            fight(gg, game, opponent);
            return true;
        };
        cards.openOpponentDataDialog(opponent, buttons, opponent.value("reward", json::object()));
        blocker->removeSelf();
    };
    auto made = lib::AnimationWithSound::New(gg, "anewchallenger", "challenger", openCard);
    // Without the animation the card opens at once, which also removes the blocker that would
    // otherwise stay over the screen.
    if (!made) return openCard();
    blocker->insert(made.value->sprite());
}

} // namespace conference::randomencounter
