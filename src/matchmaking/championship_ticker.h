#pragma once

// The one-line bar under a championship's opponent list: the player's points, rank ("Updating" while it is
// not known) and the time to the end ("Finished" after it).

#include "game/game.h"
#include "lib/gameglobal.h"

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace matchmaking::championship_ticker {

// Ranks are shown while showPlayersRank is set and the score reaches minimumPointToShowRank.
bool rankMode(const nlohmann::json& gameValues, std::int64_t score);
// "%d:%02d:%02d:%02d" while it runs, else the literal "Finished".
std::string timeText(std::int64_t secLeft);

class Ticker {
public:
    static constexpr double kHeight = 44;
    Ticker(lib::GameGlobal& gg, game::Game& game, nlohmann::json info);

    // Anchored at its centre.
    std::shared_ptr<platform::Group> group;
    std::shared_ptr<platform::Text> points, rank, time;
    std::shared_ptr<platform::Group> clock; // the icon and the time

    // Refreshes the points, the rank (asking the model for a fresh one in rank mode) and the time.
    void update();

private:
    lib::GameGlobal& gg_;
    game::Game& game_;
    nlohmann::json info_;
    std::optional<std::int64_t> shownScore_, shownRank_;
};

std::shared_ptr<Ticker> New(lib::GameGlobal& gg, game::Game& game, const nlohmann::json& info);

} // namespace matchmaking::championship_ticker
