#pragma once

// The quest mode's screens and what they share: the area list, the mission screen, the random encounter, the
// area tournament and the practice battle, all on the model through the facade.

#include "game/game.h"
#include "lib/gameglobal.h"

#include <functional>
#include <nlohmann/json.hpp>

namespace pane {
class LevelUpEffect;
}
namespace profile::opponent {
class OpponentCards;
}

namespace quest {

struct Context {
    lib::GameGlobal& gg;
    game::Game& game;
    profile::opponent::OpponentCards& cards;
    // The header's level-up pop-up; none in a run without the header.
    pane::LevelUpEffect* levelUp = nullptr;
};

// Registers "quest.scene_questarea", "quest.scene_mission" and "quest.scene_tournament".
void registerQuestScreens(const Context& ctx);

// Energy short: the tutorial's one-time gift first, then the energy drink bar, which runs retry only after
// a drink.
void outOfStamina(const Context& ctx, std::function<void()> retry);
// Battle points short: the same with the spirit drink.
void outOfSpirit(const Context& ctx, std::function<void()> retry);

// The settings of a quest fight: every skill, both stances.
nlohmann::json questBattleSetting();

// The level-up pending, played; then the unlock pop-ups in their order; then final (when given). False,
// and nothing run, when no level-up waits.
bool playLevelUpThenUnlocks(const Context& ctx, std::function<void()> final);

} // namespace quest
