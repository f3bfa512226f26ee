#pragma once

#include "gameserver/fighterpool.h"
#include "gameserver/postoffice.h"

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>

namespace gameserver {

// Gives every friend of the social network's test data who has the game ("installed") a player of the
// board, linked to the friend's social id, and a fighter in the pool (a bot of a level by the friend's
// place, named after the friend), so that the game's friend ranking and sparring find them. User ids are
// "fb" followed by the social id. Answers how many were added.
std::size_t addSocialFriends(PostOfficeBoard& board, FighterPool& pool, const nlohmann::json& socialData);

} // namespace gameserver
