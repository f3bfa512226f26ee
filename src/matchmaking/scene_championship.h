#pragma once

#include "game/game.h"
#include "lib/gameglobal.h"
#include "lib/ui.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace matchmaking::scene_championship {

// What a tap does and how the row looks: "finished" once ended, "waiting" before the start, "continue" or
// "join" while it runs by whether the player joined; any other local state keeps the previous action.
std::string actionOf(const std::string& stats, std::int64_t secLeft, std::int64_t durationMin,
                     const std::string& previous);
// The frame's tint: "join" blue, "continue" amber, anything else grey.
lib::Color tintOf(const std::string& action);
// "2 days+", "1 day+", "5 hours+", "1 hour+" or "mm:ss".
std::string shortForm(lib::Localizer& loc, std::int64_t seconds);
// The row's time line: "Starts in " and the short form to the start, the short form to the end (after the
// clock icon), or "Finished".
std::string timeLine(lib::Localizer& loc, std::int64_t secLeft, std::int64_t durationMin);
// The history entries: ranked ones by highestRank, the higher maxScore first among equals; unranked last,
// the higher maxScore first.
nlohmann::json sortHistory(const nlohmann::json& entries);
// The JOIN badge: the dollars when above 0, else the gold when above 0, else dollars 0.
lib::CostEntry joinBadge(const nlohmann::json& entryFee);

// Registers "matchmaking.scene_championship": the championships offered (All), the joined running ones
// (Joined) and the past ones (History).
void registerSceneChampionship(lib::GameGlobal& gg, game::Game& game);

} // namespace matchmaking::scene_championship
