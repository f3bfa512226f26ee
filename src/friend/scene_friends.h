#pragma once

// The friends screen: the Apprentice tab (the player's ID, the money flow, scouting by player ID and the
// apprentices) and, with the social network, the Friend tab with the friend ranking.

#include "game/game.h"
#include "lib/gameglobal.h"
#include "matchmaking/scene_matchmaking.h"
#include "profile/opponent.h"

#include <nlohmann/json.hpp>
#include <string>

namespace friends {

inline constexpr const char* kScene = "friend.scene_friends";

// The tab to open from the entry's parameters: a sparring fight's return opens the Friend tab; a tab the
// screen lacks opens tab 1; no parameters keep the tab shown last.
int TabOnEntry(const nlohmann::json& params, int current, int tabCount);

// What a scout input leads to: nothing (empty), the not-found notice (not 9 bytes, or the player's own
// code in any case), or a request.
enum class ScoutInput { Close, NotFound, Request };
ScoutInput CheckScoutInput(const std::string& text, const std::string& ownCode);

struct FriendsScreenDeps {
    // The opponent card of a fighter of the lists (scouted, friends).
    matchmaking::OpenOpponentDialog openDialog;
    // The apprentice's card, with its removal button, out of a point.
    profile::opponent::OpponentCards* cards = nullptr;
    // The social network's login dialog links this player.
    game::Player* player = nullptr;
};

void registerSceneFriends(lib::GameGlobal& gg, game::Game& game, FriendsScreenDeps deps);

} // namespace friends
